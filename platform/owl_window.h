// Window objects of the class library: TWindowsObject (an object owning one
// window handle, its children and its responses) and TWindow.
//
// The object of a window is found through a table keyed by the handle. A
// window object closed while one of its own handlers (or one of its
// children's) runs is deleted when that dispatch returns.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi.h"
#include "platform/owl_response.h"
#include "platform/user.h"

class TApplication;
class TScroller;
class TWindow;
class TWindowsObject;
namespace owl_detail {
TWindowsObject* BindCreating(HWND hwnd);
}

// Status codes of objects and of the application.
constexpr int16_t EM_INVALIDCHILD = -1;
constexpr int16_t EM_INVALIDCLIENT = -2;
constexpr int16_t EM_INVALIDMAINWINDOW = -3;
constexpr int16_t EM_INVALIDMODULE = -4;
constexpr int16_t EM_INVALIDWINDOW = -5;
constexpr int16_t EM_OUTOFMEMORY = -6;

class TWindowsObject {
public:
    explicit TWindowsObject(TWindowsObject* parent);
    virtual ~TWindowsObject();
    TWindowsObject(const TWindowsObject&) = delete;
    TWindowsObject& operator=(const TWindowsObject&) = delete;

    HWND HWindow = nullptr;
    TWindowsObject* Parent = nullptr;
    char* Title = nullptr;  // owned; null when the object has no title
    int16_t Status = 0;

    TApplication* GetApplication() const;
    // The object of a window handle, or null.
    static TWindowsObject* FromHandle(HWND hwnd);

    // Children, in the order they were made.
    const std::vector<TWindowsObject*>& Children() const { return children_; }
    TWindowsObject* FirstThat(const std::function<bool(TWindowsObject*)>& test) const;
    void ForEach(const std::function<void(TWindowsObject*)>& action) const;
    TWindowsObject* ChildWithId(int16_t id) const;
    int16_t GetId() const;

    // Children made before the window existed are created by SetupWindow
    // when auto-create is on (the default; dialogs turn it off).
    void EnableAutoCreate() { autoCreate_ = true; }
    void DisableAutoCreate() { autoCreate_ = false; }
    bool IsAutoCreate() const { return autoCreate_; }
    // A window whose dialog keys (Tab, Enter, Escape) the application's
    // message loop handles while it is active (modeless dialogs).
    void EnableKBHandler() { kbHandler_ = true; }
    bool IsKBHandler() const { return kbHandler_; }
    bool CreateChildren();

    virtual BOOL Create() = 0;
    virtual const char* GetClassName();
    virtual void GetWindowClass(WNDCLASS& wc);
    BOOL Register();
    virtual void SetupWindow();
    virtual BOOL CanClose();
    // Asks CanClose (the application's for the main window), then ShutDownWindow.
    virtual void CloseWindow();
    // Destroys the window and deletes the object (later when in dispatch).
    virtual void ShutDownWindow();
    virtual void Destroy();
    void SetCaption(const char* title);
    BOOL Show(int16_t showCommand);

    // Default processing of a message no response took.
    virtual void DefWndProc(TMessage& msg);
    virtual void DefCommandProc(TMessage& msg);
    virtual void DefChildProc(TMessage& msg);
    // For a control's notification response: passes the notification on to
    // the parent's id response.
    virtual void DefNotificationProc(TMessage& msg);

    // Runs the response for key; false when no table has one.
    bool DispatchAMessage(uint32_t key, TMessage& msg);
    // Sends the message through the responses as the window procedure does.
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The MDI hooks: a frame makes the windows of its MDI children.
    virtual bool IsMDIFrame() const { return false; }
    virtual HWND CreateMDIChild(TWindow* child);

    // Binds an existing window to this object, replacing its procedure.
    void Attach(HWND hwnd);
    // Unbinds; gives the window its procedure back when it is alive.
    void Detach();
    bool IsMDIChild() const { return mdiChild_; }

    // Default responses.
    virtual void WMCommand(TMessage& msg);
    virtual void WMClose(TMessage& msg);
    virtual void WMDestroy(TMessage& msg);
    virtual void WMDrawItem(TMessage& msg);
    virtual void WMQueryEndSession(TMessage& msg);

    static const TResponseTable& ResponseTable();
    virtual const TResponseTable& GetResponseTable() const { return ResponseTable(); }

    // Whether a handler of this object or of a descendant is running.
    bool InDispatch() const;

protected:
    void SetTitle(const char* title);
    void AddChild(TWindowsObject* child);
    void RemoveChild(TWindowsObject* child);
    WNDPROC DefaultProc = nullptr;  // the procedure replaced by Attach
    bool mdiChild_ = false;
    bool fromResource_ = false;  // a control of a dialog template
    bool bound_ = false;

private:
    friend struct DispatchDepth;
    friend TWindowsObject* owl_detail::BindCreating(HWND);
    std::vector<TWindowsObject*> children_;
    bool autoCreate_ = true;
    bool kbHandler_ = false;
    int dispatchDepth_ = 0;
    bool deletePending_ = false;
};

// The window procedure of every class the library registers.
LRESULT OwlWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
TWindowsObject* GetObjectPtr(HWND hwnd);

struct TWindowAttr {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int16_t X = 0;
    int16_t Y = 0;
    int16_t W = 0;
    int16_t H = 0;
    const char* Menu = nullptr;  // a top-level window's menu resource
    int16_t Id = 0;              // a child's id
    void* Param = nullptr;
};

class TWindow : public TWindowsObject {
public:
    TWindow(TWindowsObject* parent, const char* title);
    ~TWindow() override;

    TWindowAttr Attr;
    TScroller* Scroller = nullptr;  // owned

    BOOL Create() override;
    void SetupWindow() override;
    // Sets the menu resource of a top-level window (loaded at creation; when
    // the window exists, loaded and set now).
    BOOL AssignMenu(const char* menuName);
    virtual void Paint(HDC dc, PAINTSTRUCT& ps);

    virtual void WMCreate(TMessage& msg);
    virtual void WMPaint(TMessage& msg);
    virtual void WMSize(TMessage& msg);
    virtual void WMMove(TMessage& msg);
    virtual void WMHScroll(TMessage& msg);
    virtual void WMVScroll(TMessage& msg);
    virtual void WMMDIActivate(TMessage& msg);
    void DefWndProc(TMessage& msg) override;

    DECLARE_RESPONSE_TABLE(TWindow);

private:
    char* menuName_ = nullptr;  // owned copy of a named menu resource
};

// The object whose window is hwnd or the nearest ancestor of it that has one.
TWindowsObject* ObjectAtOrAbove(HWND hwnd);

namespace owl_detail {
// The object whose window is being made gets the first message of a window
// that has no object yet. Returns the one set before.
TWindowsObject* SetCreating(TWindowsObject* object);
// Binds hwnd to the object being made, if any; returns the object.
TWindowsObject* BindCreating(HWND hwnd);  // (declared above, for the friend)
}  // namespace owl_detail
