// Screenshots compared with reference pictures kept in the tree as PNG files
// (tests/pictures/<name>.png). On a mismatch the actual picture and a
// difference picture (changed pixels red on a faded copy of the reference)
// are written next to the test, as <name>.actual.png and <name>.diff.png,
// and named in the failure. With ARBOLET_UPDATE_PICTURES=1 the reference is
// written instead (scripts/update-pictures.sh).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"

namespace testsupport {

::testing::AssertionResult MatchesReferencePicture(const ptest::Image& actual, const std::string& name);

// Pixels of one colour inside a rectangle of the picture (clipped to it).
int CountColour(const ptest::Image& image, const RECT& area, uint32_t colour);

}  // namespace testsupport
