// The walk of the main road that tools/screens records and the screens test
// checks: the program run headless on a copy of a sample catalogue, driven
// as a user would from the top card through the order and the retrieval to
// the finder, the recently used list and the minimised frame; the progress
// window is taken during the retrieval, from inside a step of the copy.
#pragma once

#include <functional>
#include <string>

#include "platform/testing.h"
#include "platform/wintypes.h"

namespace screens {

// One screen: its name ("top-card", "quantity", ...), the window it is about
// (the modal window, or the main frame) and the whole screen as shown.
using Seen = std::function<void(const std::string& name, HWND window, const ptest::Image& screen)>;

// Runs the walk on a copy of sampleDir (its c/ and cd/ folders); "" when every
// screen was reached, else what went wrong.
std::string Walk(const std::string& sampleDir, const Seen& seen);

}  // namespace screens
