/*
 * Checks clock readings on a test machine started at a chosen time of day, and the decimal text of
 * rounded numbers. Each clock test builds its machine before calling Clock. One test sets the
 * global runObserver and clears it again, since the observer is a local.
 */
#include "modules/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/run_observer.h"
#include "modules/test_machine.h"

namespace prog {
namespace {

using testing::RunErrorOf;
using testing::TestMachine;

pc::MachineConfig StartingAt(std::int64_t hundredths) {
  pc::MachineConfig config;
  config.startTimeOfDay = hundredths;
  return config;
}

TEST(Clock, SecondsSinceMidnightAsASingle) {
  struct Case {
    std::int64_t timeOfDay;  // hundredths
    Single expected;
  };
  // The last case is 366,150 hundredths, or 1:01:01.50: 3600 + 60 + 1.5 = 3661.5.
  const Case cases[] = {
      {0, 0.0f},
      {12 * 360000, 43200.0f},
      {12 * 360000 + 1, static_cast<Single>(43200.01L)},
      // Near the end of the day a Single keeps 1/128 s: 86399.99 is the nearest Single to it.
      {8639999, static_cast<Single>(86399.99L)},
      {3600 * 100 + 61 * 100 + 50, static_cast<Single>(3661.5L)},
  };
  for (const Case& c : cases) {
    TestMachine tm(StartingAt(c.timeOfDay));
    EXPECT_EQ(Clock(), c.expected) << c.timeOfDay;
  }
}

TEST(Clock, FallsBackToZeroAtMidnight) {
  TestMachine tm(StartingAt(8639999));
  const Single before = Clock();
  // The start is 10 ms before midnight, so 20 ms passes it.
  pc::Delay(20);
  const Single after = Clock();
  EXPECT_LT(after, 1.0f);
  EXPECT_LT(after - before, 0.0f);
}

struct ReplacingClock : RunObserver {
  void clock(float& reading) override {
    seen.push_back(reading);
    // Written through the reference, so Clock returns 7 although the machine's time gave 1.
    reading = 7.0f;
  }
  std::vector<float> seen;
};

TEST(Clock, EveryReadingPassesTheObserver) {
  TestMachine tm(StartingAt(100));
  ReplacingClock observer;
  runObserver = &observer;
  const Single reading = Clock();
  runObserver = nullptr;
  EXPECT_EQ(reading, 7.0f);
  EXPECT_EQ(observer.seen, std::vector<float>{1.0f});
}

TEST(NumberToText, NearestWholeNumberInSixteenBits) {
  struct Case {
    Single value;
    std::string text;
  };
  // Rounding comes before the cut to 16 signed bits: 32,768 wraps to -32,768 and 65,536 to 0.
  const Case cases[] = {
      {35.2f, "35"}, {-0.4f, "0"},     {40000, "-25536"}, {2.5f, "2"},       {3.5f, "4"},
      {0, "0"},      {-7.5f, "-8"},    {32767, "32767"},  {32768, "-32768"}, {-32768, "-32768"},
      {65536, "0"},  {70.0863f, "70"}, {5, "5"},          {100, "100"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(NumberToText(c.value).view()), c.text) << c.value;
}

TEST(NumberToText, AValueOutsideThirtyTwoBitsIsAnInvalidOperation) {
  TestMachine tm;
  // 3e9 is above 2,147,483,647, so the rounding fails before the low 16 bits are taken.
  EXPECT_EQ(RunErrorOf([] { NumberToText(3e9f); }), 207);
}

}  // namespace
}  // namespace prog
