#include "host/sdl/layout.h"

#include <gtest/gtest.h>

#include <tuple>

namespace host {
namespace {

constexpr Size kScreen{320, 200};

TEST(Layout, SharpScalingFillsTheLargestRectangleOfTheShape) {
  struct Case {
    Size area;
    bool aspect;
    Rect dest;
    Size prescaled;
  };
  const Case cases[] = {
      // 4:3
      {{960, 720}, true, {0, 0, 960, 720}, {960, 600}},
      {{1600, 1200}, true, {0, 0, 1600, 1200}, {1600, 1200}},
      {{1920, 1080}, true, {240, 0, 1440, 1080}, {1280, 1000}},  // pillarboxed
      {{1000, 1000}, true, {0, 125, 1000, 750}, {960, 600}},     // letterboxed
      {{200, 150}, true, {0, 0, 200, 150}, {320, 200}},          // smaller than the screen
      // Square pixels
      {{960, 600}, false, {0, 0, 960, 600}, {960, 600}},
      {{1920, 1080}, false, {96, 0, 1728, 1080}, {1600, 1000}},
      {{700, 700}, false, {0, 131, 700, 437}, {640, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.w << "x" << c.area.h << " aspect " << c.aspect);
    const auto layout = LayOut(kScreen, DisplayShape(kScreen, c.aspect), c.area, {c.aspect, false});
    EXPECT_EQ(layout.dest, c.dest);
    EXPECT_EQ(layout.prescaled, c.prescaled);
  }
}

TEST(Layout, IntegerScalingUsesWholeMultiplesOnly) {
  struct Case {
    Size area;
    bool aspect;
    Rect dest;
  };
  const Case cases[] = {
      {{1600, 1200}, true, {0, 0, 1600, 1200}},     // 5 x 6: 4:3 exactly
      {{1920, 1080}, true, {320, 40, 1280, 1000}},  // 4 x 5
      {{1000, 800}, true, {20, 0, 960, 800}},       // 3 x 4
      {{700, 500}, true, {30, 50, 640, 400}},       // 2 x 2
      {{100, 100}, true, {-110, -50, 320, 200}},    // never below one
      {{1920, 1080}, false, {160, 40, 1600, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.w << "x" << c.area.h << " aspect " << c.aspect);
    const auto layout = LayOut(kScreen, DisplayShape(kScreen, c.aspect), c.area, {c.aspect, true});
    EXPECT_EQ(layout.dest, c.dest);
    EXPECT_EQ(layout.prescaled, (Size{c.dest.w, c.dest.h}));
  }
}

// Under --integer the text screen (720 x 400) in the window made for the play-field: whole
// multiples there would be 720 x 400 (1.8:1) or 720 x 800 (0.9:1), so at 4:3 it fills the
// window's width as without --integer; with square pixels whole multiples keep its shape.
TEST(Layout, IntegerScalingShowsTheTextScreenAt4To3) {
  const Size text{720, 400};
  struct Case {
    Size area;
    bool aspect;
    Rect dest;
    Size prescaled;
  };
  const Case cases[] = {
      {{960, 800}, true, {0, 40, 960, 720}, {720, 400}},       // the --integer window, scale 3
      {{1600, 1200}, true, {0, 0, 1600, 1200}, {1440, 1200}},  // scale 5
      {{2160, 1620}, true, {0, 0, 2160, 1620}, {2160, 1600}},  // 3 x 4 first, then smoothly
      {{960, 800}, false, {120, 200, 720, 400}, {720, 400}},   // square pixels: 1 x 1
      {{1500, 900}, false, {30, 50, 1440, 800}, {1440, 800}},  // square pixels: 2 x 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.w << "x" << c.area.h << " aspect " << c.aspect);
    const auto layout =
        LayOut(text, DisplayShape(text, c.aspect), c.area, ScaleOptionsFor(text, c.aspect, true));
    EXPECT_EQ(layout.dest, c.dest);
    EXPECT_EQ(layout.prescaled, c.prescaled);
    const double shape = static_cast<double>(layout.dest.w) / layout.dest.h;
    EXPECT_NEAR(shape, c.aspect ? 4.0 / 3 : 1.8, 0.01);
  }
  // The play-field keeps its whole multiples.
  EXPECT_TRUE(ScaleOptionsFor({320, 200}, true, true).integerOnly);
  EXPECT_FALSE(ScaleOptionsFor({320, 200}, true, false).integerOnly);
}

TEST(Layout, ScaledSourceIsAlwaysWholeMultiplesOfThePixel) {
  for (int w = 50; w < 2000; w += 37) {
    for (int h = 50; h < 1500; h += 41) {
      const auto layout = LayOut(kScreen, {320, 240}, {w, h}, {});
      ASSERT_EQ(layout.prescaled.w % 320, 0);
      ASSERT_EQ(layout.prescaled.h % 200, 0);
      // The smooth step stretches by less than one pixel, or shrinks a picture too big.
      for (auto [pre, dest, unit] : {std::tuple{layout.prescaled.w, layout.dest.w, 320},
                                     std::tuple{layout.prescaled.h, layout.dest.h, 200}}) {
        if (dest >= unit) {
          ASSERT_LE(pre, dest);
          ASSERT_GT(pre + unit, dest);
        } else {
          ASSERT_EQ(pre, unit);
        }
      }
      ASSERT_LE(layout.dest.w, w);
      ASSERT_LE(layout.dest.h, h);
      ASSERT_TRUE(layout.dest.w == w || layout.dest.h == h);
    }
  }
}

TEST(Layout, FirstWindowFitsTheDesktop) {
  struct Case {
    Size display;
    int scale;
    Size desktop;
    bool integerOnly;
    Size size;
  };
  const Case cases[] = {
      {{320, 240}, 0, {1920, 1080}, false, {960, 720}},
      {{320, 240}, 0, {1024, 700}, false, {640, 480}},
      {{320, 240}, 0, {600, 400}, false, {320, 240}},
      {{320, 240}, 0, {0, 0}, false, {960, 720}},         // the desktop not known
      {{320, 240}, 5, {0, 0}, false, {1600, 1200}},       // as asked
      {{320, 240}, 5, {1920, 1080}, false, {1280, 960}},  // as far as the desktop holds it
      {{320, 240}, 16, {600, 400}, false, {320, 240}},
      {{320, 200}, 0, {1920, 1080}, false, {960, 600}},
      // Whole multiples: 3 x 4 at three times, 4 x 5 at four, 5 x 6 at five.
      {{320, 240}, 0, {1920, 1080}, true, {960, 800}},
      {{320, 240}, 4, {0, 0}, true, {1280, 1000}},
      {{320, 240}, 5, {0, 0}, true, {1600, 1200}},
      {{320, 200}, 4, {0, 0}, true, {1280, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.display.h << " " << c.scale << " " << c.desktop.w << " " << c.integerOnly);
    const Size size = InitialWindowSize(kScreen, c.display, c.scale, c.desktop, c.integerOnly);
    EXPECT_EQ(size, c.size);
    // A window of that size shows the picture at that size, with nothing around it.
    const auto layout = LayOut(kScreen, c.display, size, {c.display.h == 240, c.integerOnly});
    EXPECT_EQ(layout.dest, (Rect{0, 0, size.w, size.h}));
  }
}

}  // namespace
}  // namespace host
