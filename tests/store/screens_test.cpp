// The screens of the main road, as the user sees them: the walk that makes the
// README's pictures, run on the sample catalogue, with what must be seen on
// each screen checked in its pixels or its windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gui/progress.h"
#include "platform/controls.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "store/cards.h"
#include "store/orderdlg.h"
#include "store/storeprog.h"
#include "tests/support/drive_fixture.h"
#include "tools/catbuild/catbuild.h"
#include "tools/screens/walk.h"

namespace {

constexpr int16_t kPurchaseListId = 27600;
constexpr int16_t kProductsListId = 31600;
constexpr int16_t kFinderCategoryId = 25603;
constexpr int16_t kFinderPublisherId = 25604;

RECT ScreenRectOfClient(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ClientToScreen(h, &tl);
    ClientToScreen(h, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

// The rightmost column of a row of the screen that differs from the row's
// first pixel, or -1.
int32_t LastInk(const ptest::Image& screen, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    int32_t last = -1;
    for (int32_t y = top; y < bottom; ++y) {
        const uint32_t bg = screen.At(left, y);
        for (int32_t x = left; x < right; ++x)
            if (screen.At(x, y) != bg) last = std::max(last, x);
    }
    return last;
}

// The first row inside the rectangle with a pixel other than the top left one, or -1.
int32_t FirstInkRow(const ptest::Image& screen, const RECT& r) {
    const uint32_t bg = screen.At(r.left, r.top);
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            if (screen.At(x, y) != bg) return y;
    return -1;
}

class ScreensTest : public testsupport::DriveFixture {};

TEST_F(ScreensTest, EveryScreenOfTheMainRoadShowsWhatItMust) {
    const char* source = std::getenv("ARBOLET_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    const std::string sample = base_ + "/sample";
    ASSERT_EQ(catbuild::BuildCatalogueFile(std::string(source) + "/sample/catalogue.txt", sample), "");
    std::vector<std::string> names;
    std::map<std::string, std::string> failures;
    auto check = [&](const std::string& screen, bool ok, const std::string& what) {
        if (!ok) failures[screen] += what + "; ";
    };
    // Each line's last ink (its price) in the list's right half, inside the
    // focus rectangle's edges.
    auto pricesInside = [&](const std::string& name, const ptest::Image& shot, HWND list, int32_t lines) {
        const RECT c = ScreenRectOfClient(list);
        const int32_t h = int32_t(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        for (int32_t row = 0; row < lines; ++row) {
            const int32_t end = LastInk(shot, c.left + 2, c.right - 2, c.top + row * h + 2, c.top + (row + 1) * h - 2);
            check(name, end > c.left + (c.right - c.left) / 2 && end < c.right - 4,
                  "price of line " + std::to_string(row) + " inside, ending at " + std::to_string(end - c.left) +
                      " of " + std::to_string(c.right - c.left));
        }
    };
    const std::string error = screens::Walk(sample, [&](const std::string& name, HWND window, const ptest::Image& shot) {
        names.push_back(name);
        if (name == "purchase") {
            // Two lines; every price inside the list.
            HWND list = ptest::FindChild(window, kPurchaseListId);
            check(name, list != nullptr, "no list");
            if (list == nullptr) return;
            check(name, SendMessage(list, LB_GETCOUNT, 0, 0) == 2, "two order lines");
            pricesInside(name, shot, list, 2);
        } else if (name == "products") {
            // Each line's price whole inside the list (the template's "System"
            // font gives the system font's dialog units).
            HWND list = ptest::FindChild(window, kProductsListId);
            check(name, list != nullptr, "no list");
            if (list == nullptr) return;
            const int32_t lines = int32_t(SendMessage(list, LB_GETCOUNT, 0, 0));
            check(name, lines == 2, "two lines");
            const RECT c = ScreenRectOfClient(list);
            // The price column: its tab stop (195 dialog units) and 13 characters of the list's font.
            RECT stop{0, 0, 195, 0};
            MapDialogRect(window, &stop);
            HDC dc = GetDC(list);
            const HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            if (old != nullptr) SelectObject(dc, old);
            ReleaseDC(list, dc);
            check(name, stop.right + 13 * tm.tmAveCharWidth <= c.right - c.left,
                  "the price column fits: " + std::to_string(stop.right) + " + 13 x " + std::to_string(tm.tmAveCharWidth) +
                      " in " + std::to_string(c.right - c.left));
            pricesInside(name, shot, list, lines);
        } else if (name == "quantity") {
            // The instruction line is whole: no neighbour's rectangle covers
            // it, and its text starts at its top.
            HWND product = ptest::FindChild(window, kQuantityProductId);
            HWND line = ptest::FindByText("Please specify the number of copies you require:", window);
            check(name, product != nullptr && line != nullptr, "the statics");
            if (product == nullptr || line == nullptr) return;
            const RECT p = ptest::WindowScreenRect(product), l = ptest::WindowScreenRect(line);
            RECT both;
            check(name, !IntersectRect(&both, &p, &l), "the product name leaves room for the instruction");
            const int32_t ink = FirstInkRow(shot, l);
            check(name, ink >= l.top && ink <= l.top + (l.bottom - l.top) / 3, "the instruction's text from its top");
        } else if (name == "progress") {
            // The store's progress window part of the way: the bar filled to
            // the count, the prompt naming the product, the elapsed line
            // whole, and the card behind it painted.
            const zStoreProgress* progress = StoreProgress();
            auto* view = progress != nullptr ? dynamic_cast<zProgressWin*>(progress->View()) : nullptr;
            check(name, view != nullptr && view->HWindow == window && ptest::IsVisible(window), "the progress window");
            if (view == nullptr || view->HWindow != window) return;
            const RECT client = ScreenRectOfClient(window);
            RECT bar = view->BarRect();
            OffsetRect(&bar, client.left, client.top);
            const int32_t y = (bar.top + bar.bottom) / 2;
            int32_t done = 0, rest = 0;
            for (int32_t x = bar.left + 1; x < bar.right - 1; ++x) {
                const uint32_t p = shot.At(x, y);
                if (p == 0x808080) ++done;
                else if (p == 0xC0C0C0) ++rest;
            }
            const int32_t inner = bar.right - bar.left - 2;
            const int32_t want = int32_t(int64_t(progress->Current()) * (bar.right - bar.left) / progress->Max()) - 1;
            check(name, shot.At(bar.left, y) == 0 && shot.At(bar.right - 1, y) == 0, "the bar's frame");
            check(name, done + rest == inner && done > 0 && rest > 0 && std::abs(done - want) <= 1,
                  "the bar: " + std::to_string(done) + " done of " + std::to_string(inner) + ", " + std::to_string(want) +
                      " wanted");
            HWND prompt = ptest::FindChild(window, kProgPromptId);
            check(name, prompt != nullptr && ptest::WindowText(prompt).rfind("Retrieving: ", 0) == 0, "the prompt");
            if (prompt != nullptr) check(name, FirstInkRow(shot, ptest::WindowScreenRect(prompt)) >= 0, "the prompt shown");
            HWND elapsed = ptest::FindChild(window, kProgElapsedId);
            check(name, elapsed != nullptr, "the elapsed line");
            if (elapsed != nullptr) {
                const std::string text = ptest::WindowText(elapsed);
                check(name, text.size() > 6 && text.compare(text.size() - 3, 3, "far") == 0, "elapsed: " + text);
                const RECT r = ptest::WindowScreenRect(elapsed);
                HDC dc = GetDC(elapsed);
                const HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(elapsed, WM_GETFONT, 0, 0)));
                const int32_t width = LOWORD(GetTextExtent(dc, text.c_str(), int16_t(text.size())));
                if (old != nullptr) SelectObject(dc, old);
                ReleaseDC(elapsed, dc);
                check(name, width <= r.right - r.left, "the elapsed line fits its static");
                check(name, FirstInkRow(shot, r) >= 0, "the elapsed line shown");
            }
            // The product card under the window was repainted when the
            // Products dialog went: its title shows.
            ptest::Query q;
            q.id = kCardTitleId;
            q.visibleOnly = true;
            bool title = false;
            for (HWND t : ptest::FindWindows(q))
                if (ptest::WindowText(t) == "Starfall Odyssey") title = FirstInkRow(shot, ptest::WindowScreenRect(t)) >= 0;
            check(name, title, "the card's title behind the window");
        } else if (name == "minimised") {
            // The frame's icon and title at the bottom of the desktop; nothing
            // of the frame's menu bar or cards anywhere.
            check(name, IsIconic(window) != 0, "iconic");
            const RECT r = ptest::WindowScreenRect(window);
            check(name, r.bottom - r.top < 60 && r.top > shot.height / 2, "an icon at the bottom");
            const uint32_t desk = shot.At(shot.width - 1, 0);
            int32_t outside = 0, inside = 0;
            for (int32_t y = 0; y < shot.height; ++y)
                for (int32_t x = 0; x < shot.width; ++x) {
                    if (shot.At(x, y) == desk) continue;
                    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ++inside;
                    else ++outside;
                }
            check(name, outside == 0, std::to_string(outside) + " pixels beside the icon");
            check(name, inside > 100, "the icon's picture and title");
            // No part of the icon answers for the frame's children.
            POINT centre{int16_t((r.left + r.right) / 2), int16_t(r.top + 18)};
            check(name, WindowFromPoint(centre) == window, "the icon is one window");
        } else if (name == "finder") {
            // The drop-down lists: no scroll bar beside the button, the field
            // as wide as the control.
            for (int16_t id : {kFinderCategoryId, kFinderPublisherId}) {
                HWND combo = ptest::FindChild(window, id);
                check(name, combo != nullptr, "combo " + std::to_string(id));
                if (combo == nullptr) continue;
                check(name, (DWORD(GetWindowLong(combo, GWL_STYLE)) & WS_VSCROLL) == 0, "no scroll style");
                RECT client;
                GetClientRect(combo, &client);
                const RECT w = ptest::WindowScreenRect(combo);
                check(name, client.right == w.right - w.left, "the field fills the control");
                // The font the finder gives them ("helv" 15, normal), alive.
                HDC dc = GetDC(combo);
                const HFONT old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(combo, WM_GETFONT, 0, 0)));
                TEXTMETRIC tm{};
                GetTextMetrics(dc, &tm);
                if (old != nullptr) SelectObject(dc, old);
                ReleaseDC(combo, dc);
                check(name, old != nullptr && tm.tmHeight == 15 && tm.tmWeight == 400, "its font");
                // The edit part's whole border: its top row and left column are
                // one dark line (a neighbouring static's fill erased them).
                const int32_t field = (w.right - w.left) - (w.bottom - w.top);
                int32_t gaps = 0;
                for (int32_t x = w.left; x < w.left + field; ++x)
                    if ((shot.At(x, w.top) & 0xFFFFFF) > 0x404040) ++gaps;
                for (int32_t y = w.top; y < w.bottom; ++y)
                    if ((shot.At(w.left, y) & 0xFFFFFF) > 0x404040) ++gaps;
                check(name, gaps == 0, "the field's border, " + std::to_string(gaps) + " pixels missing");
            }
        }
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(names, (std::vector<std::string>{"top-card", "category-card", "product-card", "licence", "quantity",
                                               "purchase", "directory", "products", "progress", "retrieved", "finder", "recent",
                                               "minimised"}));
    for (const auto& [screen, what] : failures) ADD_FAILURE() << screen << ": " << what;
}

}  // namespace
