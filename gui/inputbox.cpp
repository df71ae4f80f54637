/*
 * Puts up a modal text prompt and builds the number prompts on it. InputBox edits a local copy and
 * hands it back only on OK. The number forms share one loop that asks again until the text is
 * valid and in range; the narrow ones run it on a 32-bit copy, so a cancel leaves the caller's
 * value as it was.
 */
#include "gui/inputbox.h"

#include <cstring>
#include <limits>

#include "gui/muiwin.h"
#include "platform/owl_app.h"
#include "platform/owl_inputdlg.h"

namespace {

constexpr int16_t kNotANumberId = 3413;

bool AskInRange(const zStr& prompt, int32_t& value, int16_t numType, int32_t lowest, int32_t highest) {
    zStr text;
    // The box opens on the current value; after a refusal it shows the rejected text again, ready
    // to correct.
    text = value;
    for (;;) {
        if (!InputBox(prompt, text)) return false;
        if (TValidNum(text, numType)) {
            const int32_t number = text.ToLong();
            if (number >= lowest && number <= highest) {
                value = number;
                return true;
            }
        }
        Alert(zStr(zStrId(kNotANumberId)), 0);
    }
}

}  // namespace

bool InputBox(const zStr& prompt, zStr& text) {
    zArrowCursor arrow;
    zModalDisable disable;
    char buffer[kInputBoxMax + 1];
    const char* initial = text.CStr() != nullptr ? text.CStr() : "";
    // Cut at 254 characters, so the terminator still fits the 255-byte buffer.
    const size_t n = strnlen(initial, kInputBoxMax);
    std::memcpy(buffer, initial, n);
    buffer[n] = '\0';

    TApplication* app = GetApplicationObject();
    TInputDialog dialog(app != nullptr ? app->MainWindow : nullptr, "", prompt.CStr() != nullptr ? prompt.CStr() : "",
                        buffer, int16_t(sizeof buffer));
    const int16_t code = app != nullptr ? app->ExecDialog(&dialog) : dialog.Execute();
    if (code != IDOK) return false;
    buffer[kInputBoxMax] = '\0';
    text = buffer;
    return true;
}

bool AskNumber(const zStr& prompt, int32_t& value, int16_t numType) {
    return AskInRange(prompt, value, numType, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max());
}

bool AskNumber(const zStr& prompt, int16_t& value, int16_t numType) {
    int32_t wide = value;
    // The range is checked before narrowing: 40000 is asked for again, not wrapped to -25536.
    if (!AskInRange(prompt, wide, numType, INT16_MIN, INT16_MAX)) return false;
    value = int16_t(wide);
    return true;
}

bool AskNumber(const zStr& prompt, int8_t& value, int16_t numType) {
    int32_t wide = value;
    if (!AskInRange(prompt, wide, numType, INT8_MIN, INT8_MAX)) return false;
    value = int8_t(wide);
    return true;
}
