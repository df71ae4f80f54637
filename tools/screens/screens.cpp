// screens SAMPLE_DIR OUT_DIR: runs the walk of the main road headless on a
// copy of the sample catalogue and writes each screen as OUT_DIR/<name>.png
// (top-card, category-card, product-card, licence, quantity, purchase,
// directory, products, progress, retrieved, finder, recent, minimised).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/screens/walk.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screens SAMPLE_DIR OUT_DIR\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    const std::string out = std::filesystem::absolute(argv[2]).string();
    setenv("ARBOLET_DISPLAY", "headless", 1);
    bool written = true;
    const std::string error =
        screens::Walk(argv[1], [&](const std::string& name, HWND, const ptest::Image& screen) {
            const std::string path = out + "/" + name + ".png";
            if (ptest::SavePng(screen, path)) {
                std::printf("%s\n", path.c_str());
            } else {
                std::fprintf(stderr, "screens: cannot write %s\n", path.c_str());
                written = false;
            }
        });
    if (!error.empty()) std::fprintf(stderr, "screens: %s\n", error.c_str());
    return error.empty() && written ? 0 : 1;
}
