// Window objects: creation and set-up, response tables, command and
// notification routing, closing from a handler, MakeWindow failures.
#include "platform/owl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"

namespace {

// Records handler and set-up calls as "name.event" strings in the order they ran. The routing
// tests send messages to real windows and compare this log, which shows both who answered and who
// was passed over.
std::vector<std::string> gLog;
// Counts destroyed Logged objects, including those of derived classes. Tests use it to see when an
// object is deleted and that its children go with it.
int gDeleted = 0;

class TestApp : public TApplication {
public:
    // The static function can be called here because it needs no object; the TestApp itself is not
    // yet constructed while the base arguments are evaluated.
    TestApp() : TApplication("Test", GetProgramInstanceForTest(), nullptr, "", SW_SHOWNORMAL) {}
    static HINSTANCE GetProgramInstanceForTest() { return nullptr; }
};

// A window that logs its commands and counts its deletion.
class Logged : public TWindow {
public:
    Logged(TWindowsObject* parent, const char* name) : TWindow(parent, name), name_(name) {}
    ~Logged() override { ++gDeleted; }
    void SetupWindow() override {
        // The base set-up runs first, so entries logged by children created in it come before this
        // object's own entry.
        TWindow::SetupWindow();
        gLog.push_back(name_ + ".Setup" + (HWindow ? "+hwnd" : "-hwnd"));
    }
    void CmA(TMessage&) { gLog.push_back(name_ + ".A"); }
    std::string name_;
    DECLARE_RESPONSE_TABLE(Logged);
};
// The table is empty, but the derived classes below name Logged as their base and so need it to
// exist.
DEFINE_RESPONSE_TABLE(Logged, TWindow)
END_RESPONSE_TABLE

// Handles command 100 (and 200 when asked).
class Handler : public Logged {
public:
    Handler(TWindowsObject* parent, const char* name, bool takes200) : Logged(parent, name), takes200_(takes200) {}
    void Cm100(TMessage&) { gLog.push_back(name_ + ".100"); }
    void Cm200(TMessage& msg) {
        if (takes200_) gLog.push_back(name_ + ".200");
        else DefCommandProc(msg);
    }
    bool takes200_;
    DECLARE_RESPONSE_TABLE(Handler);
};
// Links command 100 to Cm100. A command reaches a handler through its table entry, not through the
// method's name.
DEFINE_RESPONSE_TABLE(Handler, Logged)
    RESPONSE(CM_FIRST + 100, &Handler::Cm100),
END_RESPONSE_TABLE

class Frame : public Logged {
public:
    explicit Frame(const char* name) : Logged(nullptr, name) {}
    void Cm100(TMessage&) { gLog.push_back(name_ + ".100"); }
    void Cm300(TMessage&) { gLog.push_back(name_ + ".300"); }
    // WParam holds the id of the control, so a notification from control 7 logs "frame.id7".
    void IdButton(TMessage& msg) { gLog.push_back(name_ + ".id" + std::to_string(msg.WParam)); }
    DECLARE_RESPONSE_TABLE(Frame);
};
// Commands and child ids have separate bases, CM_FIRST and ID_FIRST, so a control id cannot be
// mistaken for a menu command of the same number.
DEFINE_RESPONSE_TABLE(Frame, Logged)
    RESPONSE(CM_FIRST + 100, &Frame::Cm100),
    RESPONSE(CM_FIRST + 300, &Frame::Cm300),
    RESPONSE(ID_FIRST + 7, &Frame::IdButton),
END_RESPONSE_TABLE

class OwlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptest::UseTestClock(1000);
        gLog.clear();
        gDeleted = 0;
    }
    // Handles what is still queued while the application object exists; app is destroyed after
    // TearDown.
    void TearDown() override { ptest::RunUntilIdle(); }
    TestApp app;
};

TEST_F(OwlWindowTest, SetupRunsWithHandleAndCreatesEarlierChildren) {
    auto* frame = new Frame("frame");
    // The result is not kept: passing the parent links the child to the frame, which creates its
    // window and later deletes it.
    new Logged(frame, "child1");
    new Logged(frame, "child2");
    ASSERT_EQ(app.MakeWindow(frame), frame);
    // The children finish their set-up before the frame logs its own, in the order they were
    // constructed.
    EXPECT_EQ(gLog, (std::vector<std::string>{"child1.Setup+hwnd", "child2.Setup+hwnd", "frame.Setup+hwnd"}));
    ASSERT_EQ(frame->Children().size(), 2u);
    for (TWindowsObject* c : frame->Children()) {
        ASSERT_NE(c->HWindow, nullptr);
        EXPECT_EQ(GetParent(c->HWindow), frame->HWindow);
        EXPECT_EQ(GetObjectPtr(c->HWindow), c);
    }
    EXPECT_EQ(GetObjectPtr(frame->HWindow), frame);
    delete frame;
    // The frame and its two children.
    EXPECT_EQ(gDeleted, 3);
}

TEST_F(OwlWindowTest, MenuCommandGoesFromFocusUpToFrame) {
    auto* frame = new Frame("frame");
    auto* mid = new Handler(frame, "mid", true);
    auto* leaf = new Handler(mid, "leaf", false);
    ASSERT_TRUE(app.MakeWindow(frame));
    // The focus picks where the search for a handler starts, although the messages below go to the
    // frame's window.
    SetFocus(leaf->HWindow);
    // Removes the set-up entries so that the log holds just the routed commands.
    gLog.clear();
    // 100: the focus window's object answers first.
    SendMessage(frame->HWindow, WM_COMMAND, 100, 0);
    // 200: the leaf passes it on (not in its table: up to mid).
    SendMessage(frame->HWindow, WM_COMMAND, 200, 0);
    // 300: only the frame has it.
    SendMessage(frame->HWindow, WM_COMMAND, 300, 0);
    // Command 100 stops at the leaf although mid and the frame list it too. Command 200 leaves no
    // entry, because no table in this chain lists it.
    EXPECT_EQ(gLog, (std::vector<std::string>{"leaf.100", "frame.300"}));
    // With the focus on the frame itself, the frame answers 100.
    gLog.clear();
    SetFocus(frame->HWindow);
    SendMessage(frame->HWindow, WM_COMMAND, 100, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"frame.100"}));
    delete frame;
}

class NotifyChild : public TControl {
public:
    NotifyChild(TWindowsObject* parent, int16_t id, bool handles)
        : TControl(parent, id, "", 0, 0, 10, 10), handles_(handles) {}
    // Runs for notification code 0, a click. Calling DefNotificationProc hands the message on to
    // the parent's response for this id; not calling it ends the message here.
    void Clicked(TMessage& msg) {
        gLog.push_back("child.clicked");
        if (!handles_) DefNotificationProc(msg);
    }
    bool handles_;
    DECLARE_RESPONSE_TABLE(NotifyChild);
};
DEFINE_RESPONSE_TABLE(NotifyChild, TControl)
    RESPONSE(NF_FIRST + 0, &NotifyChild::Clicked),
END_RESPONSE_TABLE

TEST_F(OwlWindowTest, NotificationGoesToControlThenParentId) {
    // The three controls share id 7 on purpose: the id alone cannot tell them apart, so routing
    // has to use the window handle in the message.
    auto* frame = new Frame("frame");
    auto* keeps = new NotifyChild(frame, 7, true);
    auto* passes = new NotifyChild(frame, 7, false);
    auto* plain = new TButton(frame, 7, "b", 0, 0, 10, 10, false);
    ASSERT_TRUE(app.MakeWindow(frame));
    auto notify = [&](TWindowsObject* c) {
        // The low word of lParam is the control's handle and the high word the notification code,
        // here 0. The lParam of 0 in the menu test above has no handle, which marks a menu
        // command.
        SendMessage(frame->HWindow, WM_COMMAND, 7, LPARAM(MAKELONG(uint16_t(HandleValue(c->HWindow)), 0)));
    };
    notify(keeps);
    // The log still holds the frame's set-up entry here, so just the last entry is checked.
    EXPECT_EQ(gLog.back(), "child.clicked");
    gLog.clear();
    notify(passes);
    EXPECT_EQ(gLog, (std::vector<std::string>{"child.clicked", "frame.id7"}));
    gLog.clear();
    notify(plain);
    // A plain button has no response of its own, so the click goes straight to the parent.
    EXPECT_EQ(gLog, (std::vector<std::string>{"frame.id7"}));
    delete frame;
}

TEST_F(OwlWindowTest, ButtonClickReachesParentIdResponse) {
    auto* frame = new Frame("frame");
    // The mouse click needs a visible window of some size to land on.
    frame->Attr.Style |= WS_VISIBLE;
    frame->Attr.X = 10;
    frame->Attr.Y = 10;
    frame->Attr.W = 300;
    frame->Attr.H = 200;
    auto* b = new TButton(frame, 7, "Go", 10, 10, 80, 24, false);
    ASSERT_TRUE(app.MakeWindow(frame));
    ptest::RunUntilIdle();
    gLog.clear();
    ptest::ClickWindow(b->HWindow);
    ptest::RunUntilIdle();
    // Covers the whole path: mouse input, the button's own WM_COMMAND, then the frame's id
    // response, once.
    EXPECT_EQ(gLog, (std::vector<std::string>{"frame.id7"}));
    delete frame;
}

// Closes itself from one of its own handlers.
class SelfCloser : public Logged {
public:
    explicit SelfCloser(TWindowsObject* parent) : Logged(parent, "closer") {}
    void CmClose(TMessage&) {
        // The window is destroyed at once and HWindow becomes null, but the object must outlive
        // this call, as the next statement still reads its members.
        CloseWindow();
        // Still alive here: deletion waits for this handler to return.
        gLog.push_back(std::string("after close ") + (HWindow ? "hwnd" : "no hwnd") + " deleted=" +
                       std::to_string(gDeleted));
    }
    DECLARE_RESPONSE_TABLE(SelfCloser);
};
DEFINE_RESPONSE_TABLE(SelfCloser, Logged)
    RESPONSE(CM_FIRST + 50, &SelfCloser::CmClose),
END_RESPONSE_TABLE

TEST_F(OwlWindowTest, CloseWindowFromOwnHandlerDeletesAfterDispatch) {
    auto* frame = new Frame("frame");
    auto* closer = new SelfCloser(frame);
    new Logged(closer, "grandchild");
    ASSERT_TRUE(app.MakeWindow(frame));
    // Saved now, because the closer is deleted during the SendMessage below and may not be touched
    // afterwards.
    HWND h = closer->HWindow;
    SetFocus(h);
    SendMessage(frame->HWindow, WM_COMMAND, 50, 0);
    // The entry was written inside the handler, so it shows the state between the window's end and
    // the object's deletion.
    EXPECT_EQ(gLog.back(), "after close no hwnd deleted=0");
    EXPECT_EQ(gDeleted, 2);  // the closer and its child, once the handler returned
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetObjectPtr(h), nullptr);
    // The deleted closer took itself off the frame's list; otherwise deleting the frame would
    // reach it again.
    EXPECT_TRUE(frame->Children().empty());
    delete frame;
    EXPECT_EQ(gDeleted, 3);
}

class Refuses : public Logged {
public:
    explicit Refuses(TWindowsObject* parent) : Logged(parent, "refuses") {}
    BOOL CanClose() override { return allow; }
    // False at first, so a test has to allow closing explicitly.
    bool allow = false;
};

TEST_F(OwlWindowTest, CanCloseAsksChildren) {
    auto* frame = new Frame("frame");
    auto* r = new Refuses(frame);
    ASSERT_TRUE(app.MakeWindow(frame));
    // The frame has no objection of its own; the answer comes from its child.
    EXPECT_FALSE(frame->CanClose());
    // Refused, so neither the window nor an object goes away.
    frame->CloseWindow();
    EXPECT_EQ(gDeleted, 0);
    EXPECT_TRUE(IsWindow(frame->HWindow));
    r->allow = true;
    frame->CloseWindow();
    // An accepted CloseWindow deletes the frame and its child, so the test must not delete the
    // frame itself.
    EXPECT_EQ(gDeleted, 2);
}

TEST_F(OwlWindowTest, MainWindowCloseQuits) {
    app.MainWindow = app.MakeWindow(new Frame("main"));
    ASSERT_NE(app.MainWindow, nullptr);
    // Posted, not sent, so that the close is handled inside MessageLoop, which then has to end.
    PostMessage(app.MainWindow->HWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.MessageLoop(), 0);
    // The application's pointer is cleared when the main window object is deleted, so it does not
    // dangle.
    EXPECT_EQ(app.MainWindow, nullptr);
    EXPECT_EQ(gDeleted, 1);
}

class BadClass : public Logged {
public:
    explicit BadClass(TWindowsObject* parent) : Logged(parent, "bad") {}
    const char* GetClassName() override { return "NoSuchClassAnywhere"; }
    void GetWindowClass(WNDCLASS& wc) override {
        Logged::GetWindowClass(wc);
        wc.lpfnWndProc = nullptr;
    }
};

class FailsCreate : public Logged {
public:
    explicit FailsCreate(TWindowsObject* parent) : Logged(parent, "fails") {}
    // A result of -1 from WM_CREATE makes window creation fail.
    void WMCreate(TMessage& msg) override { msg.Result = -1; }
};

// MakeWindow takes over the object it is given: on failure it deletes the object and returns null,
// so callers must not use or delete it afterwards.
TEST_F(OwlWindowTest, MakeWindowFailureDeletesObject) {
    auto* frame = new Frame("frame");
    ASSERT_TRUE(app.MakeWindow(frame));
    // A WM_CREATE that refuses.
    EXPECT_EQ(app.MakeWindow(new FailsCreate(frame)), nullptr);
    EXPECT_EQ(gDeleted, 1);
    // An object with a bad status is not made at all.
    auto* bad = new Logged(frame, "status");
    // Set by hand to stand for a constructor that failed; MakeWindow checks Status before it tries
    // to create a window.
    bad->Status = EM_INVALIDWINDOW;
    EXPECT_EQ(app.MakeWindow(bad), nullptr);
    EXPECT_EQ(gDeleted, 2);
    // A child whose parent has no window.
    auto* orphanParent = new Frame("noWindow");
    EXPECT_EQ(app.MakeWindow(new Logged(orphanParent, "orphan")), nullptr);
    // Just the orphan was deleted; its parent object stays alive and is deleted by the test below.
    EXPECT_EQ(gDeleted, 3);
    // Failed children must leave their parent's list, or deleting the parent would delete them
    // twice.
    EXPECT_TRUE(orphanParent->Children().empty());
    EXPECT_TRUE(frame->Children().empty());
    EXPECT_EQ(app.MakeWindow(nullptr), nullptr);
    delete orphanParent;
    delete frame;
}

TEST_F(OwlWindowTest, CaptionAndTitle) {
    auto* w = new Frame("first");
    EXPECT_STREQ(w->Title, "first");
    ASSERT_TRUE(app.MakeWindow(w));
    w->SetCaption("second");
    EXPECT_STREQ(w->Title, "second");
    EXPECT_EQ(ptest::WindowText(w->HWindow), "second");
    w->SetCaption(nullptr);
    // The null is kept as a null Title, while the window itself shows empty text.
    EXPECT_EQ(w->Title, nullptr);
    EXPECT_EQ(ptest::WindowText(w->HWindow), "");
    delete w;
}

class Painter : public Logged {
public:
    explicit Painter(TWindowsObject* parent) : Logged(parent, "painter") {}
    // Records that a device context was supplied, not just that the call came.
    void Paint(HDC dc, PAINTSTRUCT&) override { painted = dc != nullptr; }
    bool painted = false;
};

TEST_F(OwlWindowTest, PaintRunsFromWmPaint) {
    auto* frame = new Frame("frame");
    frame->Attr.Style |= WS_VISIBLE;
    auto* p = new Painter(frame);
    p->Attr.W = 50;
    p->Attr.H = 50;
    ASSERT_TRUE(app.MakeWindow(frame));
    // WM_PAINT comes once the queue has nothing else left, so the test runs the queue until it is
    // idle.
    ptest::RunUntilIdle();
    EXPECT_TRUE(p->painted);
    delete frame;
}

}  // namespace

namespace {

// A frame of the class library makes its own client; its children become MDI
// children inside that client.
TEST_F(OwlWindowTest, MdiFrameMakesItsClientAndChildren) {
    auto* frame = new TMDIFrame("frame", nullptr);
    ASSERT_TRUE(app.MakeWindow(frame));
    ASSERT_NE(frame->GetClient(), nullptr);
    // Read before the child is made, so the later check compares against the client that the frame
    // created by itself.
    const HWND client = frame->GetClient()->HWindow;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(GetParent(client), frame->HWindow);
    auto* child = new Logged(frame, "card");
    // Replaced before MakeWindow, since the style is used when the window is created.
    child->Attr.Style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    ASSERT_TRUE(app.MakeWindow(child));
    // The object's parent is the frame, but its window is placed under the client.
    EXPECT_EQ(GetParent(child->HWindow), client);
    delete frame;
}

}  // namespace
