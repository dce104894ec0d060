/*
 * Drives UpdateHarpoon and UpdateBonus one frame at a time and checks the global state they leave
 * behind. A table row sets that state, scripts the keys, the mouse and the clock readings through
 * `log`, makes one call and compares positions, flags, recorded sounds and the readings used up.
 * Random events are made exact by putting the generator into the state just before the wanted
 * draw, which Before() works out by undoing Next(). The state outlives a row, so each row begins
 * with Reset() and then sets stepSize again.
 */
#include "game/harpoon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state.h"
#include "game/test_logic.h"
#include "modules/test_machine.h"

namespace prog {
namespace {

using Sounds = std::vector<std::string>;
using testing::RunErrorOf;

// The generator: s := s x 134775813 + 1 (mod 2^32), each draw s / 2^32.
std::uint32_t Next(std::uint32_t s) {
  // Unsigned overflow wraps, which gives the reduction modulo 2^32 for free.
  return s * 134775813u + 1u;
}
long double Draw(std::uint32_t s) {
  return static_cast<long double>(s) / 4294967296.0L;
}
// The state whose next draw leaves the generator at `s`.
std::uint32_t Before(std::uint32_t s) {
  // An odd number is its own inverse modulo 8, so the start value has 3 correct bits. A pass
  // doubles them: 6, 12, 24, then 48, more than the 32 needed.
  std::uint32_t inverse = 134775813u;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
  return (s - 1u) * inverse;
}

// With stepSize 0.1 the harpoon rises 5 rows a frame and a bonus item stays for about 20 seconds.
struct Harpoon : testing::GameLogic {
  Harpoon() { stepSize = 0.1L; }
};

TEST_F(Harpoon, ThePickupBandIncludesItsEnds) {
  struct Case {
    std::int16_t harpoonX, harpoonY;
    bool picked;
  };
  // The bonus item at column 100: harpoonX 95 to 115, harpoonY 100 to 130.
  const Case cases[] = {
      {95, 100, true},   {115, 130, true},   {105, 115, true},  {94, 115, false},
      {116, 115, false}, {105, 99, false},   {105, 131, false}, {95, 130, true},
      {115, 100, true},  {105, -100, false},  // parked by a hit in this frame's ball pass
  };
  for (const Case& c : cases) {
    Reset();
    stepSize = 0.1L;
    bonusActive = true;
    bonusX = 100;
    harpoonActive = true;
    harpoonX = c.harpoonX;
    harpoonY = c.harpoonY;
    // With Space up, the harpoon parked in the last row is not fired again from row 160 by the
    // key.
    log.inputs[Input::Space] = false;
    UpdateHarpoon();
    EXPECT_EQ(shieldActive, c.picked) << c.harpoonX << "," << c.harpoonY;
    EXPECT_EQ(bonusActive, !c.picked) << c.harpoonX << "," << c.harpoonY;
    // Rows above 25 are still in flight, so 130 must become 125 whether or not the item was picked
    // up. The parked case is left out because its flight ends in this call.
    if (c.harpoonY > 25) {
      EXPECT_EQ(harpoonY, c.harpoonY - 5) << "the harpoon flies on";
      EXPECT_TRUE(harpoonActive);
    }
  }
}

TEST_F(Harpoon, TheFlightAndItsEnd) {
  struct Case {
    const char* what;
    long double stepSize;
    std::int16_t y;
    bool active;
    std::int16_t yAfter;
    bool activeAfter;
  };
  // Halves round to the even neighbour, hence 12.5 to 12 but 37.5 to 38. The end of the flight is
  // tested before the rise, so row 26 moves to 21 and would end only in the next frame. In the
  // last row 160 - 35000 = -34840, whose low 16 bits read as 30696.
  const Case cases[] = {
      {"rises by stepSize x 50", 0.1L, 160, true, 155, true},
      {"a rise of 0.495 rounds to 0", 0.0099L, 160, true, 160, true},
      {"0.01 is stored a little above 0.01: a rise of 1", 0.01L, 160, true, 159, true},
      {"a rise of 12.5 rounds to 12", 0.25L, 160, true, 148, true},
      {"a rise of 37.5 rounds to 38", 0.75L, 160, true, 122, true},
      {"row 26 still rises, past the top", 0.1L, 26, true, 21, true},
      {"row 25 ends the flight", 0.1L, 25, true, -100, false},
      {"row -100 (a hit) ends it", 0.1L, -100, true, -100, false},
      {"parked: nothing", 0.1L, -100, false, -100, false},
      {"a rise past 16 bits keeps the low 16", 700, 160, true, Low16(160 - 35000), true},
  };
  for (const Case& c : cases) {
    Reset();
    stepSize = c.stepSize;
    harpoonActive = c.active;
    harpoonY = c.y;
    harpoonX = 50;
    log.inputs[Input::Space] = false;
    UpdateHarpoon();
    EXPECT_EQ(harpoonY, c.yAfter) << c.what;
    EXPECT_EQ(harpoonActive, c.activeAfter) << c.what;
    EXPECT_TRUE(sounds().empty()) << c.what;
  }
}

// The rise would be 1e9 x 50 = 5e10, too large for Round's 32-bit result, so the error comes
// before harpoonY is stored.
TEST_F(Harpoon, ARiseOutsideThirtyTwoBitsIsARunTimeError) {
  stepSize = 1e9L;
  harpoonActive = true;
  harpoonY = 160;
  EXPECT_EQ(RunErrorOf([] { UpdateHarpoon(); }), 207);
}

// `reads` pins the order of evaluation as well as the result: Space is asked first, a held Space
// skips the mouse, and harpoonActive is tested last, so the mouse is asked even while a harpoon
// flies.
TEST_F(Harpoon, FiringAndTheMousePolledOnlyWithoutSpace) {
  struct Case {
    const char* what;
    bool space, mouse, active;
    bool fires;
    std::vector<Input> reads;
  };
  const Case cases[] = {
      {"Space", true, false, false, true, {Input::Space}},
      {"the mouse", false, true, false, true, {Input::Space, Input::Mouse}},
      {"neither", false, false, false, false, {Input::Space, Input::Mouse}},
      {"Space, but a harpoon flies", true, false, true, false, {Input::Space}},
      {"the mouse, but a harpoon flies", false, true, true, false, {Input::Space, Input::Mouse}},
  };
  for (const Case& c : cases) {
    Reset();
    stepSize = 0.1L;
    playerX = 123;
    harpoonActive = c.active;
    // Row 90 is clear of the top, so a flying harpoon is still active when the firing test is
    // reached.
    harpoonY = c.active ? 90 : -100;
    harpoonX = 7;
    log.inputs[Input::Space] = c.space;
    log.inputs[Input::Mouse] = c.mouse;
    UpdateHarpoon();
    EXPECT_EQ(log.reads, c.reads) << c.what;
    EXPECT_EQ(sounds(), c.fires ? Sounds{"FireSound"} : Sounds{}) << c.what;
    if (c.fires) {
      EXPECT_TRUE(harpoonActive) << c.what;
      EXPECT_EQ(harpoonY, 160) << c.what;
      // 123 + 20: the harpoon starts 20 columns right of playerX.
      EXPECT_EQ(harpoonX, 143) << c.what;
    } else {
      EXPECT_EQ(harpoonX, 7) << c.what;
    }
  }
}

// Row 24 ends the flight early in the call, which clears harpoonActive before the firing test. One
// call therefore both parks the old harpoon and launches the next one; with the steps swapped, a
// frame would be lost.
TEST_F(Harpoon, HoldingSpaceFiresAgainInTheFrameTheHarpoonIsParked) {
  harpoonActive = true;
  harpoonY = 24;
  playerX = 10;
  log.inputs[Input::Space] = true;
  UpdateHarpoon();
  EXPECT_TRUE(harpoonActive);
  EXPECT_EQ(harpoonY, 160);
  EXPECT_EQ(sounds(), Sounds{"FireSound"});
}

TEST_F(Harpoon, AHarpoonThatCannotRiseBlocksFiringUntilABallHitsIt) {
  stepSize = 0.0099L;  // stepSize x 50 below 0.5: no rise
  log.inputs[Input::Space] = true;
  // The first frame fires. In the other four the rise of 0.495 rounds to 0, so harpoonActive stays
  // set and blocks the held key.
  for (int frame = 0; frame < 5; ++frame) UpdateHarpoon();
  EXPECT_EQ(harpoonY, 160);
  EXPECT_EQ(sounds(), Sounds{"FireSound"});
  harpoonY = -100;  // a hit
  UpdateHarpoon();
  EXPECT_EQ(harpoonY, 160);
  EXPECT_EQ(sounds().size(), 2u);
}

// The draw stands first in UpdateBonus's condition, so it is taken even when an item or the shield
// rules out a new one. The second draw, for the column, is taken only on an appearance. The limit
// lies between two neighbouring states, as 0.01 x 2^32 = 42949672.96.
TEST_F(Harpoon, TheBonusItemsAppearanceTakesTwoDrawsAndOneWhenItCannotAppear) {
  struct Case {
    const char* what;
    std::uint32_t firstDraw;  // the generator's state after the first draw
    bool bonus, shield;
    bool appears;
    std::int16_t column;  // 20 + 300 x the second draw, rounded; 77 is the column before
  };
  // After 1000 the second draw is 1631826825 / 2^32 = 0.37994, after 42949672 it is
  // 428960969 / 2^32 = 0.09988.
  const Case cases[] = {
      {"below 0.01", 1000, false, false, true, 134},
      {"just below 0.01", 42949672, false, false, true, 50},
      {"0.01: no", 42949673, false, false, false, 77},
      {"below 0.01 with the shield up", 1000, false, true, false, 77},
      {"below 0.01 with an item shown", 1000, true, false, false, 77},
  };
  for (const Case& c : cases) {
    Reset();
    stepSize = 0.1L;
    bonusActive = c.bonus;
    shieldActive = c.shield;
    bonusX = 77;
    // One second before the first reading, so an item already shown is far from its time-out.
    bonusClock = 500;
    log.clocks = {501, 502, 503};
    tm.machine.setRandomState(Before(c.firstDraw));
    UpdateBonus();
    const std::uint32_t second = Next(c.firstDraw);
    // The final generator state counts the draws: one step further on means that the column was
    // drawn too.
    EXPECT_EQ(tm.machine.randomState(), c.appears ? second : c.firstDraw) << c.what;
    EXPECT_EQ(bonusActive, c.bonus || c.appears) << c.what;
    EXPECT_EQ(bonusX, c.column) << c.what;
    if (c.appears) {
      EXPECT_EQ(bonusClock, 501) << c.what;
      EXPECT_EQ(sounds(), Sounds{"Beep"}) << c.what;
      // Of three scripted readings one is left: the first stamped bonusClock, the second went to
      // the time-out test.
      EXPECT_EQ(log.clocks.size(), 1u) << c.what << ": two readings";
    } else {
      EXPECT_EQ(log.clocks.size(), 2u) << c.what << ": one reading, every frame";
    }
  }
}

TEST_F(Harpoon, TheBonusColumnRunsFrom20To320) {
  // Generator states whose draw is below 0.01 and whose next draw is near 0 or near 1.
  const auto find = [](auto second) {
    // The bound keeps the first draw below 0.01, so that the item appears at all.
    for (std::uint32_t first = 0; first < 42949672u; ++first) {
      if (second(Draw(Next(first)))) return first;
    }
    // A failed search would not pass unnoticed in the 320 case: from state 0 the second draw is 1
    // / 2^32, which gives column 20.
    return std::uint32_t{0};
  };
  struct Case {
    std::uint32_t first;
    std::int16_t column;
  };
  // Below 0.5 / 300 the scaled draw rounds down to 0. From 299.5 / 300 upwards the sum is at least
  // 319.5 and rounds to 320.
  const Case cases[] = {
      {find([](long double r) { return r < 0.5L / 300; }), 20},
      {find([](long double r) { return r >= 299.5L / 300; }), 320},
  };
  for (const Case& c : cases) {
    Reset();
    stepSize = 0.1L;
    tm.machine.setRandomState(Before(c.first));
    log.clocks = {0, 0};
    UpdateBonus();
    EXPECT_EQ(bonusX, c.column);
  }
}

TEST_F(Harpoon, TheBonusTimeOut) {
  struct Case {
    const char* what;
    long double stepSize;
    float bonusClock, clock;
    bool active;
    bool timesOut;
  };
  // stepSize 0.1 is stored as 0.10000000000002274: the item stays 2.0 / stepSize, a little
  // under 20 seconds.
  const Case cases[] = {
      {"19.99 s", 0.1L, 1000, 1019.99f, true, false},
      {"20 s", 0.1L, 1000, 1020, true, true},
      {"stepSize 0.05 allows about 40 s", 0.05L, 1000, 1039.99f, true, false},
      {"no item", 0.1L, 1000, 5000, false, false},
      {"midnight passed: the difference is negative", 0.1L, 86390, 30, true, false},
  };
  for (const Case& c : cases) {
    Reset();
    stepSize = c.stepSize;
    // This draw is just under 1. Without it the row with no item could gain one, which would beep
    // and ask for a second clock reading.
    tm.machine.setRandomState(Before(0xFFFFFFFFu));  // no new item
    bonusActive = c.active;
    bonusX = 40;
    bonusClock = c.bonusClock;
    log.clocks = {c.clock};
    UpdateBonus();
    EXPECT_EQ(bonusActive, c.active && !c.timesOut) << c.what;
    EXPECT_EQ(sounds(), c.timesOut ? Sounds{"Beep"} : Sounds{}) << c.what;
  }
}

// The allowance is divided out before bonusActive is looked at, so the error does not depend on an
// item being shown.
TEST_F(Harpoon, AStepSizeStoredAsZeroStopsTheTimeOutWithADivisionByZero) {
  stepSize = 1e-40L;  // below the Real range: stored as 0
  EXPECT_EQ(RunErrorOf([] { UpdateBonus(); }), 200);
}

}  // namespace
}  // namespace prog
