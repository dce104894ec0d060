/*
 * Tests the text functions by calling them on a bare GraphState and screen, held by Mode0, and
 * reading back the settings, the measurements and the pixels drawn. Placement is judged by
 * comparing InkBox, the smallest box around the ink, with positions worked out from the
 * justification and with CaptionBox, the area the program clears before it writes. Where the font
 * file has to be missing, damaged or named in another case, a scratch folder takes the place of
 * the data folder.
 */
#include "platform/graph_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graph_files.h"
#include "platform/graph_test_support.h"

namespace pc::bgi {
namespace {

using testing::Box;
using testing::DataFileBytes;
using testing::InkBox;
using testing::Mode0;
using testing::ScratchFolder;
using testing::Scribble;

const std::filesystem::path kData = SPLITSHOT_DATA_DIR;
// "Bölüm 1 : BITTI" in code page 437.
const std::string kLevelCaption = "B\x94l\x81m 1 : BITTI";

// The box that the caption helper of the program clears before it writes a text at (x, y): one
// pixel wider and taller than the measured text, placed by the justification.
Box CaptionBox(const GraphState& state, int x, int y, std::string_view text) {
  const int w = TextWidth(state, text), h = TextHeight(state);
  // Indexed by the justification codes: for left text (0) the right edge lies a whole width after
  // x, for bottom text (0) the lower edge is y itself.
  const double fh[] = {1.0, 0.5, 0.0}, fv[] = {0.0, 0.5, 1.0};
  const int a = x + static_cast<int>(std::nearbyint(w * fh[state.text.horiz]));
  const int b = y + static_cast<int>(std::nearbyint(h * fv[state.text.vert]));
  // Both edges count, so a - w to a is w + 1 columns: a text 48 wide and centred on 100 gives 76
  // to 124, while its cells end at 123.
  return {a - w, b - h, a, b};
}

// Edges may coincide. An empty Box, with left 320 and right -1, passes as well, so a test that
// relies on this must also see to it that there is ink.
bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

TEST(GraphText, BuiltInFontIsEightByEightTimesTheSize) {
  for (int size : {1, 2, 3, 5, 10}) {
    for (std::string text : {"", "35", "HATA (2)", "\xDB"}) {
      Mode0 m;
      SetTextStyle(m.state, kData, graph::DefaultFont, graph::HorizDir, size);
      EXPECT_EQ(TextWidth(m.state, text), static_cast<int>(text.size()) * 8 * size) << size;
      EXPECT_EQ(TextHeight(m.state), 8 * size) << size;
    }
  }
}

TEST(GraphText, StrokedFontGrowsByTheClassicFactors) {
  // Written out again instead of taken from the code under test, so a slip in its table shows up
  // here.
  const struct {
    int size, num, den;
  } factors[] = {{1, 3, 5}, {2, 2, 3}, {3, 3, 4}, {4, 1, 1}, {5, 4, 3},
                 {6, 5, 3}, {7, 2, 1}, {8, 5, 2}, {9, 3, 1}, {10, 4, 1}};
  // Size 4 has the factor 1, which leaves only the font's own scaleNum / scaleDen between font
  // units and pixels.
  Mode0 base;
  SetTextStyle(base.state, kData, graph::SansSerifFont, graph::HorizDir, 4);
  ASSERT_EQ(base.state.result, graph::grOk);
  const auto& font = *base.state.sans;
  double units = 0;
  for (char c : kLevelCaption) units += font.glyphs[static_cast<std::uint8_t>(c)].width;
  const double perUnit = static_cast<double>(font.scaleNum) / font.scaleDen;
  for (const auto& f : factors) {
    Mode0 m;
    SetTextStyle(m.state, kData, graph::SansSerifFont, graph::HorizDir, f.size);
    const double scale = perUnit * f.num / f.den;
    EXPECT_NEAR(TextWidth(m.state, kLevelCaption), units * scale, 0.5) << "size " << f.size;
    EXPECT_NEAR(TextHeight(m.state), font.capHeight * scale, 0.5) << "size " << f.size;
  }
  EXPECT_EQ(StrokedSizeFactor(0).num, 3) << "sizes below 1 count as 1";
  EXPECT_EQ(StrokedSizeFactor(11).num, 4) << "sizes above 10 count as 10";
}

TEST(GraphText, LevelCaptionFitsTheScreenAtSizeFive) {
  Mode0 m;
  SetTextStyle(m.state, kData, graph::SansSerifFont, graph::HorizDir, 5);
  SetTextJustify(m.state, graph::CenterText, 1);
  const int w = TextWidth(m.state, kLevelCaption);
  EXPECT_GE(w, 200);
  EXPECT_LE(w, 280);
  m.state.color = 1;
  OutTextXY(m.state, *m.vga, 159, 99, kLevelCaption);
  const Box ink = InkBox(*m.vga);
  EXPECT_FALSE(ink.empty());
  EXPECT_TRUE(Inside(ink, CaptionBox(m.state, 159, 99, kLevelCaption))) << ink;
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 299);
}

TEST(GraphText, UmlautsAreTheLettersWithTwoDots) {
  Mode0 m;
  SetTextStyle(m.state, kData, graph::SansSerifFont, graph::HorizDir, 10);
  const auto& glyphs = m.state.sans->glyphs;
  for (auto [umlaut, letter] : {std::pair{'\x94', 'o'}, std::pair{'\x81', 'u'}}) {
    EXPECT_EQ(TextWidth(m.state, {&umlaut, 1}), TextWidth(m.state, {&letter, 1}));
    Mode0 plain, dotted;
    OutTextXY(m.state, *plain.vga, 100, 100, {&letter, 1});
    OutTextXY(m.state, *dotted.vga, 100, 100, {&umlaut, 1});
    const Box p = InkBox(*plain.vga), d = InkBox(*dotted.vga);
    EXPECT_LT(d.top, p.top) << "the dots stand above the letter";
    EXPECT_EQ(d.bottom, p.bottom);
    const auto& u = glyphs[static_cast<std::uint8_t>(umlaut)].strokes;
    const auto& l = glyphs[static_cast<std::uint8_t>(letter)].strokes;
    // Needed before the next check, which steps back l.size() strokes from the end of `u`: the
    // dots come first in the glyph and the plain letter's strokes are its tail.
    ASSERT_GT(u.size(), l.size());
    EXPECT_TRUE(std::equal(l.begin(), l.end(), u.end() - static_cast<long>(l.size())));
  }
}

TEST(GraphText, FontCoversPrintableAscii) {
  Mode0 m;
  SetTextStyle(m.state, kData, graph::SansSerifFont, graph::HorizDir, 4);
  for (int c = 0x20; c < 0x7F; ++c) {
    const auto& glyph = m.state.sans->glyphs[c];
    EXPECT_TRUE(glyph.present) << std::hex << c;
    EXPECT_GT(glyph.width, 0) << std::hex << c;
    // The space is the one character here without strokes, yet it must have a width to move the
    // pen on.
    EXPECT_EQ(glyph.strokes.empty(), c == ' ') << std::hex << c;
  }
}

// Each justification, for a text that inks the whole of its cells in the built-in font.
TEST(GraphText, BuiltInFontPlacementFollowsTheJustification) {
  const std::string text = "\xDB\xDB\xDB";  // full blocks
  for (int horiz = 0; horiz < 3; ++horiz) {
    for (int vert = 0; vert < 3; ++vert) {
      Mode0 m;
      SetTextStyle(m.state, kData, graph::DefaultFont, graph::HorizDir, 2);
      SetTextJustify(m.state, horiz, vert);
      OutTextXY(m.state, *m.vga, 100, 100, text);
      const int w = 48, h = 16;
      const int left = 100 - (horiz == 0 ? 0 : horiz == 1 ? w / 2 : w);
      // Gives 100 for top, 100 - 8 = 92 for centre and 100 - 16 + 1 = 85 for bottom, where row 100
      // is the last one inked.
      const int top = vert == graph::TopText ? 100 : vert == 1 ? 100 - h / 2 : 100 - h + 1;
      const Box ink = InkBox(*m.vga);
      EXPECT_EQ(ink, (Box{left, top, left + w - 1, top + h - 1})) << horiz << "/" << vert;
      EXPECT_TRUE(Inside(ink, CaptionBox(m.state, 100, 100, text))) << horiz << "/" << vert;
    }
  }
}

TEST(GraphText, StrokedFontSitsOnItsBaseline) {
  const std::string text = "HIH";  // capitals that reach from the baseline to the cap height
  for (int horiz = 0; horiz < 3; ++horiz) {
    for (int vert = 0; vert < 3; ++vert) {
      Mode0 m;
      SetTextStyle(m.state, kData, graph::SansSerifFont, graph::HorizDir, 5);
      SetTextJustify(m.state, horiz, vert);
      const int w = TextWidth(m.state, text), h = TextHeight(m.state);
      OutTextXY(m.state, *m.vga, 150, 90, text);
      const int left = 150 - (horiz == 0 ? 0 : horiz == 1 ? w / 2 : w);
      const int baseline = vert == graph::BottomText ? 90 : vert == 1 ? 90 + h / 2 : 90 + h;
      const Box ink = InkBox(*m.vga);
      // The baseline row is inked itself, so the capitals cover h + 1 rows, one more than
      // TextHeight.
      EXPECT_EQ(ink.bottom, baseline) << horiz << "/" << vert;
      EXPECT_EQ(ink.top, baseline - h) << horiz << "/" << vert;
      EXPECT_GE(ink.left, left) << horiz << "/" << vert;
      EXPECT_LE(ink.right, left + w) << horiz << "/" << vert;
      EXPECT_TRUE(Inside(ink, CaptionBox(m.state, 150, 90, text))) << horiz << "/" << vert;
    }
  }
}

TEST(GraphText, StrokesFollowTheWriteModeAndTheBuiltInFontIsCopied) {
  Mode0 m;
  // On a blank screen copying and exclusive-or would both leave colour 1; a picture underneath
  // tells them apart.
  Scribble(*m.vga);
  const auto before = m.vga->window;
  m.state.color = 1;
  m.state.writeMode = graph::XorPut;
  SetTextStyle(m.state, kData, graph::SansSerifFont, graph::HorizDir, 5);
  SetTextJustify(m.state, graph::CenterText, 1);
  OutTextXY(m.state, *m.vga, 159, 99, kLevelCaption);
  EXPECT_NE(m.vga->window, before);
  OutTextXY(m.state, *m.vga, 159, 99, kLevelCaption);
  EXPECT_EQ(m.vga->window, before) << "exclusive-or text drawn twice cancels";

  // The write mode is still XorPut here. Were the built-in font to follow it, the second block
  // would cancel the first and bring back the picture.
  SetTextStyle(m.state, kData, graph::DefaultFont, graph::HorizDir, 1);
  SetTextJustify(m.state, graph::LeftText, graph::TopText);
  OutTextXY(m.state, *m.vga, 0, 0, "\xDB");
  OutTextXY(m.state, *m.vga, 0, 0, "\xDB");
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(m.at(x, y), 1) << x << "," << y;
  }
}

TEST(GraphText, TextIsClippedToTheScreen) {
  Mode0 m;
  m.state.color = 3;
  SetTextStyle(m.state, kData, graph::DefaultFont, graph::HorizDir, 4);
  OutTextXY(m.state, *m.vga, 300, 190, "\xDB\xDB");
  // Size 4 makes the text 64 x 32, so unclipped it would run to column 363 and row 221. A pixel
  // past column 319 would land at the start of the next row and pull `left` down to 0.
  EXPECT_EQ(InkBox(*m.vga), (Box{300, 190, 319, 199}));
  // Rows below 199 would end up in this part of the window, which InkBox does not look at.
  for (std::size_t i = kScreenBytes; i < m.vga->window.size(); ++i) ASSERT_EQ(m.vga->window[i], 0);
}

TEST(GraphText, FontThatCannotBeReadLeavesTheBuiltInFontAtSizeOne) {
  const auto good = DataFileBytes("SANS.CHR");
  ASSERT_GT(good.size(), 100u);
  auto truncated = good;
  truncated.resize(good.size() / 2);
  auto changed = good;
  // One flipped bit with the length kept: the loader must notice it.
  changed[good.size() / 3] ^= 0x10;
  const std::vector<std::uint8_t> empty, huge(kMaxDataFileSize + 1, 0);
  const struct {
    const char* what;
    const std::vector<std::uint8_t>* bytes;  // null: no file
    std::int16_t result;
  } cases[] = {{"missing", nullptr, graph::grFontNotFound},
               {"empty", &empty, graph::grInvalidFont},
               {"truncated", &truncated, graph::grInvalidFont},
               {"changed", &changed, graph::grInvalidFont},
               {"too large", &huge, graph::grInvalidFont}};
  for (const auto& c : cases) {
    ScratchFolder folder;
    if (c.bytes) folder.write("SANS.CHR", *c.bytes);
    Mode0 m;
    SetTextStyle(m.state, folder.path(), graph::SansSerifFont, graph::HorizDir, 5);
    EXPECT_EQ(m.state.result, c.result) << c.what;
    EXPECT_EQ(m.state.text.font, graph::DefaultFont) << c.what;
    EXPECT_EQ(m.state.text.charSize, 1) << c.what;
    EXPECT_EQ(TextWidth(m.state, kLevelCaption), 15 * 8) << c.what;
    m.state.color = 15;
    OutTextXY(m.state, *m.vga, 0, 0, kLevelCaption);
    EXPECT_FALSE(InkBox(*m.vga).empty()) << c.what << ": the text is drawn all the same";
    // Cleared by hand so that the error seen next is a new report and not the old one left
    // standing.
    m.state.result = graph::grOk;
    SetTextStyle(m.state, folder.path(), graph::SansSerifFont, graph::HorizDir, 5);
    EXPECT_EQ(m.state.result, c.result) << c.what << ": reported again at the next selection";
  }
}

TEST(GraphText, FontIsReadFromTheDriverPathWhateverItsCase) {
  ScratchFolder folder;
  // Folder and file are lower case while the path and kSansFontFile are upper case, so the lookup
  // must match without regard to case.
  folder.write("bgi/sans.chr", DataFileBytes("SANS.CHR"));
  Mode0 m;
  m.state.path = "BGI";
  SetTextStyle(m.state, folder.path(), graph::SansSerifFont, graph::HorizDir, 5);
  EXPECT_EQ(m.state.result, graph::grOk);
  EXPECT_EQ(m.state.text.font, graph::SansSerifFont);
  EXPECT_EQ(m.state.text.charSize, 5);
}

TEST(GraphText, SettingsOutsideTheLibraryAreRefused) {
  const struct {
    int font, direction, size;
    bool accepted;
    int sizeAfter;
  } cases[] = {{0, 0, 3, true, 3},  {3, 0, 0, true, 1},  {3, 0, 12, true, 10},
               {1, 0, 3, false, 7}, {4, 0, 3, false, 7}, {0, 1, 3, false, 7},
               {3, 2, 3, false, 7}, {11, 0, 3, false, 7}};
  for (const auto& c : cases) {
    Mode0 m;
    // A starting size that differs from those asked for shows whether a refused call touched it:
    // refused rows keep 7, while 0 and 12 are held to 1 and 10.
    m.state.text.charSize = 7;
    SetTextStyle(m.state, kData, c.font, c.direction, c.size);
    EXPECT_EQ(m.state.result, c.accepted ? graph::grOk : graph::grError)
        << c.font << "/" << c.direction;
    EXPECT_EQ(m.state.text.charSize, c.sizeAfter) << c.font << "/" << c.direction << "/" << c.size;
  }
  // In (3, 0) and (-1, 1) the vertical code is valid on its own; it must not be stored when the
  // horizontal one is refused.
  for (auto [h, v] : {std::pair{3, 0}, std::pair{0, 3}, std::pair{-1, 1}}) {
    Mode0 m;
    SetTextJustify(m.state, h, v);
    EXPECT_EQ(m.state.result, graph::grError);
    EXPECT_EQ(m.state.text.horiz, graph::LeftText);
    EXPECT_EQ(m.state.text.vert, graph::TopText);
  }
}

}  // namespace
}  // namespace pc::bgi
