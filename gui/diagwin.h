// The Diagnostic Output window: a framework window whose messages drive the
// console text engine; while it is open the diagnostic stream writes into it.
#pragma once

#include "core/console.h"
#include "gui/osguiwin.h"

class zDiagWindow : public zWindow {
public:
    // Made as a window of the application's main window.
    explicit zDiagWindow(const char* title);
    ~zDiagWindow() override;

    // Turns the diagnostic stream's log output on and its screen output off.
    BOOL CanClose() override;
    const char* GetClassName() override;
    void GetWindowClass(WNDCLASS& wc) override;
    // Turns screen output on and measures the character cell.
    void SetupHook() override;

    void WMPaint(TMessage& msg) override;
    void WMVScroll(TMessage& msg) override;
    void WMHScroll(TMessage& msg) override;
    void WMSize(TMessage& msg) override;
    void WMDestroy(TMessage& msg) override;
    void WMChar(TMessage& msg);
    void WMKeyDown(TMessage& msg);
    void WMSetFocus(TMessage& msg);
    void WMKillFocus(TMessage& msg);
    void WMScreenBack(TMessage& msg);

    DECLARE_RESPONSE_TABLE(zDiagWindow);

private:
    bool Attached() const;
};
