#include "tools/screens/walk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "gui/progress.h"
#include "platform/kernel.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "storage/stephook.h"
#include "store/browser.h"
#include "store/cards.h"
#include "store/orderdlg.h"
#include "store/storeprog.h"

namespace fs = std::filesystem;

namespace screens {
namespace {

// False when the window to act on is not there.
using Action = std::function<bool(HWND window)>;

struct Step {
    const char* name;  // the screen seen when the program is idle (null: none)
    bool modal;        // the screen is a modal window's, not the frame's
    Action act;        // then this acts (null: the walk ends)
};

bool Click(HWND window) {
    if (window == nullptr) return false;
    ptest::ClickWindow(window);
    return true;
}
Action ClickText(const char* text) {
    return [text](HWND where) { return Click(ptest::FindByText(text, where)); };
}
Action ClickId(int16_t id) {
    return [id](HWND where) { return Click(ptest::FindChild(where, id)); };
}
Action Command(uint16_t id) {
    return [id](HWND frame) { return PostMessage(frame, WM_COMMAND, id, 0) != 0; };
}
Action PurchaseOnCard() {
    return [](HWND frame) {
        ptest::Query q;
        q.id = kCardOrderNowId;
        HWND purchase = nullptr;
        for (HWND h : ptest::FindWindows(q))
            if (ptest::IsVisible(h) && IsChild(frame, h)) purchase = h;
        return Click(purchase);
    };
}

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {"top-card", false, ClickText("Games")},
        {"category-card", false, ClickText("Marble Run")},
        // Marble Run: its licence, its first price line, added to the order.
        {nullptr, false, PurchaseOnCard()},
        {nullptr, true, ClickText("Yes")},
        {nullptr, true, ClickId(IDOK)},
        {nullptr, false, ClickText("Previous")},
        {nullptr, false, ClickText("Starfall Odyssey")},
        {"product-card", false, PurchaseOnCard()},
        {"licence", true, ClickText("Yes")},
        {"quantity", true,
         [](HWND modal) {
             return Click(ptest::FindChild(modal, int16_t(kQuantityFirstLineId + 1))) &&
                    Click(ptest::FindChild(modal, kQuantityPurchaseNowId));
         }},
        {"purchase", true, ClickId(IDOK)},
        {"directory", true, ClickId(IDOK)},
        {"products", true, ClickId(IDOK)},
        {"retrieved", true, ClickId(IDOK)},
        {nullptr, false, Command(3001)},
        {"finder", true, ClickId(IDCANCEL)},
        {nullptr, false, Command(3002)},
        {"recent", true, ClickId(IDCANCEL)},
        {nullptr, false, [](HWND frame) { return ShowWindow(frame, SW_MINIMIZE) || true; }},
        {"minimised", false, nullptr},
    };
    return steps;
}

// The retrieval is over before an idle moment shows its progress window: the
// walk takes that screen from inside a step of the copy. The copy runs on the
// test clock at the pace of a slow CD-ROM drive (4 ms a block), so that the
// time lines and the windows' repaints look as a user sees them.
const Seen* gProgressSeen = nullptr;
bool gProgressShown = false;
bool gOwnClock = false;

bool ProgressStep(int32_t n) {
    if (!kernel_detail::TestClockOn()) {
        ptest::UseTestClock(GetCurrentTime());
        gOwnClock = true;
    }
    if (gOwnClock) ptest::AdvanceClock(DWORD(std::max<int32_t>(1, n / 128)));
    const bool goOn = StoreProgressStep(n);
    const zStoreProgress* progress = StoreProgress();
    if (gProgressSeen == nullptr || gProgressShown || progress == nullptr || progress->Max() <= 0) return goOn;
    auto* window = dynamic_cast<zProgressWin*>(progress->View());
    if (window == nullptr || window->HWindow == nullptr || !ptest::IsVisible(window->HWindow)) return goOn;
    // Half of the bar: half of the copy.
    if (int64_t(progress->Current()) * 2 < int64_t(progress->Max())) return goOn;
    gProgressShown = true;
    UpdateWindow(window->HWindow);
    (*gProgressSeen)("progress", window->HWindow, ptest::Screenshot());
    return goOn;
}

class WalkApp : public zBrowserApp {
public:
    explicit WalkApp(const Seen& seen)
        : zBrowserApp("QV Browser", GetProgramInstance(), nullptr, "", SW_SHOWMAXIMIZED), mSeen(seen) {
        WatchModal();
        gProgressSeen = &mSeen;
        gProgressShown = false;
        gOwnClock = false;
        SetProgressStepHandler(&ProgressStep);
    }
    ~WalkApp() override {
        ptest::ClearModalIdle();
        SetProgressStepHandler(&StoreProgressStep);
        gProgressSeen = nullptr;
        if (gOwnClock) ptest::UseRealClock();
        gOwnClock = false;
    }

    void IdleAction() override {
        if (MainWindow == nullptr || MainWindow->HWindow == nullptr) return;
        Advance(MainWindow->HWindow, false);
    }
    std::string error = "the walk did not end";

private:
    void WatchModal() {
        ptest::OnModalIdle([this](HWND modal) {
            if (!Advance(modal, true)) return false;
            WatchModal();
            return true;
        });
    }

    // Takes the next step when it belongs to this kind of window; true when it did.
    bool Advance(HWND window, bool modal) {
        if (mDone) return false;
        if (++mIdles > 5000) {
            Finish("the program did not come to rest before step " + std::to_string(mNext));
            return false;
        }
        const Step& step = Steps()[mNext];
        if (step.modal != modal) return false;
        // On the test clock the clicks of two steps are not one double-click.
        if (gOwnClock) ptest::AdvanceClock(1000);
        if (step.name != nullptr) mSeen(step.name, window, ptest::Screenshot());
        ++mNext;
        mIdles = 0;
        if (!step.act) {
            Finish("");
            return true;
        }
        if (!step.act(window))
            Finish("nothing to act on at step " + std::to_string(mNext - 1) + (step.name ? std::string(" (") + step.name + ")" : ""));
        return true;
    }

    void Finish(const std::string& why) {
        mDone = true;
        error = why;
        ptest::ClearModalIdle();
        PostMessage(MainWindow->HWindow, WM_CLOSE, 0, 0);
    }

    Seen mSeen;
    size_t mNext = 0;
    int mIdles = 0;
    bool mDone = false;
};

}  // namespace

std::string Walk(const std::string& sampleDir, const Seen& seen) {
    // The frame stores its placement in the sample's qv.ini and the retrieval
    // writes to its hard disk: the walk runs on a copy.
    const fs::path work = fs::temp_directory_path() / ("arbolet-walk-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::copy(sampleDir, work, fs::copy_options::recursive, ec);
    if (ec) return "cannot copy " + sampleDir + ": " + ec.message();
    const char* oldDrives = std::getenv("ARBOLET_DRIVES");
    const std::string restore = oldDrives ? oldDrives : "";
    const std::string drives = "C=" + (work / "c").string() + ";D=" + (work / "cd").string() + ":cdrom";
    setenv("ARBOLET_DRIVES", drives.c_str(), 1);
    setenv("ARBOLET_HELP", "/bin/true", 1);  // the splash help would cover the frame
    ptest::ResetFiles();
    std::string error;
    {
        WalkApp app(seen);
        app.Run();
        error = app.error;
    }
    if (oldDrives) setenv("ARBOLET_DRIVES", restore.c_str(), 1);
    else unsetenv("ARBOLET_DRIVES");
    ptest::ResetFiles();
    fs::remove_all(work, ec);
    return error;
}

}  // namespace screens
