// Whole texts that a test needs equal (a trace and its replay file): when they are not, the
// failure names the first line where they part and shows both there.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

namespace tests {

::testing::AssertionResult SameLines(std::string_view actual, std::string_view expected);

}  // namespace tests
