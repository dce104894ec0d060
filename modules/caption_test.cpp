#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "modules/graphics.h"
#include "modules/test_folder.h"
#include "modules/test_machine.h"
#include "platform/graph.h"
#include "platform/pc.h"

namespace prog {
namespace {

using testing::TestFolder;
using testing::TestMachine;

constexpr std::uint8_t kBackground = 7;

struct Captions : ::testing::Test {
  static pc::MachineConfig Config(const TestFolder& folder) {
    folder.CopyFromData({"SVGA256.BGI", "SANS.CHR"});
    pc::MachineConfig config;
    config.currentDirectory = folder.path();
    return config;
  }
  Captions() : tm(Config(folder)) {
    StartGraphics(0, "");
    graph::SetFillStyle(graph::SolidFill, kBackground);
    graph::Bar(0, 0, 319, 199);
    graph::SetFillStyle(graph::SolidFill, 14);  // left as it is by every caption
    graph::SetColor(15);
  }
  static std::uint8_t Pixel(int x, int y) { return pc::VideoWindow()[y * 320 + x]; }
  TestFolder folder;
  TestMachine tm;
};

// Nearest, a half to the even neighbour.
int R(double v) {
  return static_cast<int>(std::nearbyint(v));
}

TEST_F(Captions, TheBoxIsOnePixelWiderAndTallerThanTheText) {
  // The frame-rate caption: two digits in the built-in font, left and top, at (30, 30).
  DrawCaption(30, 30, "70");
  for (int y = 25; y < 45; ++y) {
    for (int x = 25; x < 52; ++x) {
      const bool inBox = x >= 30 && x <= 46 && y >= 30 && y <= 38;
      const std::uint8_t p = Pixel(x, y);
      if (inBox) {
        EXPECT_TRUE(p == 0 || p == 15) << x << "," << y;
      } else {
        EXPECT_EQ(p, kBackground) << x << "," << y;
      }
    }
  }
  // The extra column and row hold no text.
  for (int y = 30; y <= 38; ++y) EXPECT_EQ(Pixel(46, y), 0);
  for (int x = 30; x <= 46; ++x) EXPECT_EQ(Pixel(x, 38), 0);
}

TEST_F(Captions, TheBoxFollowsTheJustification) {
  struct Font {
    std::uint16_t font, size;
  };
  const Font fonts[] = {
      {graph::DefaultFont, 1}, {graph::SansSerifFont, 1}, {graph::SansSerifFont, 2}};
  const char* texts[] = {"7", "HATA (2)", "Il", ""};
  const double fh[] = {1.0, 0.5, 0.0};  // left, centre, right
  const double fv[] = {0.0, 0.5, 1.0};  // bottom, centre, top
  bool oddWidth = false;
  for (const Font& font : fonts) {
    for (const char* text : texts) {
      for (std::uint16_t horiz = 0; horiz <= 2; ++horiz) {
        for (std::uint16_t vert = 0; vert <= 2; ++vert) {
          graph::SetFillStyle(graph::SolidFill, kBackground);
          graph::Bar(0, 0, 319, 199);
          graph::SetFillStyle(graph::SolidFill, 14);
          graph::SetTextStyle(font.font, graph::HorizDir, font.size);
          graph::SetTextJustify(horiz, vert);
          const int w = graph::TextWidth(text), h = graph::TextHeight(text);
          oddWidth |= w % 2 == 1;
          const int x = 160, y = 100;
          DrawCaption(x, y, text);
          const int right = x + R(w * fh[horiz]), bottom = y + R(h * fv[vert]);
          const int left = right - w, top = bottom - h;
          const std::string what = std::string("'") + text + "' font " + std::to_string(font.font) +
                                   " size " + std::to_string(font.size) + " justify " +
                                   std::to_string(horiz) + "," + std::to_string(vert);
          for (int py = top - 1; py <= bottom + 1; ++py) {
            for (int px = left - 1; px <= right + 1; ++px) {
              const bool inBox = px >= left && px <= right && py >= top && py <= bottom;
              const std::uint8_t p = Pixel(px, py);
              // The box is measured to the stroked font's capital height: a descender or a
              // bracket can reach past it, so outside it only the box's black is wrong.
              if (inBox) {
                ASSERT_NE(p, kBackground) << what << " at " << px << "," << py;
              } else {
                ASSERT_NE(p, 0) << what << " at " << px << "," << py;
              }
            }
          }
          // Every setting but the fill is left alone, and the fill is put back.
          graph::FillSettingsType fill;
          graph::GetFillSettings(fill);
          EXPECT_EQ(fill.pattern, graph::SolidFill);
          EXPECT_EQ(fill.color, 14);
          EXPECT_EQ(graph::GetColor(), 15);
          graph::TextSettingsType settings;
          graph::GetTextSettings(settings);
          EXPECT_EQ(settings.horiz, horiz);
          EXPECT_EQ(settings.vert, vert);
          EXPECT_EQ(settings.font, font.font);
        }
      }
    }
  }
  EXPECT_TRUE(oddWidth) << "no case of an odd width, where the rounding of the half shows";
}

TEST_F(Captions, ShowErrorTextWritesAtTheCurrentPosition) {
  ShowErrorText("HATA (2)");
  // The box from (0, 0) to (64, 8): 8 characters of 8 pixels, 8 high, and one more of each.
  EXPECT_EQ(Pixel(64, 0), 0);
  EXPECT_EQ(Pixel(0, 8), 0);
  EXPECT_EQ(Pixel(64, 8), 0);
  EXPECT_EQ(Pixel(65, 0), kBackground);
  EXPECT_EQ(Pixel(0, 9), kBackground);
}

}  // namespace
}  // namespace prog
