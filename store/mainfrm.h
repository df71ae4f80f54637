// The program's main window: an MDI frame with menu 1000 whose children are
// the catalogue cards and the Diagnostic Output window. It keeps its
// placement in "qv.ini", opens the catalogue, carries the menu commands and,
// when "c:\evilmenu" exists, a diagnostics menu with the Verbose Control
// items of the diagnostic channels.
#pragma once

#include <cstdint>

#include "platform/owl_mdi.h"
#include "storage/filespec.h"

class zWindow;

// Menu ids of the Verbose Control items: channel j has the ids from
// kVerboseFirstId + 10 j, one per level.
constexpr uint16_t kVerboseFirstId = 6100;
constexpr uint16_t kVerboseLastId = 6999;
constexpr int16_t kVerboseIdsPerChannel = 10;
// The channels that get items: as many as have a whole block of ids.
constexpr int16_t kVerboseMaxChannels = (kVerboseLastId + 1 - kVerboseFirstId) / kVerboseIdsPerChannel;

class zMainFrame : public TMDIFrame {
public:
    // Main windows have no parent object: parent must be null.
    zMainFrame(TWindowsObject* parent, const char* title);
    ~zMainFrame() override;

    BOOL CanClose() override;
    void GetWindowClass(WNDCLASS& wc) override;
    const char* GetClassName() override { return "Caskwell"; }
    void SetupWindow() override;
    // Opens the catalogue; errors go to the caller's handler.
    virtual void NewDocument();

    void ShowDiagWindow();
    // The Diagnostic Output window's place: a strip along the client's bottom.
    RECT DiagStripRect() const;

    int16_t SavedShowCommand() const { return mSavedShow; }
    zWindow* DiagWindow() const;
    bool DebugMenuAdded() const { return mDebugMenuAdded != 0; }
    bool HasVerboseMenu() const { return mVerboseMenu != 0; }

    HWND CreateMDIChild(TWindow* child) override;

    void WMCommand(TMessage& msg) override;
    void WMDropFiles(TMessage& msg);
    void WMSize(TMessage& msg) override;

    void CmExit(TMessage& msg);
    void CmNew(TMessage& msg);
    void CmOpen(TMessage& msg);
    void CmSave(TMessage& msg);
    void CmSaveAs(TMessage& msg);
    void CmCopy(TMessage& msg);
    void CmFind(TMessage& msg);
    void CmRecentlyUsed(TMessage& msg);
    void CmRerunAutoScript(TMessage& msg);
    void CmRunTestScript(TMessage& msg);
    void CmRunScript(TMessage& msg);
    void CmHelpTopic(TMessage& msg);
    void CmHowToGetHelp(TMessage& msg);
    void CmShowDiagnostics(TMessage& msg);
    void CmAbout(TMessage& msg);

    DECLARE_RESPONSE_TABLE(zMainFrame);

protected:
    // Does nothing with the file; false.
    virtual bool OpenDroppedFile(const zFileSpec& spec);

private:
    struct MenuRecord {
        uint8_t checked;
        uint8_t valid;
        HMENU menu;
        uint16_t id;
    };
    static constexpr int16_t kMenuRecords = 100;

    void AddDebugMenu();
    HMENU BuildVerboseMenu();
    void ToggleChannel(int16_t channel);
    void ReadPlacement();

    int16_t mSavedShow;
    MenuRecord mRecords[kMenuRecords];
    zWindow* mpDiagWindow;
    uint8_t mDebugMenuAdded;
    uint8_t mVerboseMenu;
};

// Whether Windows is 3.1 or later (the minor version is at least 1).
bool IsWin31OrLater();
