// Runs a body under a framework handler: the code it raised (0 for none) and
// the first message of the error context it raised in.
#pragma once

#include <cstdint>
#include <string>

#include "core/except.h"

namespace testsupport {

struct Raised {
    int16_t code = 0;
    std::string message;
};

template <class Body>
Raised Catch(Body body) {
    zErrorContext context("T");
    Raised r;
    r.code = zTry(body, [&](int16_t) { r.message = context.FirstMessageText(); });
    return r;
}

}  // namespace testsupport
