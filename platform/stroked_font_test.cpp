/*
 * Checks the stroked font file in both directions: a small font built in memory must survive
 * writing and reading, and the SANS.CHR that DataFileBytes delivers must parse. Refusal is tested
 * at two depths. Cutting the finished file or flipping its bits leaves the old check value in
 * place, while the malformed bodies are sealed afresh after each change, so that only the parser's
 * own checks can refuse them.
 */
#include "platform/stroked_font.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graph_data_file.h"
#include "platform/graph_test_support.h"

namespace pc {
namespace {

using bgi::testing::DataFileBytes;

// The space has a width but no strokes, and 0x94 lifts the pen between two lines and ends below
// the baseline, so the round trip covers an empty glyph, a move inside a glyph and a negative y.
StrokedFont SmallFont() {
  StrokedFont font;
  font.capHeight = 10;
  font.descent = -3;
  font.scaleNum = 3;
  font.scaleDen = 4;
  font.glyphs['I'] = {true, 6, {{3, 0, false}, {3, 10, true}}};
  font.glyphs[0x94] = {true, 9, {{1, 12, false}, {2, 12, true}, {7, 12, false}, {8, -3, true}}};
  font.glyphs[' '] = {true, 5, {}};
  return font;
}

TEST(StrokedFontFile, WhatIsWrittenReadsBack) {
  const StrokedFont font = SmallFont();
  const auto parsed = ParseStrokedFont(SerializeStrokedFont(font));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, font);
  EXPECT_FALSE(parsed->glyphs['A'].present);
}

TEST(StrokedFontFile, ShippedFontReads) {
  const auto bytes = DataFileBytes("SANS.CHR");
  const auto font = ParseStrokedFont(bytes);
  ASSERT_TRUE(font);
  EXPECT_GT(font->capHeight, 0);
  EXPECT_LT(font->descent, 0);
  for (int code : {0x81, 0x94}) EXPECT_TRUE(font->glyphs[code].present) << code;
}

TEST(StrokedFontFile, EveryShortenedOrChangedFileIsRefused) {
  const auto bytes = DataFileBytes("SANS.CHR");
  ASSERT_TRUE(ParseStrokedFont(bytes));
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // A copy of exactly that size, so that a read past its end is caught by the sanitizers.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
    ASSERT_FALSE(ParseStrokedFont(cut)) << "cut to " << size << " bytes";
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    auto changed = bytes;
    // Flipping the lowest bit can leave a body that still describes a font, so the refusal must
    // not depend on the parser's range checks.
    changed[at] ^= 0x01;
    ASSERT_FALSE(ParseStrokedFont(changed)) << "byte " << at << " changed";
  }
}

// Bodies that pass the check value but describe no font.
TEST(StrokedFontFile, MalformedBodiesAreRefused) {
  // cap 10, descent -3, scale 1/1, one glyph 'I' of width 6 with a move and a line.
  const std::vector<std::uint8_t> good = {10, 0xFD, 1, 1, 1, 0, 'I', 6, 2, 0, 0, 3, 0, 1, 3, 10};
  // The unchanged body has to parse, or the refusals below would prove nothing.
  ASSERT_TRUE(ParseStrokedFont(SealDataFile({'S', 'C', 'H', 'R'}, 1, good)));
  // Offsets into the body: 4 is the low byte of the glyph count, 8 that of the point count, 10 and
  // 13 are the pens of the two points.
  const struct {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
  } cases[] = {
      {"cap height 0", [](auto& b) { b[0] = 0; }},
      {"descent above the baseline", [](auto& b) { b[1] = 1; }},
      {"scale numerator 0", [](auto& b) { b[2] = 0; }},
      {"scale denominator 0", [](auto& b) { b[3] = 0; }},
      {"more glyphs than given", [](auto& b) { b[4] = 2; }},
      {"more points than given", [](auto& b) { b[8] = 3; }},
      {"starts with a line", [](auto& b) { b[10] = 1; }},
      {"unknown pen", [](auto& b) { b[13] = 2; }},
      {"bytes after the glyphs", [](auto& b) { b.push_back(0); }},
      {"the same code twice",
       [](auto& b) {
         b[4] = 2;
         // The second 'I' is a complete glyph without points and the count is raised to match, so
         // only the rule of increasing codes refuses it.
         b.insert(b.end(), {'I', 6, 0, 0});
       }},
  };
  for (const auto& c : cases) {
    auto body = good;
    c.change(body);
    EXPECT_FALSE(ParseStrokedFont(SealDataFile({'S', 'C', 'H', 'R'}, 1, body))) << c.what;
  }
  EXPECT_FALSE(ParseStrokedFont(SealDataFile({'S', 'C', 'H', 'R'}, 2, good))) << "version 2";
  EXPECT_FALSE(ParseStrokedFont(SealDataFile({'S', 'B', 'G', 'I'}, 1, good))) << "a driver";
}

}  // namespace
}  // namespace pc
