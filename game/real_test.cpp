/*
 * Checks how a Real stores and reads back numbers: the bytes of known constants, exact widening,
 * rounding, both ends of the range with their run-time errors, and a chain of worked speed values.
 * Numbers go in through Stored, whose assignment narrows them, and come out either as raw bytes or
 * through the conversion that widens them. The two directions are thus checked apart as well as
 * together.
 */
#include "game/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "modules/test_machine.h"

namespace prog {
namespace {

using testing::RunErrorOf;
using testing::TestMachine;
using Bytes = std::array<std::uint8_t, 6>;

Real Stored(long double v) {
  Real r;
  r = v;
  return r;
}

// A value of the extended format from its significand (leading 1 in bit 63) and a power of two.
long double FromSignificand(std::uint64_t significand, int exponent) {
  // The integer already has its leading 1 at 2^63, so 63 is taken off the exponent: 1 << 63 with
  // exponent 0 gives 1.0.
  return std::ldexp(static_cast<long double>(significand), exponent - 63);
}

TEST(Real, TheGameConstantsAreStoredAsTheirNearestReal) {
  struct Case {
    long double value;
    Bytes bytes;
  };
  // For example 50 is 1.5625 x 2^5: the exponent byte is 129 + 5 = 86h, and the fraction 0.5625 is
  // binary 0.1001, which fills the top of byte 5's seven bits as 48h. For -40, 1.25 x 2^5, they
  // hold 20h, and the sign makes it A0h.
  const Case cases[] = {
      {0.1L, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}}, {0.05L, {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {8, {0x84, 0x00, 0x00, 0x00, 0x00, 0x00}},    {50, {0x86, 0x00, 0x00, 0x00, 0x00, 0x48}},
      {-40, {0x86, 0x00, 0x00, 0x00, 0x00, 0xA0}},  {200, {0x88, 0x00, 0x00, 0x00, 0x00, 0x48}},
      {2, {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},    {0, {0, 0, 0, 0, 0, 0}},
  };
  TestMachine tm;
  for (const Case& c : cases) EXPECT_EQ(Stored(c.value).bytes, c.bytes) << c.value;
}

TEST(Real, WidensExactly) {
  TestMachine tm;
  // 0.1 reads back larger than the extended 0.1 it came from.
  const long double tenth = Stored(0.1L);
  // A Real fits in a double without loss, so the cast hides no difference.
  EXPECT_EQ(static_cast<double>(tenth), 0.10000000000002274);
  EXPECT_GT(tenth, 0.1L);
  // Every stored value reads back as itself and stores again to the same bytes.
  for (long double v : {0.1L, -1.3L, 150.0L / 1000, 1e30L, -3e-38L, 86399.99L}) {
    const Real r = Stored(v);
    // The second store gets a value of at most 40 significant bits, so there is nothing left to
    // round.
    EXPECT_EQ(Stored(r).bytes, r.bytes) << v;
  }
}

TEST(Real, AnExponentByteOfZeroReadsAsZero) {
  Real r;
  // Fraction and sign bits are set on purpose: the exponent byte alone decides, and the result is
  // not even a negative zero.
  r.bytes = {0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  EXPECT_EQ(static_cast<long double>(r), 0.0L);
  EXPECT_FALSE(std::signbit(static_cast<long double>(r)));
}

TEST(Real, NarrowingRoundsByTheFirstDroppedBit) {
  // The 40 kept bits of the significand are its top 40; bit 23 of the 64 is the first dropped.
  const std::uint64_t kept = 0xA5A5A5A5A5ull << 24;
  // Twice this is one unit in the last kept place, the step by which the cases below round up.
  const std::uint64_t half = std::uint64_t{1} << 23;
  struct Case {
    const char* what;
    long double value;
    long double stored;
  };
  const Case cases[] = {
      {"exactly halfway, up", FromSignificand(kept | half, 0),
       FromSignificand(kept + (half << 1), 0)},
      {"just below halfway, down", FromSignificand(kept | (half - 1), 0), FromSignificand(kept, 0)},
      {"halfway, negative: away from zero", -FromSignificand(kept | half, 5),
       -FromSignificand(kept + (half << 1), 5)},
      {"all 40 ones and a 1 next: the next power of two",
       FromSignificand(~std::uint64_t{0} << 23, 3), std::ldexp(1.0L, 4)},
      {"all 40 ones and a 0 next: kept", FromSignificand(~std::uint64_t{0} << 24 | (half - 1), 3),
       FromSignificand(~std::uint64_t{0} << 24, 3)},
  };
  TestMachine tm;
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<long double>(Stored(c.value)), c.stored) << c.what;
}

TEST(Real, TheCarryToTheNextPowerOfTwoLeavesAZeroFraction) {
  TestMachine tm;
  // The value rounds up to 2^4, whose exponent byte is 129 + 4 = 85h.
  EXPECT_EQ(Stored(FromSignificand(~std::uint64_t{0} << 23, 3)).bytes,
            (Bytes{0x85, 0, 0, 0, 0, 0}));
}

TEST(Real, MagnitudesBelowTwoToTheMinus128AreStoredAsZero) {
  TestMachine tm;
  const long double smallest = std::ldexp(1.0L, -128);
  EXPECT_EQ(Stored(smallest).bytes, (Bytes{0x01, 0, 0, 0, 0, 0}));
  // Rounded to 40 bits this would be 2^-128 again, but the range is tested before rounding.
  EXPECT_EQ(Stored(std::nextafter(smallest, 0.0L)).bytes, Bytes{});
  EXPECT_EQ(Stored(-std::ldexp(1.0L, -130)).bytes, Bytes{});
  EXPECT_EQ(Stored(-0.0L).bytes, Bytes{});
  EXPECT_EQ(Stored(std::numeric_limits<long double>::denorm_min()).bytes, Bytes{});
}

TEST(Real, MagnitudesOfTwoToThe127AndMoreOverflow) {
  TestMachine tm;
  // Forty ones at 2^126 give the exponent byte 126 + 129 = 255, the highest there is; one more
  // unit would carry out of it.
  const long double largest = FromSignificand(~std::uint64_t{0} << 24, 126);
  EXPECT_EQ(Stored(largest).bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  struct Case {
    const char* what;
    long double value;
    int error;
  };
  const Case cases[] = {
      {"2^127", std::ldexp(1.0L, 127), 205},
      {"rounds up to 2^127", -FromSignificand(~std::uint64_t{0} << 23, 126), 205},
      {"infinity", std::numeric_limits<long double>::infinity(), 205},
      {"not a number", std::numeric_limits<long double>::quiet_NaN(), 207},
  };
  for (const Case& c : cases) EXPECT_EQ(RunErrorOf([&] { Stored(c.value); }), c.error) << c.what;
}

// The arithmetic of the game's worked values: extended expressions over stored Reals, each
// result narrowed once.
TEST(Real, WorkedValuesOfTheSpeedSettings) {
  TestMachine tm;
  Real step;
  step = 150.0L / 1000;
  EXPECT_EQ(static_cast<double>(step), 0.15000000000009095);

  step = 0.1L;
  Real speed;
  // Reals near 2 lie 2^-38 apart, about 3.6e-12, so the excess of 4.5e-13 is under half a step and
  // is dropped.
  speed = step * 20;
  EXPECT_EQ(static_cast<long double>(speed), 2.0L);  // 2.0000000000004547 narrows to 2

  Real faster;
  faster = step * 1.2L;
  EXPECT_EQ(static_cast<double>(faster), 0.12000000000000455);
  speed = faster * 20;
  EXPECT_EQ(static_cast<double>(speed), 2.400000000001455);
  // The product is about 3.6; for the slower step below it is about 2.3, which rounds to 2.
  EXPECT_EQ(Round(faster * 30), 4);

  Real slower;
  slower = step / 1.3L;
  EXPECT_EQ(static_cast<double>(slower), 0.07692307692309441);
  speed = slower * 20;
  EXPECT_EQ(static_cast<double>(speed), 1.5384615384627978);
  EXPECT_EQ(Round(slower * 30), 2);

  Real slowMotion;
  slowMotion = 0.05L;
  EXPECT_EQ(Round(slowMotion * 30), 2);  // 1.500000000000341 lies above the half
}

}  // namespace
}  // namespace prog
