// State of the USER layer shared with platform/testing.
#pragma once

#include <array>
#include <vector>

#include "platform/testing.h"

namespace user_detail {

struct State {
    ptest::MessageBoxHandler boxHandler;
    std::vector<ptest::MessageBoxRecord> boxes;
    std::array<bool, 256> keys{};
    int beeps = 0;
};

State& GetState();

}  // namespace user_detail
