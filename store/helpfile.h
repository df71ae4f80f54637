// The program's help file for the Help menu: its path, resolved once, and
// the topics opened in it. The help program is closed when the object goes.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/str.h"

class zHelpFile : public zObject {
public:
    zHelpFile();
    ~zHelpFile() override;

    // The CD path and "\qvhelp.hlp", or "helpFile" of "parm.txt".
    zStr Path();
    bool HasPath() const { return mPath.LengthConst() != 0; }

private:
    zStr mPath;
};

// The one help-file object, made on first use; null after the module ends.
zHelpFile* HelpFile();
// Opens the help file at the topic (nothing for 0).
void ShowHelpTopic(uint16_t id);
// The topic of a Help menu command; 0 for any other command.
uint16_t HelpTopicOfCommand(uint16_t command);
