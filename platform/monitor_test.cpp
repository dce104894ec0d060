#include "platform/monitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/text_mode_font.h"

namespace pc {
namespace {

TEST(WidenedPalette, ScalesEachChannelRounded) {
  Palette dac{};
  dac[0] = {0, 63, 1};
  dac[1] = {32, 31, 21};
  dac[255] = {63, 2, 42};
  const RgbPalette rgb = WidenedPalette(dac);
  // v * 255 / 63: 1 -> 4.05, 2 -> 8.10, 21 -> 85, 31 -> 125.48, 32 -> 129.52, 42 -> 170.
  EXPECT_EQ(rgb[0], (Rgb{0, 255, 4}));
  EXPECT_EQ(rgb[1], (Rgb{130, 125, 85}));
  EXPECT_EQ(rgb[255], (Rgb{255, 8, 170}));
  EXPECT_EQ(rgb[2], (Rgb{0, 0, 0}));
}

class MonitorTest : public ::testing::Test {
 protected:
  const MonitorPicture& at(std::int64_t retrace) {
    monitor_.retraceStarts(retrace);
    return monitor_.picture();
  }
  // The nine pixels of scan line `line` of the cell at `row`, `column`, as 0/1 bits, the cell's
  // first pixel in the highest of nine bits.
  static int CellLine(const MonitorPicture& p, int row, int column, int line) {
    int bits = 0;
    for (int x = 0; x < 9; ++x) {
      const std::uint8_t index = p.row(row * 16 + line)[column * 9 + x];
      EXPECT_TRUE(index == 0 || index == 7) << "not the text mode's ink or paper: " << int{index};
      bits = bits << 1 | (index != 0);
    }
    return bits;
  }

  std::unique_ptr<Vga> vga_ = std::make_unique<Vga>();
  TextScreen text_;
  bool graphics_ = false;
  Monitor monitor_{*vga_, text_, graphics_};
};

TEST_F(MonitorTest, TextModeIsNineBySixteenCellsInLightGrey) {
  const MonitorPicture& p = at(0);
  EXPECT_EQ(p.mode, MonitorPicture::Mode::Text);
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 400);
  EXPECT_EQ(p.pixels.size(), 720u * 400u);
  EXPECT_EQ(p.palette[7], (Rgb{170, 170, 170}));
  EXPECT_EQ(p.palette[0], (Rgb{0, 0, 0}));
}

TEST_F(MonitorTest, NinthColumnRepeatsTheEighthForLineDrawingOnly) {
  // Row 3 of the screen: a character in each of the cases.
  const std::uint8_t codes[] = {'M', 0xC4, 0xDB, 0xDF, 0xB1, 0xBF, 0xE0};
  text_.cursorRow = 3;
  for (std::uint8_t code : codes) {
    text_.cells[3 * TextScreen::kColumns + text_.cursorColumn++] = code;
  }
  text_.cursorRow = 10;  // the cursor out of the way
  const MonitorPicture& p = at(0);
  for (int column = 0; column < static_cast<int>(std::size(codes)); ++column) {
    const std::uint8_t code = codes[column];
    const bool repeats = code >= 0xC0 && code <= 0xDF;
    for (int line = 0; line < 16; ++line) {
      const int eight = TextModeFontGlyph(code)[line];
      const int ninth = repeats ? eight & 1 : 0;
      EXPECT_EQ(CellLine(p, 3, column, line), eight << 1 | ninth)
          << "character " << std::hex << int{code} << " line " << std::dec << line;
    }
  }
}

TEST_F(MonitorTest, CursorIsAnUnderlineThatBlinksEverySixteenRetraces) {
  text_.writeLine("Palet hatasi var...");  // the cursor goes to the start of the next line
  ASSERT_EQ(text_.cursorRow, 1);
  ASSERT_EQ(text_.cursorColumn, 0);
  struct Case {
    std::int64_t retrace;
    bool shown;
  };
  for (const Case c : {Case{0, true}, {15, true}, {16, false}, {31, false}, {32, true}}) {
    const MonitorPicture& p = at(c.retrace);
    for (int line = 0; line < 16; ++line) {
      // The VGA BIOS's mode 3 sets the cursor start register to 0Dh and the end register to
      // 0Eh: two lit lines, with the cell's last line dark below them.
      const bool lit = line == 0x0D || line == 0x0E;
      const int expected = c.shown && lit ? 0x1FF : 0;
      EXPECT_EQ(CellLine(p, 1, 0, line), expected) << "retrace " << c.retrace << " line " << line;
    }
    EXPECT_EQ(CellLine(p, 1, 1, 13), 0) << "only the cursor's cell";
  }
}

TEST_F(MonitorTest, GraphicsModeIsTheWindowThroughThePalette) {
  graphics_ = true;
  vga_->window[0] = 5;
  vga_->window[63999] = 9;
  vga_->window[64000] = 1;  // past the visible part
  vga_->palette[9] = {63, 21, 0};
  const MonitorPicture& p = at(40);
  EXPECT_EQ(p.mode, MonitorPicture::Mode::Graphics);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 200);
  ASSERT_EQ(p.pixels.size(), 64000u);
  EXPECT_EQ(p.pixels[0], 5);
  EXPECT_EQ(p.row(199)[319], 9);
  EXPECT_EQ(p.palette[9], (Rgb{255, 85, 0}));
  EXPECT_EQ(p.retrace, 40);
}

TEST_F(MonitorTest, PictureStaysAsTheRetraceStartedUntilTheNext) {
  graphics_ = true;
  EXPECT_EQ(at(1).pixels[7], 0);
  vga_->window[7] = 3;  // drawn during the frame
  EXPECT_EQ(monitor_.picture().pixels[7], 0);
  EXPECT_EQ(at(2).pixels[7], 3);
  graphics_ = false;  // the mode left: the text screen from the next retrace on
  EXPECT_EQ(monitor_.picture().mode, MonitorPicture::Mode::Graphics);
  EXPECT_EQ(at(3).mode, MonitorPicture::Mode::Text);
}

// The picture is drawn anew, with a new version, exactly when something it shows changed; each
// step below is one retrace after the step before it.
TEST_F(MonitorTest, DrawnAnewOnlyWhenWhatItShowsChanged) {
  struct Step {
    const char* what;
    std::function<void()> change;
    bool changes;
  };
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"a line written", [&] { text_.writeLine("Palet hatasi var..."); }, true},
      {"nothing", [] {}, false},
      {"the cursor hidden at retrace 16", [] {}, true},  // steps 0-2 are retraces 13-15
      {"the hidden cursor moved", [&] { text_.cursorColumn = 5; }, true},
      {"nothing", [] {}, false},
      {"a cell", [&] { text_.cells[1999] = 'x'; }, true},
      {"the graphics mode", [&] { graphics_ = true; }, true},
      {"nothing", [] {}, false},
      {"a pixel past the visible part", [&] { vga_->window[64000] = 1; }, false},
      {"a pixel", [&] { vga_->window[63999] = 1; }, true},
      {"a colour",
       [&] {
         vga_->palette[200] = {1, 2, 3};
       },
       true},
      {"a colour set as it was",
       [&] {
         vga_->palette[200] = {1, 2, 3};
       },
       false},
      {"the text mode", [&] { graphics_ = false; }, true},
  };
  std::uint64_t version = at(12).version;
  EXPECT_NE(version, 0u);
  std::int64_t retrace = 13;
  for (const Step& step : steps) {
    step.change();
    const MonitorPicture& p = at(retrace++);
    EXPECT_EQ(p.version != version, step.changes) << step.what << " at retrace " << retrace - 1;
    EXPECT_EQ(p.retrace, retrace - 1);
    version = p.version;
  }
  // A copy keeps the version; another monitor's pictures have versions of their own.
  const MonitorPicture copy = monitor_.picture();
  EXPECT_TRUE(copy.samePicture(monitor_.picture()));
  Monitor other{*vga_, text_, graphics_};
  other.retraceStarts(retrace - 1);
  EXPECT_NE(other.picture().version, version);
  EXPECT_TRUE(other.picture().samePicture(copy));
}

}  // namespace
}  // namespace pc
