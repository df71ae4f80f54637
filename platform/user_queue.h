// The message queue: posted messages and raw input in one list, sends,
// peek, get and dispatch.
#pragma once

#include "platform/user_internal.h"

namespace user_detail {

// Posted messages and raw input share one list; input is turned into its
// message (Converted) only when a peek may return it.
struct QueueEntry {
    enum Type { Posted, Mouse, Key, Char, Converted } type = Posted;
    uint64_t seq = 0;
    MSG msg;
    int button = 0;
    bool down = false;
    int32_t x = 0, y = 0;
    int vk = 0;
    uint8_t ch = 0;
};

struct QueueState {
    std::deque<QueueEntry> queue;
    uint64_t nextSeq = 1;
    MSG current;  // the message last returned by the queue
    bool lastPollEmpty = false;
    std::vector<std::string> dropped;  // host paths dropped since the last poll
    // PostQuitMessage: delivered as WM_QUIT once no posted message waits.
    bool quit = false;
    WPARAM quitCode = 0;
};
QueueState& Queue();

void PushInput(QueueEntry e);
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi);
bool IsInput(const QueueEntry& e);

}  // namespace user_detail
