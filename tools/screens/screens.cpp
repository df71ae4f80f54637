// screens SAMPLE_DIR OUT_DIR: runs the program headless on a copy of the
// sample catalogue and walks the main road as a user would: from the top card
// to a category and a product card, through the licence, Quantity, Purchase,
// directory and Products to Retrieve dialogs to the retrieval and its
// message, then the finder, the recently used list and the minimised frame.
// Each screen is written as OUT_DIR/<name>.png and its path printed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/kernel.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "store/browser.h"
#include "store/cards.h"
#include "store/orderdlg.h"

namespace fs = std::filesystem;

namespace {

// False when the window to act on is not there.
using Action = std::function<bool(HWND window)>;

struct Step {
    const char* shot;  // written when the screen is idle (null: none)
    bool modal;        // the screen is a modal window's, not the frame's
    Action act;        // then this acts (null: the run ends)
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

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {"top-card", false, ClickText("Games")},
        {"category-card", false, ClickText("Starfall Odyssey")},
        {"product-card", false, [](HWND frame) {
             ptest::Query q;
             q.id = kCardOrderNowId;
             HWND purchase = nullptr;
             for (HWND h : ptest::FindWindows(q))
                 if (ptest::IsVisible(h) && IsChild(frame, h)) purchase = h;
             return Click(purchase);
         }},
        {"licence", true, ClickText("Yes")},
        {"quantity", true, [](HWND modal) {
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

class ScreensApp : public zBrowserApp {
public:
    explicit ScreensApp(std::string out)
        : zBrowserApp("QV Browser", GetProgramInstance(), nullptr, "", SW_SHOWMAXIMIZED), out_(std::move(out)) {
        WatchModal();
    }

    void IdleAction() override {
        if (MainWindow == nullptr || MainWindow->HWindow == nullptr) return;
        Advance(MainWindow->HWindow, false);
    }
    int failed = 0;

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
        if (done_) return false;
        if (++idles_ > 5000) {
            std::fprintf(stderr, "screens: the program did not come to rest before step %zu\n", next_);
            Finish(1);
            return false;
        }
        const Step& step = Steps()[next_];
        if (step.modal != modal) return false;
        if (step.shot != nullptr) {
            const std::string path = out_ + "/" + step.shot + ".png";
            if (!ptest::SavePng(ptest::Screenshot(), path)) {
                std::fprintf(stderr, "screens: cannot write %s\n", path.c_str());
                Finish(1);
                return false;
            }
            std::printf("%s\n", path.c_str());
        }
        ++next_;
        idles_ = 0;
        if (!step.act) {
            Finish(0);
            return true;
        }
        if (!step.act(window)) {
            std::fprintf(stderr, "screens: nothing to act on after \"%s\"\n", step.shot ? step.shot : "");
            Finish(1);
        }
        return true;
    }

    void Finish(int status) {
        done_ = true;
        failed = status;
        ptest::ClearModalIdle();
        PostMessage(MainWindow->HWindow, WM_CLOSE, 0, 0);
    }

    std::string out_;
    size_t next_ = 0;
    int idles_ = 0;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screens SAMPLE_DIR OUT_DIR\n");
        return 2;
    }
    // The frame stores its placement in the sample's qv.ini and the retrieval
    // writes to its hard disk: run on a copy.
    const fs::path work = fs::temp_directory_path() / ("arbolet-screens-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::copy(argv[1], work, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "screens: cannot copy %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    fs::create_directories(argv[2], ec);
    const std::string drives = "C=" + (work / "c").string() + ";D=" + (work / "cd").string() + ":cdrom";
    setenv("ARBOLET_DRIVES", drives.c_str(), 1);
    setenv("ARBOLET_DISPLAY", "headless", 1);
    setenv("ARBOLET_HELP", "/bin/true", 1);  // the splash help would cover the frame
    ptest::ResetFiles();                      // the drive table was read before main
    int status = 0;
    {
        ScreensApp app(fs::absolute(argv[2]).string());
        app.Run();
        status = app.failed;
    }
    fs::remove_all(work, ec);
    return status;
}
