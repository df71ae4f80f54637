// Collects what is written to the diagnostic stream while it lives.
#pragma once

#include <string>

#include "core/diag.h"

namespace diagcapture {

inline std::string& Text() {
    static std::string text;
    return text;
}

class Capture {
public:
    Capture() {
        Text().clear();
        DiagSetScreenSink([](const char* text, int16_t n) { Text().append(text, size_t(n)); });
        DiagSetToScreen(*DiagStream(), true);
    }
    ~Capture() {
        DiagFlush(*DiagStream());
        DiagSetToScreen(*DiagStream(), false);
        DiagSetScreenSink(nullptr);
    }
    std::string Get() {
        DiagFlush(*DiagStream());
        return Text();
    }
};

}  // namespace diagcapture
