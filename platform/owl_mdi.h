// The multiple-document interface of the class library: TMDIFrame with its
// TMDIClient; windows whose parent object is the frame become MDI children.
#pragma once

#include "platform/mdi.h"
#include "platform/owl_window.h"

// Commands of the frame's window menu.
constexpr UINT CM_ARRANGEICONS = 24335;
constexpr UINT CM_TILECHILDREN = 24336;
constexpr UINT CM_CASCADECHILDREN = 24337;
constexpr UINT CM_CLOSECHILDREN = 24338;
constexpr UINT CM_CREATECHILD = 24339;
// Ids of the MDI children in the window list.
constexpr UINT kFirstMDIChildId = 0xFF00;

class TMDIFrame;

class TMDIClient : public TWindow {
public:
    explicit TMDIClient(TMDIFrame* parent);
    const char* GetClassName() override { return "MDICLIENT"; }
    CLIENTCREATESTRUCT ClientAttr;
    void TileChildren() { Arrange(WM_MDITILE); }
    void CascadeChildren() { Arrange(WM_MDICASCADE); }
    void ArrangeIcons() { Arrange(WM_MDIICONARRANGE); }

private:
    void Arrange(UINT message);
};

class TMDIFrame : public TWindow {
public:
    TMDIFrame(const char* title, const char* menuName);
    TMDIClient* ClientWnd = nullptr;  // a child object
    // Position in the menu bar of the pop-up that gets the window list.
    int16_t ChildMenuPos = 0;

    void SetupWindow() override;
    virtual void InitClientWindow();
    virtual TWindow* InitChild();
    virtual TWindowsObject* CreateChild();
    // Asks every MDI child, then closes them all.
    virtual BOOL CloseChildren();
    TMDIClient* GetClient() const { return ClientWnd; }

    bool IsMDIFrame() const override { return true; }
    HWND CreateMDIChild(TWindow* child) override;
    void DefWndProc(TMessage& msg) override;

    virtual void CMCreateChild(TMessage& msg);
    virtual void CMTileChildren(TMessage& msg);
    virtual void CMCascadeChildren(TMessage& msg);
    virtual void CMArrangeIcons(TMessage& msg);
    virtual void CMCloseChildren(TMessage& msg);

    DECLARE_RESPONSE_TABLE(TMDIFrame);
};
