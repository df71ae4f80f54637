// Window objects: the handle table, the window procedure, dispatch through
// the response tables, command routing, creation and deferred deletion.
#include "platform/owl_window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/owl_app.h"
#include "platform/owl_controls.h"
#include "platform/owl_scroller.h"
#include "platform/mdi.h"
#include "platform/menu.h"

// ---------------------------------------------------------------- response tables

const TResponseEntry* TResponseTable::Find(uint32_t key) const {
    // The table's own entries are searched before those of its base, so a derived class replaces a
    // base response by listing the same key. Within one table the first match wins, and the walk
    // ends at the table whose base is null.
    for (const TResponseTable* t = this; t; t = t->base_)
        for (const TResponseEntry& e : t->entries_)
            if (e.key == key) return &e;
    return nullptr;
}

namespace {

// State shared by all window objects. BindCreating and Attach add to objects and Detach removes;
// an entry left behind would send messages to a deleted object. ShutDownWindow fills pending, and
// DeletePending or the destructor empties it.
struct Registry {
    std::unordered_map<uintptr_t, TWindowsObject*> objects;
    TWindowsObject* creating = nullptr;  // the object whose window is being made
    std::vector<TWindowsObject*> pending;  // closed while in dispatch
};

Registry& R() {
    static Registry* r = new Registry;  // outlives static destructors that may still close windows
    return *r;
}

char* CopyText(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    char* p = new char[n + 1];
    std::memcpy(p, s, n + 1);
    return p;
}

// Deletes the closed objects that have no handler running and leaves the others for a later sweep.
// The entry is erased before the delete, and the scan then starts again from 0, because the
// destructor also edits pending.
void DeletePending() {
    Registry& r = R();
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < r.pending.size(); ++i) {
            TWindowsObject* o = r.pending[i];
            if (o->InDispatch()) continue;
            r.pending.erase(r.pending.begin() + std::ptrdiff_t(i));
            delete o;  // may delete other pending objects: start over
            again = true;
            break;
        }
    }
}

}  // namespace

// Counts a running handler of an object; a deletion due once it ends runs then.
struct DispatchDepth {
    TWindowsObject* o;
    explicit DispatchDepth(TWindowsObject* obj) : o(obj) { ++o->dispatchDepth_; }
    // The sweep runs at the end of every dispatch, whichever object it was for, since a closed
    // parent may have been waiting for this child. It comes last: o itself may be deleted by it
    // and must not be touched afterwards.
    ~DispatchDepth() {
        --o->dispatchDepth_;
        if (!R().pending.empty()) DeletePending();
    }
};

TWindowsObject* GetObjectPtr(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& m = R().objects;
    auto it = m.find(HandleValue(hwnd));
    return it == m.end() ? nullptr : it->second;
}

TWindowsObject* TWindowsObject::FromHandle(HWND hwnd) { return GetObjectPtr(hwnd); }

// Climbs from the handle through its parent windows, so a focus window without an object, such as
// an inner part of a control, still leads to the object around it.
TWindowsObject* ObjectAtOrAbove(HWND hwnd) {
    for (HWND h = hwnd; h; h = GetParent(h))
        if (TWindowsObject* o = GetObjectPtr(h)) return o;
    return nullptr;
}

TWindowsObject* owl_detail::SetCreating(TWindowsObject* object) {
    TWindowsObject* old = R().creating;
    R().creating = object;
    return old;
}

// Ties a new window to the object that Create announced through SetCreating. Clearing creating
// here matters because handlers of this window may make further windows, which must not bind to
// the same object.
TWindowsObject* owl_detail::BindCreating(HWND hwnd) {
    Registry& r = R();
    TWindowsObject* o = r.creating;
    if (!o || o->HWindow) return nullptr;
    r.creating = nullptr;  // one window per object
    o->HWindow = hwnd;
    r.objects[HandleValue(hwnd)] = o;
    o->bound_ = true;
    return o;
}

// The first message of a new window finds no object in the table and binds the one being created,
// so even messages sent before creation returns reach its responses. Windows without an object get
// the default processing.
LRESULT OwlWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowsObject* o = GetObjectPtr(hwnd);
    if (!o) o = owl_detail::BindCreating(hwnd);
    if (!o) return DefWindowProc(hwnd, message, wParam, lParam);
    return o->HandleMessage(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- TWindowsObject

TWindowsObject::TWindowsObject(TWindowsObject* parent) : Parent(parent) {
    if (Parent) Parent->AddChild(this);
}

// Takes apart children, window and links, in that order. Nothing here asks CanClose, and dispatch
// is not checked, so code that may run inside a handler goes through ShutDownWindow instead.
TWindowsObject::~TWindowsObject() {
    Registry& r = R();
    r.pending.erase(std::remove(r.pending.begin(), r.pending.end(), this), r.pending.end());
    if (r.creating == this) r.creating = nullptr;
    // Children first: each takes its own window with it.
    while (!children_.empty()) delete children_.back();
    HWND h = HWindow;
    // Unbinding comes before DestroyWindow, so the messages sent during destruction no longer find
    // this half-destroyed object. The handle is kept in h because Detach sets HWindow to null.
    Detach();
    if (h && IsWindow(h)) DestroyWindow(h);
    if (Parent) Parent->RemoveChild(this);
    if (TApplication* app = GetApplication())
        if (app->MainWindow == this) app->MainWindow = nullptr;
    delete[] Title;
}

TApplication* TWindowsObject::GetApplication() const { return GetApplicationObject(); }

void TWindowsObject::AddChild(TWindowsObject* child) { children_.push_back(child); }

void TWindowsObject::RemoveChild(TWindowsObject* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

// Walks a copy of the list, so the test may add or remove children. A child added meanwhile is not
// visited, and one that is still to be visited must not be deleted by the test.
TWindowsObject* TWindowsObject::FirstThat(const std::function<bool(TWindowsObject*)>& test) const {
    for (TWindowsObject* c : std::vector<TWindowsObject*>(children_))
        if (test(c)) return c;
    return nullptr;
}

void TWindowsObject::ForEach(const std::function<void(TWindowsObject*)>& action) const {
    for (TWindowsObject* c : std::vector<TWindowsObject*>(children_)) action(c);
}

// A live window's own id comes first; before creation the id planned in Attr is used, and an
// object that is no TWindow gives 0.
int16_t TWindowsObject::GetId() const {
    if (HWindow) return GetDlgCtrlID(HWindow);
    if (auto* w = dynamic_cast<const TWindow*>(this)) return w->Attr.Id;
    return 0;
}

TWindowsObject* TWindowsObject::ChildWithId(int16_t id) const {
    return FirstThat([id](TWindowsObject* c) { return c->GetId() == id; });
}

void TWindowsObject::SetTitle(const char* title) {
    if (title == Title) return;
    // The copy is made before the old text is freed, so title may point into the present Title.
    char* copy = CopyText(title);
    delete[] Title;
    Title = copy;
}

void TWindowsObject::SetCaption(const char* title) {
    SetTitle(title);
    if (HWindow) SetWindowText(HWindow, Title ? Title : "");
}

BOOL TWindowsObject::Show(int16_t showCommand) { return HWindow ? ShowWindow(HWindow, showCommand) : FALSE; }

const char* TWindowsObject::GetClassName() { return "OWLWindow"; }

void TWindowsObject::GetWindowClass(WNDCLASS& wc) {
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = OwlWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = GetApplication() ? GetApplication()->hInstance : nullptr;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A class background given as a system colour is the colour index plus one, which keeps index
    // 0 distinct from a null brush.
    wc.hbrBackground = MakeHandle<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = GetClassName();
}

BOOL TWindowsObject::Register() {
    const char* name = GetClassName();
    HINSTANCE inst = GetApplication() ? GetApplication()->hInstance : nullptr;
    WNDCLASS wc;
    // A class already known under this name is used as it is, so GetWindowClass runs only for a
    // new one. The name is set again afterwards so that an override cannot register a different
    // name from the one Create uses.
    if (GetClassInfo(inst, name, &wc)) return TRUE;
    GetWindowClass(wc);
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0 ? TRUE : FALSE;
}

bool TWindowsObject::CreateChildren() {
    for (TWindowsObject* c : std::vector<TWindowsObject*>(children_)) {
        if (c->HWindow) continue;
        // Controls from a dialog template are bound even with auto-create off, since their windows
        // already exist. The first failure ends the loop and leaves the children made so far in
        // place.
        if (!c->fromResource_ && !c->autoCreate_) continue;
        if (!c->Create()) return false;
        // Behaves like the 3.1 platform: an iconic child made with the
        // window starts as an icon.
    }
    return true;
}

void TWindowsObject::SetupWindow() {
    // The status travels on: WMCreate turns it into a result of -1, window creation then fails,
    // and Create returns FALSE with this code kept.
    if (!CreateChildren()) Status = EM_INVALIDCHILD;
}

BOOL TWindowsObject::CanClose() {
    // Children without a window have no say, and the first refusal ends the questioning.
    for (TWindowsObject* c : std::vector<TWindowsObject*>(children_))
        if (c->HWindow && !c->CanClose()) return FALSE;
    return TRUE;
}

void TWindowsObject::CloseWindow() {
    TApplication* app = GetApplication();
    bool ok = (app && app->MainWindow == this) ? app->CanClose() : CanClose();
    if (ok) ShutDownWindow();
}

void TWindowsObject::Destroy() {
    if (HWindow) DestroyWindow(HWindow);
}

// The window goes first, while the object can still answer the destruction messages. The object
// itself is deleted at once, or queued when a handler of it or of a descendant is running; callers
// must treat it as gone on return.
void TWindowsObject::ShutDownWindow() {
    Destroy();
    if (InDispatch()) {
        // The flag keeps a second close during the same dispatch from queueing the object twice.
        if (!deletePending_) {
            deletePending_ = true;
            R().pending.push_back(this);
        }
        return;
    }
    delete this;
}

// Descendants count as well, because deleting a parent deletes its children, including one whose
// handler is still on the stack.
bool TWindowsObject::InDispatch() const {
    if (dispatchDepth_ > 0) return true;
    for (const TWindowsObject* c : children_)
        if (c->InDispatch()) return true;
    return false;
}

void TWindowsObject::Attach(HWND hwnd) {
    if (!hwnd || HWindow == hwnd) return;
    HWindow = hwnd;
    R().objects[HandleValue(hwnd)] = this;
    bound_ = true;
    WNDPROC proc = GetWindowProc(hwnd);
    // A window of another class has its procedure replaced and remembered in DefaultProc, where
    // DefWndProc later sends what no response takes. A window already using OwlWndProc needs only
    // the table entry.
    if (proc != OwlWndProc) {
        DefaultProc = proc;
        SetWindowProc(hwnd, OwlWndProc);
    }
}

void TWindowsObject::Detach() {
    if (!HWindow) return;
    auto& m = R().objects;
    auto it = m.find(HandleValue(HWindow));
    if (it != m.end() && it->second == this) m.erase(it);
    // The old procedure is put back only while OwlWndProc is still the current one; if someone
    // replaced it later, restoring would cut that procedure out.
    if (DefaultProc && IsWindow(HWindow) && GetWindowProc(HWindow) == OwlWndProc) SetWindowProc(HWindow, DefaultProc);
    HWindow = nullptr;
    bound_ = false;
}

HWND TWindowsObject::CreateMDIChild(TWindow*) { return nullptr; }

bool TWindowsObject::DispatchAMessage(uint32_t key, TMessage& msg) {
    const TResponseEntry* e = GetResponseTable().Find(key);
    if (!e) return false;
    // Under HandleMessage the depth goes from 1 to 2 and back to 1, so the object outlives its
    // handler. Called directly, the handler may have closed the object, so after a true result the
    // caller must not use it.
    DispatchDepth depth(this);
    e->call(this, msg);
    return true;
}

LRESULT TWindowsObject::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TMessage msg;
    msg.Receiver = hwnd;
    msg.Message = message;
    msg.WParam = wParam;
    msg.LParam = lParam;
    {
        // The depth also covers default processing and Detach, and falls at the end of this block,
        // where the object may be deleted. msg lives outside the block on the stack, so its result
        // can still be read.
        DispatchDepth depth(this);
        if (!DispatchAMessage(WM_FIRST + message, msg)) DefWndProc(msg);
        // This is the last message a window gets, so the binding is dropped only after it is
        // processed; a later window could receive the same handle value.
        if (message == WM_NCDESTROY && HWindow == hwnd) Detach();
    }
    return msg.Result;
}

void TWindowsObject::DefWndProc(TMessage& msg) {
    if (DefaultProc) msg.Result = CallWindowProc(DefaultProc, msg.Receiver, msg.Message, msg.WParam, msg.LParam);
    else msg.Result = DefWindowProc(msg.Receiver, msg.Message, msg.WParam, msg.LParam);
}

void TWindowsObject::DefCommandProc(TMessage& msg) { DefWndProc(msg); }

void TWindowsObject::DefChildProc(TMessage& msg) { DefWndProc(msg); }

void TWindowsObject::DefNotificationProc(TMessage& msg) {
    if (!Parent) return;
    if (!Parent->DispatchAMessage(ID_FIRST + WORD(msg.WParam), msg)) Parent->DefChildProc(msg);
}

// Menu commands (lParam 0) go to the focus window's object first, then up
// the parent chain; notifications go to the control's object first, then to
// this window's response for the child id.
void TWindowsObject::WMCommand(TMessage& msg) {
    HWND control = MakeHandle<HWND>(msg.LParamLo());
    WORD id = WORD(msg.WParam);
    if (!control) {
        // With the focus inside this window the walk stops here and does not ask the ancestors.
        // With the focus elsewhere it runs to the top without meeting this object, which is then
        // asked separately. Reading o->Parent is sound because a false result means no handler
        // ran.
        bool visited = false;
        for (TWindowsObject* o = ObjectAtOrAbove(GetFocus()); o; o = o->Parent) {
            if (o == this) visited = true;
            if (o->DispatchAMessage(CM_FIRST + id, msg)) return;
            if (visited) break;
        }
        if (!visited && DispatchAMessage(CM_FIRST + id, msg)) return;
        DefCommandProc(msg);
        return;
    }
    TWindowsObject* child = GetObjectPtr(control);
    if (child && child != this && child->DispatchAMessage(NF_FIRST + msg.LParamHi(), msg)) return;
    if (DispatchAMessage(ID_FIRST + id, msg)) return;
    DefChildProc(msg);
}

void TWindowsObject::WMClose(TMessage&) { CloseWindow(); }

void TWindowsObject::WMDestroy(TMessage& msg) {
    TApplication* app = GetApplication();
    // Destroying the main window ends the message loop.
    if (app && app->MainWindow == this) PostQuitMessage(0);
    DefWndProc(msg);
}

void TWindowsObject::WMQueryEndSession(TMessage& msg) {
    TApplication* app = GetApplication();
    msg.Result = (app && app->MainWindow == this) ? app->CanClose() : CanClose();
}

// Owner-draw requests go to the control's object.
void TWindowsObject::WMDrawItem(TMessage& msg) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(msg.LParam);
    auto* control = dis ? dynamic_cast<TControl*>(GetObjectPtr(dis->hwndItem)) : nullptr;
    if (!control) {
        DefWndProc(msg);
        return;
    }
    control->DrawItem(*dis);
    msg.Result = TRUE;
}

const TResponseTable& TWindowsObject::ResponseTable() {
    static const TResponseTable table(nullptr, {
        RESPONSE(WM_FIRST + WM_COMMAND, &TWindowsObject::WMCommand),
        RESPONSE(WM_FIRST + WM_CLOSE, &TWindowsObject::WMClose),
        RESPONSE(WM_FIRST + WM_DESTROY, &TWindowsObject::WMDestroy),
        RESPONSE(WM_FIRST + WM_DRAWITEM, &TWindowsObject::WMDrawItem),
        RESPONSE(WM_FIRST + WM_QUERYENDSESSION, &TWindowsObject::WMQueryEndSession),
    });
    return table;
}

// ---------------------------------------------------------------- TWindow

TWindow::TWindow(TWindowsObject* parent, const char* title) : TWindowsObject(parent) {
    // The parent decides the style: none gives an overlapped window and an MDI frame a captioned
    // child, both placed by the system; other parents give a plain visible child whose position
    // and size stay 0 until set in Attr.
    SetTitle(title);
    if (!parent) {
        Attr.Style = WS_OVERLAPPEDWINDOW;
        Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    } else if (parent->IsMDIFrame()) {
        Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                     WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    } else {
        Attr.Style = WS_CHILD | WS_VISIBLE;
    }
}

TWindow::~TWindow() {
    delete Scroller;
    Scroller = nullptr;
    delete[] menuName_;
}

BOOL TWindow::AssignMenu(const char* menuName) {
    delete[] menuName_;
    menuName_ = nullptr;
    // A named resource is copied so the caller's text need not stay alive; an integer id packed in
    // the pointer has no text and is stored directly.
    if (menuName && !IS_INTRESOURCE(menuName)) {
        menuName_ = CopyText(menuName);
        Attr.Menu = menuName_;
    } else {
        Attr.Menu = menuName;
    }
    if (HWindow && Attr.Menu) {
        HMENU old = GetMenu(HWindow);
        HMENU m = LoadMenu(GetApplication() ? GetApplication()->hInstance : nullptr, Attr.Menu);
        // On failure the window keeps its old menu, though Attr.Menu already holds the new one.
        // The old menu is destroyed only once the new one is set.
        if (!m) return FALSE;
        SetMenu(HWindow, m);
        if (old) DestroyMenu(old);
    }
    return TRUE;
}

// Binds a template control, or makes a window through one of two routes: a window of the library's
// procedure is bound and set up during creation, one of another procedure after it. An existing
// window counts as success, an earlier error status as failure.
BOOL TWindow::Create() {
    if (HWindow) return TRUE;
    if (fromResource_) {
        HWND h = Parent && Parent->HWindow ? GetDlgItem(Parent->HWindow, Attr.Id) : nullptr;
        if (!h) {
            Status = EM_INVALIDWINDOW;
            return FALSE;
        }
        Attach(h);
        SetupWindow();
        return TRUE;
    }
    if (Status != 0) return FALSE;
    if (!Register()) {
        Status = EM_INVALIDWINDOW;
        return FALSE;
    }
    TApplication* app = GetApplication();
    HINSTANCE inst = app ? app->hInstance : nullptr;
    HWND parentWnd = Parent ? Parent->HWindow : nullptr;
    if (Parent && !parentWnd) {
        Status = EM_INVALIDWINDOW;
        return FALSE;
    }
    // Restores the previously announced object on every way out, so that a creation nested in
    // another one does not disturb it.
    struct Restore {
        TWindowsObject* outer;
        ~Restore() { owl_detail::SetCreating(outer); }
    } restore{owl_detail::SetCreating(this)};
    HWND h = nullptr;
    // A frame's own client window is a plain child; every other child of an
    // MDI frame is an MDI child made through the client.
    if (Parent && Parent->IsMDIFrame() && (Attr.Style & WS_CHILD) && strcasecmp(GetClassName(), "MDICLIENT") != 0) {
        // Set before the window exists, because DefWndProc needs it for the very first messages.
        mdiChild_ = true;
        h = Parent->CreateMDIChild(this);
    } else {
        HMENU menu = nullptr;
        if (Attr.Style & WS_CHILD) {
            // For a child the menu argument carries the id. Going through uint16_t stops sign
            // extension: an id of -1 becomes 0xFFFF.
            menu = MakeHandle<HMENU>(uintptr_t(uint16_t(Attr.Id)));
        } else if (Attr.Menu) {
            menu = LoadMenu(inst, Attr.Menu);
        }
        h = CreateWindowEx(Attr.ExStyle, GetClassName(), Title ? Title : "", Attr.Style, Attr.X, Attr.Y, Attr.W,
                           Attr.H, parentWnd, menu, inst, Attr.Param);
        // A menu belongs to the window only once creation succeeds, so it is freed here; a child's
        // value is an id and must not be destroyed.
        if (!h && menu && !(Attr.Style & WS_CHILD)) DestroyMenu(menu);
    }
    if (!h || !IsWindow(h)) {
        // The first message may have bound the object before creation failed. A more exact status,
        // such as EM_INVALIDCHILD, is kept.
        if (HWindow) Detach();
        if (Status == 0) Status = EM_INVALIDWINDOW;
        return FALSE;
    }
    if (!bound_ || HWindow != h) {
        // A class of another procedure (a standard control): bound now, set up now.
        Attach(h);
        SetupWindow();
        if (Status != 0) {
            DestroyWindow(h);
            return FALSE;
        }
    }
    return TRUE;
}

void TWindow::SetupWindow() {
    TWindowsObject::SetupWindow();
    if (Scroller && HWindow) {
        Scroller->SetSBarRange();
        Scroller->SetPageSize();
    }
}

void TWindow::Paint(HDC, PAINTSTRUCT&) {}

void TWindow::WMCreate(TMessage& msg) {
    SetupWindow();
    DefWndProc(msg);
    // Set after DefWndProc, which overwrites the result; -1 makes the creation fail.
    if (Status != 0) msg.Result = -1;
}

void TWindow::WMPaint(TMessage& msg) {
    if (DefaultProc) {
        DefWndProc(msg);  // a window of another procedure paints itself
        return;
    }
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region, so even an empty Paint stops further paint
    // messages. End closes the painting on every exit, after the scroller's EndView.
    HDC dc = BeginPaint(HWindow, &ps);
    struct End {
        HWND h;
        PAINTSTRUCT* ps;
        ~End() { EndPaint(h, ps); }
    } end{HWindow, &ps};
    if (Scroller) Scroller->BeginView(dc, ps);
    Paint(dc, ps);
    if (Scroller) Scroller->EndView();
}

void TWindow::WMSize(TMessage& msg) {
    // A minimized window has no useful client size, so the page sizes from before are kept.
    if (Scroller && msg.WParam != SIZE_MINIMIZED) Scroller->SetPageSize();
    DefWndProc(msg);
}

void TWindow::WMMove(TMessage& msg) {
    // Only the normal position is recorded. A child's is relative to its parent's client area: at
    // screen (130, 90), with the parent's client origin at (100, 50), it stores (30, 40).
    if (HWindow && !IsIconic(HWindow) && !IsZoomed(HWindow)) {
        RECT r;
        GetWindowRect(HWindow, &r);
        HWND p = GetParent(HWindow);
        if (p && (GetWindowLong(HWindow, GWL_STYLE) & WS_CHILD)) {
            POINT pt{r.left, r.top};
            ScreenToClient(p, &pt);
            r.left = pt.x;
            r.top = pt.y;
        }
        Attr.X = r.left;
        Attr.Y = r.top;
    }
    DefWndProc(msg);
}

void TWindow::WMHScroll(TMessage& msg) {
    // A zero high word means the window's own scroll bar; otherwise it is the handle of a
    // scroll-bar control, whose messages must not move the contents.
    if (Scroller && msg.LParamHi() == 0) Scroller->HScroll(WORD(msg.WParam), int16_t(msg.LParamLo()));
    else DefWndProc(msg);
}

void TWindow::WMVScroll(TMessage& msg) {
    if (Scroller && msg.LParamHi() == 0) Scroller->VScroll(WORD(msg.WParam), int16_t(msg.LParamLo()));
    else DefWndProc(msg);
}

void TWindow::WMMDIActivate(TMessage& msg) { DefWndProc(msg); }

void TWindow::DefWndProc(TMessage& msg) {
    // MDI children need their own default procedure for activation, maximizing and menu keys. A
    // procedure saved by Attach takes precedence.
    if (mdiChild_ && !DefaultProc) {
        msg.Result = DefMDIChildProc(msg.Receiver, msg.Message, msg.WParam, msg.LParam);
        return;
    }
    TWindowsObject::DefWndProc(msg);
}

DEFINE_RESPONSE_TABLE(TWindow, TWindowsObject)
    RESPONSE(WM_FIRST + WM_CREATE, &TWindow::WMCreate),
    RESPONSE(WM_FIRST + WM_PAINT, &TWindow::WMPaint),
    RESPONSE(WM_FIRST + WM_SIZE, &TWindow::WMSize),
    RESPONSE(WM_FIRST + WM_MOVE, &TWindow::WMMove),
    RESPONSE(WM_FIRST + WM_HSCROLL, &TWindow::WMHScroll),
    RESPONSE(WM_FIRST + WM_VSCROLL, &TWindow::WMVScroll),
    RESPONSE(WM_FIRST + WM_MDIACTIVATE, &TWindow::WMMDIActivate),
END_RESPONSE_TABLE
