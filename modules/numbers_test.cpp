/*
 * Checks the number conversions at the values where their results change: halves, the ends of the
 * integer and float ranges, and zero divisors. Failures are run-time stops, so those cases run
 * inside RunErrorOf, which yields the error number to compare.
 */
#include "modules/numbers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "modules/test_machine.h"

namespace prog {
namespace {

using testing::RunErrorOf;
using testing::TestMachine;

TEST(Round, NearestWithHalvesToEven) {
  struct Case {
    long double value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {-0.5L, 0},
      {-1.5L, -2},
      {-2.5L, -2},
      {3.6000000000001364L, 4},
      {1.500000000000341L, 2},
      {0.4999999999L, 0},
      {-0.4L, 0},
      {2147483647.4L, 2147483647},
      {-2147483648.5L, -2147483648},
  };
  // Whatever rounding mode the host thread was left in, the machine rounds as the coprocessor
  // does, and puts the host's mode back at its end.
  for (const int hostMode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(hostMode), 0);
    {
      // The machine lives in this inner scope so that its end comes before the check of the host's
      // mode.
      TestMachine tm;
      for (const Case& c : cases) {
        EXPECT_EQ(Round(c.value), c.expected) << c.value << " with host mode " << hostMode;
      }
    }
    EXPECT_EQ(std::fegetround(), hostMode);
  }
  // The loop leaves the thread rounding toward zero, which would carry over into later tests.
  std::fesetround(FE_TONEAREST);
}

TEST(Round, OutsideThirtyTwoBitsIsAnInvalidOperation) {
  TestMachine tm;
  // The first value is a tie whose even neighbour, 2147483648, is one past the largest 32-bit
  // integer.
  for (long double v :
       {2147483647.5L, -2147483649.0L, 1e30L, std::numeric_limits<long double>::quiet_NaN()}) {
    EXPECT_EQ(RunErrorOf([&] { Round(v); }), 207) << v;
  }
}

// Low16 keeps the low sixteen bits: checked when this file compiles.
static_assert(Low16(302) == 302);
// 32768 is 8000h, whose top bit is the sign in sixteen bits.
static_assert(Low16(32768) == -32768);
static_assert(Low16(-32769) == 32767);
static_assert(Low16(65536 + 7) == 7);
static_assert(Low16(-1) == -1);

TEST(ToSingle, RoundsToNearestAndOverflowsPastTheFloatRange) {
  TestMachine tm;
  EXPECT_EQ(ToSingle(16.5L), 16.5f);
  EXPECT_EQ(ToSingle(0.1L), 0.1f);
  EXPECT_EQ(ToSingle(1.7e38L), 1.7e38f);
  // The largest finite float is about 3.4e38, so this becomes an infinity.
  EXPECT_EQ(RunErrorOf([] { ToSingle(3.5e38L); }), 205);
  EXPECT_EQ(RunErrorOf([] { ToSingle(-1e39L); }), 205);
}

TEST(Divide, AZeroDivisorIsRunTimeError200) {
  TestMachine tm;
  EXPECT_EQ(RunErrorOf([] { Divide(2.0L, 0.0L); }), 200);
  // Negative zero compares equal to zero, and the divisor is tested before the division could give
  // not a number.
  EXPECT_EQ(RunErrorOf([] { Divide(0.0L, -0.0L); }), 200);
}

}  // namespace
}  // namespace prog
