// Collects what is written to the diagnostic stream while it lives.
#pragma once

#include <string>

#include "core/diag.h"

namespace testsupport {

class DiagCapture {
public:
    DiagCapture() {
        // The buffer outlives each capture, so text from an earlier one is dropped here.
        Buffer().clear();
        DiagSetScreenSink([](const char* text, int16_t n) { Buffer().append(text, size_t(n)); });
        DiagSetToScreen(*DiagStream(), true);
    }
    ~DiagCapture() {
        // Flushed while the sink is still set, so pending text reaches the buffer.
        DiagFlush(*DiagStream());
        DiagSetToScreen(*DiagStream(), false);
        DiagSetScreenSink(nullptr);
    }
    DiagCapture(const DiagCapture&) = delete;
    DiagCapture& operator=(const DiagCapture&) = delete;

    std::string Text() const {
        DiagFlush(*DiagStream());
        return Buffer();
    }

private:
    // Static because the sink is a captureless function; two captures alive together would share
    // it.
    static std::string& Buffer() {
        static std::string text;
        return text;
    }
};

}  // namespace testsupport
