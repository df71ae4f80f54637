// TMDIFrame and TMDIClient.
#include "platform/owl_mdi.h"

#include "platform/menu.h"
#include "platform/owl_app.h"

// Runs a frame window whose child documents live inside an MDI client window. The frame's set-up
// creates the client object if none is set, sizes it to the frame's client area and creates its
// window; children can be made only after that, since CreateMDIChild sends its request to the
// client. The menu commands end in the client's arranging messages or in CreateChild and
// CloseChildren.
TMDIClient::TMDIClient(TMDIFrame* parent) : TWindow(parent, nullptr) {
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL;
    Attr.Id = 0;
    ClientAttr.idFirstChild = kFirstMDIChildId;
    // This points at the member itself, so the window menu that the frame stores in ClientAttr
    // later is still seen when the client is created.
    Attr.Param = &ClientAttr;
    DisableAutoCreate();  // the frame makes it first
}

void TMDIClient::Arrange(UINT message) {
    if (HWindow) SendMessage(HWindow, message, 0, 0);
}

TMDIFrame::TMDIFrame(const char* title, const char* menuName) : TWindow(nullptr, title) {
    AssignMenu(menuName);
}

void TMDIFrame::InitClientWindow() { ClientWnd = new TMDIClient(this); }

void TMDIFrame::SetupWindow() {
    if (!ClientWnd) InitClientWindow();
    if (ClientWnd && !ClientWnd->HWindow) {
        HMENU bar = GetMenu(HWindow);
        // ChildMenuPos counts pop-ups from 0 and has to be set before set-up, as it is read just
        // here.
        ClientWnd->ClientAttr.hWindowMenu = bar ? GetSubMenu(bar, ChildMenuPos) : nullptr;
        RECT r;
        GetClientRect(HWindow, &r);
        ClientWnd->Attr.X = 0;
        ClientWnd->Attr.Y = 0;
        ClientWnd->Attr.W = r.right;
        ClientWnd->Attr.H = r.bottom;
        if (!ClientWnd->Create()) {
            Status = EM_INVALIDCLIENT;
            // Without a client the base set-up is skipped, and Status tells of the failure.
            return;
        }
    }
    TWindow::SetupWindow();
}

TWindow* TMDIFrame::InitChild() { return new TWindow(this, "MDI Child"); }

// Returns the child once its window exists. With no application to make the window, the child is
// created directly and deleted again if that fails.
TWindowsObject* TMDIFrame::CreateChild() {
    TApplication* app = GetApplication();
    TWindow* child = InitChild();
    if (!app) {
        if (child && child->Create()) return child;
        delete child;
        return nullptr;
    }
    return app->MakeWindow(child);
}

// Works in two passes, so one refusal leaves every child open. The children are gathered in a
// separate vector first because shutting one down can change the list being walked.
BOOL TMDIFrame::CloseChildren() {
    std::vector<TWindowsObject*> children;
    for (TWindowsObject* c : Children())
        if (c != ClientWnd && c->HWindow && c->IsMDIChild()) children.push_back(c);
    for (TWindowsObject* c : children)
        if (!c->CanClose()) return FALSE;
    for (TWindowsObject* c : children) c->ShutDownWindow();
    return TRUE;
}

HWND TMDIFrame::CreateMDIChild(TWindow* child) {
    if (!ClientWnd || !ClientWnd->HWindow || !child) return nullptr;
    MDICREATESTRUCT mcs;
    mcs.szClass = child->GetClassName();
    mcs.szTitle = child->Title ? child->Title : "";
    mcs.hOwner = GetApplication() ? GetApplication()->hInstance : nullptr;
    mcs.x = child->Attr.X;
    mcs.y = child->Attr.Y;
    mcs.cx = child->Attr.W;
    mcs.cy = child->Attr.H;
    mcs.style = LONG(child->Attr.Style);
    mcs.lParam = reinterpret_cast<LPARAM>(child->Attr.Param);
    // mcs lives on the stack, which is enough because SendMessage returns only after the client
    // has handled the request.
    LRESULT r = SendMessage(ClientWnd->HWindow, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs));
    return reinterpret_cast<HWND>(r);
}

void TMDIFrame::DefWndProc(TMessage& msg) {
    // DefFrameProc takes the client's handle as well; it is null for messages that arrive before
    // the client exists.
    msg.Result = DefFrameProc(msg.Receiver, ClientWnd ? ClientWnd->HWindow : nullptr, msg.Message, msg.WParam,
                              msg.LParam);
}

void TMDIFrame::CMCreateChild(TMessage&) { CreateChild(); }
void TMDIFrame::CMTileChildren(TMessage&) {
    if (ClientWnd) ClientWnd->TileChildren();
}
void TMDIFrame::CMCascadeChildren(TMessage&) {
    if (ClientWnd) ClientWnd->CascadeChildren();
}
void TMDIFrame::CMArrangeIcons(TMessage&) {
    if (ClientWnd) ClientWnd->ArrangeIcons();
}
void TMDIFrame::CMCloseChildren(TMessage&) { CloseChildren(); }

DEFINE_RESPONSE_TABLE(TMDIFrame, TWindow)
    RESPONSE(CM_FIRST + CM_CREATECHILD, &TMDIFrame::CMCreateChild),
    RESPONSE(CM_FIRST + CM_TILECHILDREN, &TMDIFrame::CMTileChildren),
    RESPONSE(CM_FIRST + CM_CASCADECHILDREN, &TMDIFrame::CMCascadeChildren),
    RESPONSE(CM_FIRST + CM_ARRANGEICONS, &TMDIFrame::CMArrangeIcons),
    RESPONSE(CM_FIRST + CM_CLOSECHILDREN, &TMDIFrame::CMCloseChildren),
END_RESPONSE_TABLE
