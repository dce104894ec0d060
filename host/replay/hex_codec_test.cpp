/*
 * Checks the hex forms of Reals and Singles in both directions, and what the parsers refuse. Reals
 * are also converted by the game's own type, so its byte layout and RealValue are held to the same
 * numbers.
 */
#include "host/replay/hex_codec.h"

#include <gtest/gtest.h>

#include <bit>

#include "game/real.h"

namespace host {
namespace {

// The bytes come from the assignment to prog::Real, so a wrong conversion there fails the test as
// well as a wrong digit.
std::string RealText(long double value) {
  prog::Real r;
  r = value;
  std::string text;
  AppendRealHex(text, r.bytes);
  return text;
}

TEST(HexCodecTest, RealsAreTheirSixBytesInMemoryOrder) {
  struct Case {
    long double value;
    const char* hex;
  };
  // The worked values of the replay format and of the game's stored constants.
  const Case cases[] = {
      {0.1L, "7DCDCCCCCC4C"},   {2.0L, "820000000000"},   {0.0L, "000000000000"},
      {0.05L, "7CCDCCCCCC4C"},  {8.0L, "840000000000"},   {50.0L, "860000000048"},
      {-40.0L, "8600000000A0"}, {200.0L, "880000000048"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(RealText(c.value), c.hex);
    RealBytes bytes{};
    ASSERT_TRUE(ParseRealHex(c.hex, bytes));
    prog::Real r;
    r.bytes = bytes;
    // For 8600000000A0 both must give -40: exponent byte 134 means 2^5 = 32, the top bit of A0 is
    // the sign, and the remaining 0x20 of 0x80 adds a quarter.
    EXPECT_EQ(static_cast<long double>(r), RealValue(bytes));
  }
}

TEST(HexCodecTest, SinglesAreTheirBitsMostSignificantFirst) {
  struct Case {
    float value;
    const char* hex;
  };
  const Case cases[] = {
      {1.0f, "3F800000"}, {43200.0f, "4728C000"}, {-2.5f, "C0200000"}, {0.0f, "00000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    std::string text;
    AppendSingleHex(text, std::bit_cast<std::uint32_t>(c.value));
    EXPECT_EQ(text, c.hex);
    std::uint32_t bits = 0;
    ASSERT_TRUE(ParseSingleHex(c.hex, bits));
    EXPECT_EQ(std::bit_cast<float>(bits), c.value);
  }
}

TEST(HexCodecTest, RefusesWrongLengthsAndDigits) {
  RealBytes bytes{};
  std::uint32_t bits = 0;
  // One digit short, one too many, then twelve characters with a bad digit, and later a space or
  // an 0x prefix, which number parsers often allow.
  for (const char* text :
       {"7DCDCCCCCC4", "7DCDCCCCCC4C0", "7DCDCCCCCC4G", "", " DCDCCCCCC4C", "0x0000000000"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRealHex(text, bytes));
  }
  for (const char* text : {"3F80000", "3F8000000", "3F80000Z", "-3F80000"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseSingleHex(text, bits));
  }
  // Lower case reads as the same value.
  ASSERT_TRUE(ParseRealHex("7dcdcccccc4c", bytes));
  std::string again;
  AppendRealHex(again, bytes);
  EXPECT_EQ(again, "7DCDCCCCCC4C");
}

TEST(HexCodecTest, AnExponentOfZeroIsZeroWhateverTheRest) {
  RealBytes bytes{};
  // The sign and all fraction bits are set here, so only the test of the exponent byte makes this
  // zero.
  ASSERT_TRUE(ParseRealHex("00FFFFFFFFFF", bytes));
  EXPECT_EQ(RealValue(bytes), 0.0L);
}

}  // namespace
}  // namespace host
