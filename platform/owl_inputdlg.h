// TInputDialog: a prompt, a one-line edit and OK and Cancel; OK copies the
// text into the caller's buffer.
#pragma once

#include "platform/owl_dialog.h"

constexpr int16_t ID_PROMPT = 4091;
constexpr int16_t ID_INPUT = 4090;

class TInputDialog : public TDialog {
public:
    // The buffer (bufferSize bytes, NUL-terminated) gives the first text.
    TInputDialog(TWindowsObject* parent, const char* title, const char* prompt, char* buffer, int16_t bufferSize);

    char* Buffer;
    int16_t BufferSize;

    void SetupWindow() override;
    void Ok(TMessage& msg) override;

private:
    DialogTemplate template_;
};
