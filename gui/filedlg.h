// The open and save dialogs for framework documents over the common dialogs,
// and the file-info hook that can describe the file under the cursor
// through the provider on top of a stack.
//
// Paths travel as texts: the layers above make the file layer's zFileSpec
// objects from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/object.h"
#include "core/str.h"
#include "platform/wintypes.h"

// Framework documents.
constexpr const char* kDocExtension = "hvb";
constexpr uint16_t kMaxExtension = 4;
constexpr uint16_t kFileDialogBuffer = 128;

// "Halvorn files(*.ext)", NUL, "*.ext", NUL, NUL; extension "" means "hvb".
// The result holds its NULs: use Data() and Size().
class zFileFilter {
public:
    explicit zFileFilter(const char* extension);
    const char* Data() const { return mText.data(); }
    size_t Size() const { return mText.size(); }
    const zStr& Extension() const { return mExtension; }

private:
    std::string mText;
    zStr mExtension;
};

// The dialogs with the documents' filter; true when a file was chosen, which
// path then holds (its full path).
bool OpenFileDialog(zStr& path, const char* extension = "");
bool SaveFileDialog(zStr& path, const char* extension = "");
// filter: description, NUL, pattern, NUL, ... and a final NUL. On failure
// path is unchanged; a dialog error is written and shown.
bool RunOpenFileDialog(zStr& path, const char* extension, const char* filter);
bool RunSaveFileDialog(zStr& path, const char* extension, const char* filter);

// The application's main window, or 0.
HWND GetMainWindowHandle();

// Describes files for the hook.
class zFileInfoProvider {
public:
    virtual ~zFileInfoProvider() = default;
    // False when the file cannot be described.
    virtual bool Describe(const zStr& path, zStr& text) = 0;
    virtual int16_t LineCount() = 0;
};

// Pushes a provider for its lifetime.
class zFileInfoFrame : public zObject {
public:
    explicit zFileInfoFrame(zFileInfoProvider& provider);
    ~zFileInfoFrame() override;
    zFileInfoProvider* Provider() const { return mProvider; }
    zFileInfoFrame* Below() const { return mBelow; }

private:
    zFileInfoProvider* mProvider;
    zFileInfoFrame* mBelow;
};

// The provider on top of the stack, or null.
zFileInfoProvider* TopFileInfoProvider();

// The dialog procedure given to the common dialogs; always 0.
UINT FileInfoHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
