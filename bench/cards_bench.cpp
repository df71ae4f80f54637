// The program on the sample catalogue, headless: from start to the top card
// painted (baseline: the same start on an empty CD, which paints the empty
// frame), and a full repaint of a product card (baseline: one copy of the
// card's pixels; and the same repaint of a card-sized framework window
// without controls).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pair.h"
#include "core/stdext.h"
#include "core/str.h"
#include "gui/osguiwin.h"
#include "platform/kernel.h"
#include "platform/owl_app.h"
#include "platform/owl_mdi.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/user.h"
#include "store/browser.h"
#include "store/cards.h"
#include "store/catalog.h"
#include "store/instpath.h"
#include "tools/catbuild/catbuild.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string SampleText() {
    std::string here = __FILE__;
    here = here.substr(0, here.rfind('/'));
    std::ifstream in(here + "/../sample/catalogue.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample catalogue built once; D: is the CD, or an empty folder.
const std::string& Root() {
    static const std::string root = [] {
        setenv("ARBOLET_DISPLAY", "headless", 0);
        const std::string dir = std::filesystem::absolute("cards_bench").string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/empty");
        if (!catbuild::BuildCatalogue(SampleText(), dir + "/sample").empty()) std::abort();
        return dir;
    }();
    return root;
}

void UseDrives(bool withCatalogue) {
    const std::string& root = Root();
    const std::string cd = withCatalogue ? root + "/sample/cd" : root + "/empty";
    setenv("ARBOLET_DRIVES", ("C=" + root + "/sample/c;D=" + cd + ":cdrom").c_str(), 1);
    ptest::ResetFiles();
    ForgetInstallPathsForTest();
}

// Closes its frame at the first idle moment after the first document; the
// queue is empty then, so every window has been painted.
class TimedApp : public zBrowserApp {
public:
    TimedApp() : zBrowserApp("QV Browser", GetProgramInstance(), nullptr, "", SW_SHOWNORMAL) {}
    void IdleAction() override {
        if (closing_) return;
        painted = Clock::now();
        closing_ = true;
        if (MainWindow != nullptr && MainWindow->HWindow != nullptr) PostMessage(MainWindow->HWindow, WM_CLOSE, 0, 0);
        else PostQuitMessage(0);
    }
    Clock::time_point painted;

private:
    bool closing_ = false;
};

void RunStart(benchmark::State& state, bool withCatalogue) {
    UseDrives(withCatalogue);
    ptest::ReleaseAllKeys();
    for (auto _ : state) {
        TimedApp app;
        const Clock::time_point start = Clock::now();
        app.Run();
        state.SetIterationTime(std::chrono::duration<double>(app.painted - start).count());
        if (!(app.painted > start)) state.SkipWithError("the program did not start");
    }
}

void BM_StartToTopCard(benchmark::State& state) { RunStart(state, true); }
void BM_StartToEmptyFrame(benchmark::State& state) { RunStart(state, false); }
BENCHMARK(BM_StartToTopCard)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToEmptyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// An MDI frame with one card of the sample catalogue open.
class CardScene {
public:
    CardScene() {
        UseDrives(true);
        uint8_t status = 0;
        if (!RunAutoInit(status, [](uint8_t&) { return true; })) std::abort();
        app_ = new TApplication("cards", GetProgramInstance(), nullptr, "", SW_SHOWNORMAL);
        frame_ = new TMDIFrame("Frame", nullptr);
        frame_->Attr.X = 0;
        frame_->Attr.Y = 0;
        frame_->Attr.W = 1000;
        frame_->Attr.H = 740;
        app_->MainWindow = frame_;
        if (app_->MakeWindow(frame_) == nullptr) std::abort();
        ShowWindow(frame_->HWindow, SW_SHOWNORMAL);
        catalogue_ = new zCatalogue(GetCDPath());
        gpCatalogue = catalogue_;
        catalogue_->Open();
        ptest::RunUntilIdle();
    }
    ~CardScene() {
        gpCatalogue = nullptr;
        delete catalogue_;
        delete frame_;
        delete app_;
        RunAutoFini();
    }
    // The first product card, open.
    zQVCard* ProductCard() {
        for (int16_t i = 0; i < catalogue_->CardCount(); ++i) {
            catalogue_->ShowCard(i, -1);
            ptest::RunUntilIdle();
            if (dynamic_cast<zProductCard*>(catalogue_->CardWindow(i)) != nullptr) return catalogue_->CardWindow(i);
            if (zQVCard* card = catalogue_->CardWindow(i)) card->zWin::CloseWindow();
            ptest::RunUntilIdle();
        }
        std::abort();
    }
    TMDIFrame* Frame() const { return frame_; }

private:
    TApplication* app_;
    TMDIFrame* frame_;
    zCatalogue* catalogue_;
};

// The window and every window inside it, painted again.
void Invalidate(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        Invalidate(child);
}

void Repaint(HWND window) {
    Invalidate(window);
    ptest::RunUntilIdle();
}

// Baseline: one copy of the card's pixels, 32 bits each, as a frame buffer
// holds them.
void BM_ProductCardRepaint(benchmark::State& state) {
    CardScene scene;
    HWND card = scene.ProductCard()->HWindow;
    RECT r;
    GetWindowRect(card, &r);
    size_t bytes = size_t(r.right - r.left) * size_t(r.bottom - r.top) * 4;
    std::vector<uint32_t> from(bytes / 4, 0x00C0C0C0u), to(bytes / 4);
    RunPair(
        state, [&] { Repaint(card); },
        [&] {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        });
}

// A framework window of the card's size and place, without controls.
class PlainCard : public zWindow {
public:
    PlainCard() : zWindow("Plain", true) { Attr.Style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU; }
};

void BM_PlainWindowRepaint(benchmark::State& state) {
    CardScene scene;
    zQVCard* product = scene.ProductCard();
    RECT r;
    GetWindowRect(product->HWindow, &r);
    product->zWin::CloseWindow();
    ptest::RunUntilIdle();
    auto* plain = new PlainCard;
    plain->Attr.W = int16_t(r.right - r.left);
    plain->Attr.H = int16_t(r.bottom - r.top);
    if (GetApplicationObject()->MakeWindow(plain) == nullptr) std::abort();
    ptest::RunUntilIdle();
    for (auto _ : state) Repaint(plain->HWindow);
}

BENCHMARK(BM_ProductCardRepaint)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_PlainWindowRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
