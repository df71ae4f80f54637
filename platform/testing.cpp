#include "platform/testing.h"

#include "platform/kernel.h"
#include "platform/user_internal.h"

namespace ptest {

void SetMessageBoxHandler(MessageBoxHandler handler) { user_detail::GetState().boxHandler = std::move(handler); }
const std::vector<MessageBoxRecord>& MessageBoxes() { return user_detail::GetState().boxes; }
void ClearMessageBoxes() { user_detail::GetState().boxes.clear(); }

void UseTestClock(DWORD start) { kernel_detail::SetTestClock(true, start); }
void SetClock(DWORD value) { kernel_detail::SetTestClock(true, value); }
void AdvanceClock(DWORD ms) { kernel_detail::AdvanceTestClock(ms); }
void UseRealClock() { kernel_detail::SetTestClock(false, 0); }

void SetKeyDown(int vk, bool down) {
    if (vk >= 0 && vk < 256) user_detail::GetState().keys[size_t(vk)] = down;
}
void ReleaseAllKeys() { user_detail::GetState().keys.fill(false); }

int BeepCount() { return user_detail::GetState().beeps; }
void ResetBeepCount() { user_detail::GetState().beeps = 0; }

}  // namespace ptest
