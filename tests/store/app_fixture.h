// What the application's tests share: a small catalogue, every alert with its
// countdown, and modal loops answered with one button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/muiwin.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace apptest {

const char* const kCatalogue =
    "cd-drive D\n"
    "splash \"Welcome\"\n"
    "top\n  title \"Tiny\"\n  text \"Top text\"\n  children cat\n"
    "category cat\n  title \"Only\"\n  icon ring 00ff00\n  children one\n"
    "product one\n  title \"One Product\"\n  publisher \"Someone\"\n  folder \\ONE\n"
    "  summary \"1.00\"\n  price 1 \"single\" \"1.00\"\n  license \"L\"\n  pitch \"P\"\n";

inline std::vector<std::string> gAlerts;
inline std::vector<int16_t> gAlertSeconds;
inline bool RecordAlert(const char* message, int16_t seconds) {
    gAlerts.push_back(message);
    gAlertSeconds.push_back(seconds);
    return true;
}

// Answers every modal loop with the answer (the default button, id 1) and
// keeps the texts of the messages it answered.
class ModalAnswers {
public:
    void Install() {
        ptest::OnModalIdle([this](HWND modal) {
            HWND text = ptest::FindChild(modal, kMessageStaticId);
            texts.push_back(ptest::WindowText(text != nullptr ? text : modal));
            PostMessage(modal, WM_COMMAND, WPARAM(answer), 0);
            Install();  // for the next loop
            return true;
        });
    }
    std::vector<std::string> texts;
    int16_t answer = IDOK;
};

}  // namespace apptest
