// The message queue: posted messages and raw input in one list, sends,
// peek, get and dispatch.
#pragma once

#include "platform/user_internal.h"

namespace user_detail {

struct QueueEntry {
    enum Type { Posted, Mouse, Key, Char } type = Posted;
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
};
QueueState& Queue();

void PushInput(QueueEntry e);
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi);

}  // namespace user_detail
