/*
 * Compares a drawn image with a stored PNG, pixel for pixel, and turns a mismatch into a test
 * failure that says where to look. In update mode the drawn image replaces the reference and
 * nothing is compared. Otherwise the reference is loaded and tested for exact equality, and the
 * slower difference picture is made only when that fails. Pictures for inspection go to the
 * current directory, never over the reference.
 */
#include "tests/support/reference_picture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace testsupport {

namespace {

// Without the variable the path starts at the current directory: "chess" gives
// "./tests/pictures/chess.png".
std::string ReferencePath(const std::string& name) {
    const char* source = std::getenv("ARBOLET_TEST_SOURCE");
    return std::string(source ? source : ".") + "/tests/pictures/" + name + ".png";
}

// Changed pixels red, the rest the reference faded to a third.
ptest::Image Difference(const ptest::Image& want, const ptest::Image& got, int64_t* changed) {
    ptest::Image d;
    // Takes the larger of each side: 100x50 against 80x60 gives 100x60. Pixels that only one
    // picture has count as changed.
    d.width = std::max(want.width, got.width);
    d.height = std::max(want.height, got.height);
    // Everything starts red, and only equal pixels are painted over below.
    d.pixels.assign(size_t(d.width) * size_t(d.height), 0xFF0000u);
    *changed = 0;
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x) {
            bool inWant = x < want.width && y < want.height, inGot = x < got.width && y < got.height;
            if (inWant && inGot && want.At(x, y) == got.At(x, y)) {
                uint32_t p = want.At(x, y);
                uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // 0xAA is 170, two thirds of 255, so a channel of 0 becomes 170 and 255 stays 255;
                // no faded pixel can look like the pure red.
                r = 0xAA + r / 3, g = 0xAA + g / 3, b = 0xAA + b / 3;
                d.pixels[size_t(y) * size_t(d.width) + size_t(x)] = (r << 16) | (g << 8) | b;
            } else {
                ++*changed;
            }
        }
    return d;
}

}  // namespace

::testing::AssertionResult MatchesReferencePicture(const ptest::Image& actual, const std::string& name) {
    const std::string path = ReferencePath(name);
    const char* update = std::getenv("ARBOLET_UPDATE_PICTURES");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!ptest::SavePng(actual, path)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    ptest::Image want;
    if (!ptest::LoadPng(path, &want)) {
        // Even without a reference the drawn picture is saved, so it can be looked at.
        ptest::SavePng(actual, name + ".actual.png");
        return ::testing::AssertionFailure() << "no reference picture " << path << "; the actual one is "
                                             << (std::filesystem::current_path() / (name + ".actual.png")).string()
                                             << " (scripts/update-pictures.sh makes the references)";
    }
    if (want.width == actual.width && want.height == actual.height && want.pixels == actual.pixels)
        return ::testing::AssertionSuccess();
    int64_t changed = 0;
    ptest::Image diff = Difference(want, actual, &changed);
    const std::string actualPath = (std::filesystem::current_path() / (name + ".actual.png")).string();
    const std::string diffPath = (std::filesystem::current_path() / (name + ".diff.png")).string();
    ptest::SavePng(actual, actualPath);
    ptest::SavePng(diff, diffPath);
    return ::testing::AssertionFailure() << name << ": " << changed << " pixels differ from " << path << " ("
                                         << want.width << "x" << want.height << " wanted, " << actual.width << "x"
                                         << actual.height << " drawn); actual: " << actualPath << "; difference: "
                                         << diffPath;
}

int CountColour(const ptest::Image& image, const RECT& area, uint32_t colour) {
    int n = 0;
    // Right and bottom are exclusive, as usual for a RECT. An area wholly outside the picture runs
    // no loop and gives 0.
    for (int32_t y = std::max<int32_t>(0, area.top); y < std::min<int32_t>(image.height, area.bottom); ++y)
        for (int32_t x = std::max<int32_t>(0, area.left); x < std::min<int32_t>(image.width, area.right); ++x)
            if (image.At(x, y) == colour) ++n;
    return n;
}

}  // namespace testsupport
