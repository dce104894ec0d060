/*
 * Checks the driver file's reader and writer against each other, against the shipped file, and
 * against damaged input. Damage is tried at two levels: whole files cut or altered, which the
 * frame must catch, and bodies sealed afresh with SealDataFile, so that the parser's own limits
 * have to refuse them.
 */
#include "platform/bgi_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/graph_data_file.h"
#include "platform/graph_test_support.h"

namespace pc {
namespace {

using bgi::testing::DataFileBytes;

TEST(BgiDriverFile, WhatIsWrittenReadsBack) {
  const BgiDriver driver{"SVGA256", {{320, 200, 256, 5, 6}, {640, 480, 16, 1, 1}}};
  const auto parsed = ParseBgiDriver(SerializeBgiDriver(driver));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, driver);
}

TEST(BgiDriverFile, ShippedDriverHasThe256ColourMode) {
  const auto driver = ParseBgiDriver(DataFileBytes("SVGA256.BGI"));
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->name, "SVGA256");
  ASSERT_FALSE(driver->modes.empty());
  EXPECT_EQ(driver->modes[0], (BgiMode{320, 200, 256, 5, 6}));
}

TEST(BgiDriverFile, EveryShortenedOrChangedFileIsRefused) {
  const auto bytes = DataFileBytes("SVGA256.BGI");
  // The intact file must parse first, or the refusals below would prove nothing.
  ASSERT_TRUE(ParseBgiDriver(bytes));
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
    EXPECT_FALSE(ParseBgiDriver(cut)) << "cut to " << size << " bytes";
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Shifting 128 left and narrowing to eight bits gives 0, which ends the loop after the top
    // bit.
    for (std::uint8_t bit = 1; bit != 0; bit = static_cast<std::uint8_t>(bit << 1)) {
      auto changed = bytes;
      changed[at] ^= bit;
      EXPECT_FALSE(ParseBgiDriver(changed)) << "byte " << at << " bit " << static_cast<int>(bit);
    }
  }
  EXPECT_FALSE(ParseBgiDriver(DataFileBytes("SANS.CHR"))) << "a font is not a driver";
}

// Bodies that pass the check value but describe no driver.
TEST(BgiDriverFile, MalformedBodiesAreRefused) {
  // "VGA", one mode of 320 x 200 x 256, aspect 5/6.
  const std::vector<std::uint8_t> good = {3, 'V', 'G', 'A', 1, 0x40, 1, 200, 0, 0, 1, 5, 6};
  ASSERT_TRUE(ParseBgiDriver(SealDataFile({'S', 'B', 'G', 'I'}, 1, good)));
  const struct {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
  } cases[] = {
      {"empty name",
       [](auto& b) {
         b.erase(b.begin() + 1, b.begin() + 4);
         b[0] = 0;
       }},
      {"lower-case name", [](auto& b) { b[1] = 'v'; }},
      {"name of nine letters",
       [](auto& b) {
         // The length byte agrees with the nine letters now present, so the limit of eight is what
         // refuses the name.
         b[0] = 9;
         b.insert(b.begin() + 4, {'A', 'B', 'C', 'D', 'E', 'F'});
       }},
      {"no modes",
       [](auto& b) {
         // Cuts the mode away together with its count, so that no bytes are left over to cause the
         // refusal instead.
         b.resize(5);
         b[4] = 0;
       }},
      {"more modes than given", [](auto& b) { b[4] = 2; }},
      {"width 0", [](auto& b) { b[5] = b[6] = 0; }},
      {"one colour",
       [](auto& b) {
         // Colours are the little-endian pair b[9], b[10]: 1, 0 reads as 1, below the minimum of
         // 2. Changing b[9] alone gives 1, 1, which is 257.
         b[9] = 1;
         b[10] = 0;
       }},
      {"257 colours", [](auto& b) { b[9] = 1; }},
      {"aspect 0", [](auto& b) { b[11] = 0; }},
      {"bytes after the modes", [](auto& b) { b.push_back(0); }},
  };
  for (const auto& c : cases) {
    auto body = good;
    c.change(body);
    EXPECT_FALSE(ParseBgiDriver(SealDataFile({'S', 'B', 'G', 'I'}, 1, body))) << c.what;
  }
  std::vector<std::uint8_t> many = {3, 'V', 'G', 'A', 17};
  // Each pass appends the eight bytes of the good mode, so all 17 are complete and the count is
  // the sole fault.
  for (int i = 0; i < 17; ++i) many.insert(many.end(), good.begin() + 5, good.end());
  EXPECT_FALSE(ParseBgiDriver(SealDataFile({'S', 'B', 'G', 'I'}, 1, many))) << "17 modes";
  EXPECT_FALSE(ParseBgiDriver(SealDataFile({'S', 'B', 'G', 'I'}, 2, good))) << "version 2";
}

}  // namespace
}  // namespace pc
