#include "platform/rounding_mode.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace pc {
namespace {

// 1/3 in double (SSE) and in long double (the x87), rounded by the mode in force: calls of their
// own, which the compiler cannot move past the mode's changes.
[[gnu::noinline]] double ThirdInDouble() {
  volatile double one = 1, three = 3;
  return one / three;
}
[[gnu::noinline]] long double ThirdInExtended() {
  volatile long double one = 1, three = 3;
  return one / three;
}

// Each mode, set either way, reads back the same either way, and both units round by it.
TEST(RoundingMode, AgreesWithTheCLibraryAndSetsBothUnits) {
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  const double upDouble = ThirdInDouble();
  const long double upExtended = ThirdInExtended();
  ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
  const double downDouble = ThirdInDouble();
  const long double downExtended = ThirdInExtended();
  ASSERT_NE(upDouble, downDouble);
  ASSERT_NE(upExtended, downExtended);
  for (int mode : modes) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(std::fesetround(mode), 0);
    EXPECT_EQ(HostRounding(), mode);
    const double byLibraryDouble = ThirdInDouble();
    const long double byLibraryExtended = ThirdInExtended();
    std::fesetround(mode == FE_UPWARD ? FE_DOWNWARD : FE_UPWARD);
    SetHostRounding(mode);
    EXPECT_EQ(std::fegetround(), mode);
    EXPECT_EQ(ThirdInDouble(), byLibraryDouble);
    EXPECT_EQ(ThirdInExtended(), byLibraryExtended);
  }
  std::fesetround(FE_TONEAREST);
}

}  // namespace
}  // namespace pc
