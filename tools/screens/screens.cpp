// screens SAMPLE_DIR OUT_DIR: runs the program headless on a copy of the
// sample catalogue, clicks from the top card to a category card and on to a
// product card, and writes a screenshot of each (top-card.png,
// category-card.png, product-card.png) into OUT_DIR.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/kernel.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "store/browser.h"

namespace fs = std::filesystem;

namespace {

struct Step {
    const char* shot;   // written when the screen is idle
    const char* click;  // then the window with this text is clicked (null: the run ends)
};

const Step kSteps[] = {
    {"top-card.png", "Games"},
    {"category-card.png", "Starfall Odyssey"},
    {"product-card.png", nullptr},
};

class ScreensApp : public zBrowserApp {
public:
    explicit ScreensApp(std::string out)
        : zBrowserApp("QV Browser", GetProgramInstance(), nullptr, "", SW_SHOWMAXIMIZED), out_(std::move(out)) {}

    void IdleAction() override {
        if (done_ || MainWindow == nullptr || MainWindow->HWindow == nullptr) return;
        if (++idles_ > 1000) {
            std::fprintf(stderr, "screens: the program did not come to rest\n");
            Finish(1);
            return;
        }
        const Step& step = kSteps[next_];
        const std::string path = out_ + "/" + step.shot;
        if (!ptest::SavePng(ptest::Screenshot(), path)) {
            std::fprintf(stderr, "screens: cannot write %s\n", path.c_str());
            Finish(1);
            return;
        }
        std::printf("%s\n", path.c_str());
        ++next_;
        if (step.click == nullptr) {
            Finish(0);
            return;
        }
        HWND target = ptest::FindByText(step.click);
        if (target == nullptr) {
            std::fprintf(stderr, "screens: no window \"%s\"\n", step.click);
            Finish(1);
            return;
        }
        ptest::ClickWindow(target);
    }
    int failed = 0;

private:
    void Finish(int status) {
        done_ = true;
        failed = status;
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
    // The frame stores its placement in the sample's qv.ini: run on a copy.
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
