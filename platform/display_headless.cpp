// The headless backend: the framebuffer stays in memory.
#include <time.h>

#include "platform/display.h"

namespace display {
namespace {

class Headless : public Backend {
public:
    const char* Name() const override { return "headless"; }
    void Present(const gdi_detail::Surface&, const gdi_detail::Box&) override {}
    void Pump(int32_t waitMs) override {
        if (waitMs <= 0) return;
        // Splits milliseconds into seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns. A
        // signal ends the sleep early, so a terminate request need not wait out the time.
        timespec ts{waitMs / 1000, long(waitMs % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
};

}  // namespace

std::unique_ptr<Backend> MakeHeadless() { return std::make_unique<Headless>(); }

}  // namespace display
