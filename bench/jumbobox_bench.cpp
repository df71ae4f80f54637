// The jumbo box over 1,000,000 lines paged down to the end, against the same
// pages painted as plain TextOut lines by a bare window; "ratio" is the box's
// lines per second over the plain window's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/lineprov.h"
#include "core/str.h"
#include "gui/jumbobox.h"
#include "gui/osguiwin.h"
#include "platform/gdi.h"
#include "platform/owl.h"
#include "platform/user.h"

namespace {

// Pages through the same million generated lines in two child windows of one host. The plain
// window is driven through globals: the benchmark sets the first line, and PlainProc paints a page
// from there. The box is driven by Page Down messages and asks BenchProvider for its text. The
// plain benchmark is registered first, because it leaves its rate in gPlainLinesPerSecond for the
// box's ratio. UpdateWindow after each step makes every page really get painted.
constexpr int32_t kLines = 1000000;
constexpr int16_t kWidth = 480;
constexpr int16_t kHeight = 700;

// Used by both sides, so that they pay the same for making the text. A line is 60 characters long,
// well within the 96-byte buffers of the callers.
void FormatLine(int32_t line, char* buf, size_t size) {
    std::snprintf(buf, size, "Product %07d  The quick brown fox jumps over the lazy dog", int(line));
}

class BenchProvider : public zLineProvider {
public:
    void LineText(int32_t line, zStr& text, zLineStyle*) override {
        char buf[96];
        FormatLine(line, buf, sizeof buf);
        text = buf;
        // Counts requests for text, which stand for the lines painted by the box; a line asked for
        // twice counts twice.
        ++asked;
    }
    bool FindLine(const zStr&, int32_t& line) override {
        line = 0;
        return false;
    }
    int32_t LineCount() override { return kLines; }
    int64_t asked = 0;
};

class Host : public zWindow {
public:
    Host() : zWindow("bench", false) {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.W = 1024;
        Attr.H = 768;
    }
};

// Built in order of need: the display setting before the application, the host before the box that
// is its child. The setting does not replace one already in the environment.
struct Scene {
    Scene() {
        setenv("ARBOLET_DISPLAY", "headless", 0);
        app = std::make_unique<TApplication>("bench", nullptr, nullptr, "", SW_SHOW);
        host = new Host;
        host->zWin::Create();
        box = new JumboBox(&provider, host, 100, 0, 0, kWidth, kHeight, false);
        box->zWin::Create();
        UpdateWindow(host->HWindow);
    }
    std::unique_ptr<TApplication> app;
    BenchProvider provider;
    Host* host = nullptr;
    JumboBox* box = nullptr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The plain window: the same pages of lines, each by one TextOut.
int32_t gPlainFirst = 0;
// Placeholders until the plain benchmark copies the box's own values, so that both windows show as
// many lines per page at the same spacing.
int32_t gPlainVisible = 1;
int16_t gPlainLineHeight = 1;
int64_t gPlainPainted = 0;

LRESULT PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The box's own font, so both draw the same glyphs.
        HFONT old = SelectObject(dc, TheScene().box->MainFont());
        SetBkMode(dc, TRANSPARENT);
        char buf[96];
        // The second test shortens the last page: with 30 visible lines and a first line of
        // 999,990, only 10 are drawn and counted.
        for (int32_t i = 0; i < gPlainVisible && gPlainFirst + i < kLines; ++i) {
            FormatLine(gPlainFirst + i, buf, sizeof buf);
            TextOut(dc, 0, int16_t(i * gPlainLineHeight), buf, int16_t(std::strlen(buf)));
            ++gPlainPainted;
        }
        // The box's font must not stay selected when the paint DC is given back.
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND PlainWindow() {
    // The lambda runs on the first call only, so the class is registered and the window created
    // once.
    static HWND h = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "PlainList";
        RegisterClass(&wc);
        RECT client;
        // The plain window gets the size of the box's client area, so both paint the same number
        // of pixels per page.
        GetClientRect(TheScene().box->HWindow, &client);
        // A child of the same host beside the box, so both are clipped and shown alike.
        return CreateWindow("PlainList", "", WS_CHILD | WS_VISIBLE, int16_t(kWidth + 20), 0, int16_t(client.right),
                            int16_t(client.bottom), TheScene().host->HWindow, nullptr, nullptr, nullptr);
    }();
    return h;
}

double gPlainLinesPerSecond = 0;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_PlainListPageDownToEnd(benchmark::State& state) {
    Scene& scene = TheScene();
    // Must be set before PlainWindow() creates the visible window, as PlainProc reads these for
    // any paint.
    gPlainVisible = scene.box->VisibleLines();
    gPlainLineHeight = scene.box->LineHeight();
    HWND h = PlainWindow();
    int64_t painted = 0;
    double seconds = 0;
    for (auto _ : state) {
        gPlainPainted = 0;
        const auto start = std::chrono::steady_clock::now();
        // The global itself is the loop variable, since PlainProc reads its first line from there.
        for (gPlainFirst = 0; gPlainFirst < kLines; gPlainFirst += gPlainVisible) {
            // UpdateWindow paints only if something is invalid, and it does so before returning;
            // left to the message queue, the pages would merge into one paint.
            InvalidateRect(h, nullptr, TRUE);
            UpdateWindow(h);
        }
        seconds += Seconds(start);
        painted += gPlainPainted;
    }
    gPlainLinesPerSecond = seconds > 0 ? double(painted) / seconds : 0;
    state.counters["lines/s"] = gPlainLinesPerSecond;
}
BENCHMARK(BM_PlainListPageDownToEnd)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_JumboBoxPageDownToEnd(benchmark::State& state) {
    Scene& scene = TheScene();
    HWND h = scene.box->HWindow;
    int64_t painted = 0;
    int64_t pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Back to the top and painted before the count is cleared and the clock started, so the
        // return from the previous iteration's end is not measured.
        scene.box->SelectLine(0);
        UpdateWindow(h);
        scene.provider.asked = 0;
        const auto start = std::chrono::steady_clock::now();
        // Ends when the last line is selected, so it relies on Page Down moving the selection on
        // each time. SendMessage runs the key handler at once, without the queue.
        while (scene.box->Selection() < kLines - 1) {
            SendMessage(h, WM_KEYDOWN, VK_NEXT, 0);
            UpdateWindow(h);
            ++pages;
        }
        seconds += Seconds(start);
        painted += scene.provider.asked;
    }
    const double rate = seconds > 0 ? double(painted) / seconds : 0;
    state.counters["lines/s"] = rate;
    state.counters["pages"] = double(pages) / double(state.iterations());
    // Left out if the plain benchmark has not run, for instance when a filter selects only this
    // one.
    if (gPlainLinesPerSecond > 0) state.counters["ratio"] = rate / gPlainLinesPerSecond;
}
BENCHMARK(BM_JumboBoxPageDownToEnd)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
