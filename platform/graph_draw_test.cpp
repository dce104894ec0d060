/*
 * Checks the drawing core by drawing into a state and a video window and reading the pixels back.
 * A test sets colour, fill and write mode in the state, draws, then compares single pixels, the
 * box InkBox reports, or a copy of the window taken beforehand. Pixel (x, y) is byte y * 320 + x
 * of the window, which goes on past the 64,000 bytes of the screen, so some tests look there for
 * stray writes. Outlines from Circle and Rectangle also serve as the borders FloodFill is tested
 * against.
 */
#include "platform/graph_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/graph_test_support.h"

namespace pc::bgi {
namespace {

using testing::Box;
using testing::InkBox;
using testing::Mode0;
using testing::Scribble;

TEST(GraphDraw, FilledSmallCircleCapturesAsTheSmallBallsDisc) {
  Mode0 m;
  m.state.color = 5;
  // The vertical radius is 4 * 5 / 6 = 3.33, rounded to 3, so the outline covers rows 7 to 13.
  Circle(m.state, *m.vga, 10, 10, 4);
  FloodFill(m.state, *m.vga, 10, 10, 5);
  EXPECT_EQ(InkBox(*m.vga), (Box{6, 7, 14, 13})) << "the disc lies in columns 6..14, rows 7..13";

  // The captured rectangle runs to column 15, one past the disc, which makes it 10 pixels wide and
  // the image 74 bytes.
  ASSERT_EQ(ImageSize(6, 7, 15, 13), 4u + 10 * 7);
  std::vector<std::uint8_t> image(4 + 70);
  GetImage(*m.vga, 6, 7, 15, 13, image.data(), image.size());
  EXPECT_EQ(image, testing::SmallBallDiscImage());
}

TEST(GraphDraw, CircleHeightFollowsTheModeAspect) {
  struct Case {
    int radius;
    int rows;  // 2 * round(radius * 5 / 6) + 1
  };
  // Radius 1 gives 0.83, which must round up to 1 and make 3 rows; cutting off the fraction would
  // flatten the circle to a single row. Radius 90 gives 75 and rows 25 to 175, still wholly on the
  // screen, so clipping does not affect the box.
  for (const Case c : {Case{0, 1}, {1, 3}, {4, 7}, {6, 11}, {30, 51}, {90, 151}}) {
    Mode0 m;
    m.state.color = 7;
    Circle(m.state, *m.vga, 160, 100, c.radius);
    const Box box = InkBox(*m.vga);
    EXPECT_EQ(box, (Box{160 - c.radius, 100 - c.rows / 2, 160 + c.radius, 100 + c.rows / 2}))
        << "radius " << c.radius;
  }
}

TEST(GraphDraw, CircleIsCopiedAndClosedAtAnyWriteMode) {
  Mode0 m;
  m.state.color = 9;
  m.state.writeMode = graph::XorPut;
  // With the screen already in the circle's colour, an exclusive-or would turn 9 into 9 ^ 9 = 0
  // and show up in the box; a copy changes nothing.
  std::fill_n(m.vga->window.begin(), kScreenBytes, std::uint8_t{9});
  Circle(m.state, *m.vga, 100, 100, 12);
  EXPECT_EQ(InkBox(*m.vga, 9), Box{}) << "a circle over its own colour stays in that colour";

  std::fill_n(m.vga->window.begin(), kScreenBytes, std::uint8_t{0});
  Circle(m.state, *m.vga, 100, 100, 12);
  m.state.fill = {graph::SolidFill, 3};
  // The fill starts outside, at the corner, so a gap in the outline would let it reach the centre.
  // The vertical radius is 12 * 5 / 6 = 10 and the top of the circle is row 90, so (100, 80) lies
  // outside and must be filled.
  FloodFill(m.state, *m.vga, 0, 0, 9);
  EXPECT_EQ(m.at(100, 100), 0) << "the fill got inside the circle";
  EXPECT_EQ(m.at(100, 80), 3);
}

TEST(GraphDraw, BarAndRectangleTakeCornersInEitherOrder) {
  struct Corners {
    int x1, y1, x2, y2;
  };
  // The same rectangle given by each of its two diagonals, in both directions; the results must
  // not differ.
  const Corners orders[] = {{20, 30, 60, 45}, {60, 45, 20, 30}, {60, 30, 20, 45}, {20, 45, 60, 30}};
  for (const Corners c : orders) {
    Mode0 bar;
    bar.state.fill = {graph::SolidFill, 15};
    Bar(bar.state, *bar.vga, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(InkBox(*bar.vga), (Box{20, 30, 60, 45}));
    for (int y = 30; y <= 45; ++y) {
      for (int x = 20; x <= 60; ++x) ASSERT_EQ(bar.at(x, y), 15) << x << "," << y;
    }

    Mode0 outline;
    outline.state.color = 5;
    Rectangle(outline.state, *outline.vga, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(InkBox(*outline.vga), (Box{20, 30, 60, 45}));
    for (int x = 20; x <= 60; ++x) {
      EXPECT_EQ(outline.at(x, 30), 5);
      EXPECT_EQ(outline.at(x, 45), 5);
    }
    for (int y = 30; y <= 45; ++y) {
      EXPECT_EQ(outline.at(20, y), 5);
      EXPECT_EQ(outline.at(60, y), 5);
    }
    EXPECT_EQ(outline.at(40, 38), 0) << "a rectangle is an outline";
  }
}

TEST(GraphDraw, BarFillsWithTheFillNotTheDrawingColour) {
  Mode0 m;
  m.state.color = 5;
  // The write mode is set to exclusive-or to show that Bar ignores it: over the scribbled picture,
  // an exclusive-or would leave 15 mixed with what lay below instead of plain 15.
  m.state.writeMode = graph::XorPut;
  m.state.fill = {graph::SolidFill, 15};
  Scribble(*m.vga);
  Bar(m.state, *m.vga, 100, 50, 103, 100);
  EXPECT_EQ(m.at(100, 50), 15);
  EXPECT_EQ(m.at(103, 100), 15);
  m.state.fill = {0, 15};  // the empty pattern paints the background
  Bar(m.state, *m.vga, 100, 50, 103, 100);
  EXPECT_EQ(m.at(101, 70), 0);
}

TEST(GraphDraw, ExclusiveOrRectangleDrawnTwiceLeavesTheScreen) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // Ordinary, a single line, a single pixel, partly off the screen.
  for (const Case c :
       {Case{0, 20, 319, 199}, {10, 10, 10, 50}, {7, 7, 7, 7}, {-30, 150, 40, 260}}) {
    Mode0 m;
    Scribble(*m.vga);
    const auto before = m.vga->window;
    m.state.color = 0x5A;
    m.state.writeMode = graph::XorPut;
    Rectangle(m.state, *m.vga, c.x1, c.y1, c.x2, c.y2);
    EXPECT_NE(m.vga->window, before);
    // The corner is looked up only when it is on the screen. For (-30, 150) the index would be 150
    // * 320 - 30 = 47970, which is the unrelated pixel (290, 149).
    if (c.x1 >= 0 && c.y1 >= 0) {
      // Two edges share the corner. If each drew it, the second exclusive-or would cancel the
      // first and the pixel would look untouched. In the case of the single pixel, all four edges
      // fall on it.
      EXPECT_EQ(m.vga->window[c.y1 * 320 + c.x1], before[c.y1 * 320 + c.x1] ^ 0x5A)
          << "the corner is drawn once";
    }
    // Since a ^ c ^ c = a, the second call undoes the first, provided both touch the same pixels
    // once each.
    Rectangle(m.state, *m.vga, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(m.vga->window, before) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(GraphDraw, EverythingIsClippedToTheScreen) {
  Mode0 m;
  m.state.color = 4;
  m.state.fill = {graph::SolidFill, 6};
  // Clipped, this leaves rows 190 to 199 over the full width.
  Bar(m.state, *m.vga, -50, 190, 400, 300);
  Rectangle(m.state, *m.vga, -10, -10, 330, 5);
  Circle(m.state, *m.vga, 315, 100, 20);
  // An unclipped row 200 would begin at byte 200 * 320 = 64,000, still inside the window, so the
  // write would go unnoticed without this loop.
  for (std::size_t i = kScreenBytes; i < m.vga->window.size(); ++i) {
    ASSERT_EQ(m.vga->window[i], 0) << "byte " << i << " beyond the screen";
  }
  EXPECT_EQ(m.at(0, 199), 6);
  EXPECT_EQ(m.at(319, 190), 6);
  EXPECT_EQ(m.at(0, 5), 4) << "the bottom edge of the rectangle";
  EXPECT_EQ(m.at(0, 0), 0) << "its left edge is off the screen";
  EXPECT_EQ(m.at(295, 100), 4) << "the circle's left end";
  // The circle reaches column 335 unclipped, and that index falls in column 15 of the next row.
  // Its vertical radius is 17, so rows 80 to 120 hold any wrapped pixel, clear of the rectangle
  // above and the bar below.
  for (int y = 80; y <= 120; ++y) {
    for (int x = 0; x <= 16; ++x) ASSERT_EQ(m.at(x, y), 0) << "wrapped to " << x << "," << y;
  }
}

TEST(GraphDraw, FloodFillStopsAtTheBorderOnly) {
  Mode0 m;
  m.state.color = 5;
  Rectangle(m.state, *m.vga, 50, 50, 80, 70);
  m.vga->window[60 * 320 + 60] = 9;  // another colour inside is filled over
  m.vga->window[65 * 320 + 70] = 5;  // a lone border pixel inside is left alone
  m.state.fill = {graph::SolidFill, 12};
  FloodFill(m.state, *m.vga, 55, 55, 5);
  EXPECT_EQ(m.at(60, 60), 12);
  EXPECT_EQ(m.at(70, 65), 5);
  // The interior is columns 51 to 79 and rows 51 to 69, so this is its far corner, diagonally
  // opposite the start.
  EXPECT_EQ(m.at(79, 69), 12);
  EXPECT_EQ(m.at(50, 50), 5);
  EXPECT_EQ(m.at(49, 60), 0) << "the fill leaked out";
  EXPECT_EQ(InkBox(*m.vga), (Box{50, 50, 80, 70}));

  // Starts that must do nothing. Taken as a plain index, (-1, 60) would be pixel (319, 59), and
  // (60, 200) would be a byte of the window beyond the screen.
  const auto before = m.vga->window;
  FloodFill(m.state, *m.vga, 50, 60, 5);   // on the border
  FloodFill(m.state, *m.vga, -1, 60, 5);   // off the screen
  FloodFill(m.state, *m.vga, 60, 200, 5);  // below the screen
  EXPECT_EQ(m.vga->window, before);
}

TEST(GraphDraw, FloodFillOfTheWholeScreenEndsAtItsEdges) {
  Mode0 m;
  m.state.fill = {graph::SolidFill, 200};
  // No pixel has the border colour 5, so the screen's edges are all that stops the fill.
  FloodFill(m.state, *m.vga, 160, 100, 5);
  EXPECT_TRUE(std::all_of(m.vga->window.begin(), m.vga->window.begin() + kScreenBytes,
                          [](std::uint8_t p) { return p == 200; }));
  EXPECT_TRUE(std::all_of(m.vga->window.begin() + kScreenBytes, m.vga->window.end(),
                          [](std::uint8_t p) { return p == 0; }));
}

TEST(GraphDraw, GetImageWritesNoMoreThanItsCapacity) {
  Mode0 m;
  Scribble(*m.vga);
  const std::size_t full = ImageSize(10, 10, 19, 14);
  ASSERT_EQ(full, 4u + 50);
  // The capacities end the image before the header, inside it, right after it, inside the third
  // row (26 pixels), one byte short, exactly at the end and past it.
  for (std::size_t capacity : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{30},
                               full - 1, full, full + 10}) {
    // The buffer is larger than the largest capacity and filled with a marker, so a write past the
    // allowed length shows up as a changed byte.
    std::vector<std::uint8_t> buffer(full + 16, 0xEE);
    GetImage(*m.vga, 19, 14, 10, 10, buffer.data(), capacity);
    const std::size_t written = std::min(capacity, full);
    for (std::size_t i = written; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xEE) << "capacity " << capacity << ", byte " << i;
    }
    // The header for 10 by 5 pixels: width - 1 = 9 and height - 1 = 4, low byte first. A shortened
    // capture must equal the start of the full one.
    std::vector<std::uint8_t> expected = {9, 0, 4, 0};
    for (int y = 10; y <= 14; ++y) {
      for (int x = 10; x <= 19; ++x) expected.push_back(m.at(x, y));
    }
    for (std::size_t i = 0; i < written; ++i) {
      ASSERT_EQ(buffer[i], expected[i]) << "capacity " << capacity << ", byte " << i;
    }
  }
}

TEST(GraphDraw, GetImageReadsZeroOffTheScreen) {
  Mode0 m;
  std::fill_n(m.vga->window.begin(), kScreenBytes, std::uint8_t{7});
  std::vector<std::uint8_t> image(ImageSize(318, 198, 321, 201));
  GetImage(*m.vga, 318, 198, 321, 201, image.data(), image.size());
  // The rectangle is 4 by 4, but only columns 318 and 319 of rows 198 and 199 are on the screen:
  // two rows of 7, 7, 0, 0, then two rows of zeros.
  const std::vector<std::uint8_t> expected = {3, 0, 3, 0, 7, 7, 0, 0, 7, 7,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(image, expected);
}

TEST(GraphDraw, ClearScreenBlanksThePictureAndHomesThePosition) {
  Mode0 m;
  Scribble(*m.vga);
  // The first byte past the screen, set as a marker. ClearScreen must leave it alone, whereas
  // setting a mode clears the whole window.
  m.vga->window[kScreenBytes] = 42;
  m.state.x = 5;
  m.state.y = 6;
  ClearScreen(m.state, *m.vga);
  EXPECT_EQ(InkBox(*m.vga), Box{});
  EXPECT_EQ(m.vga->window[kScreenBytes], 42) << "only the 64,000 shown bytes are the screen";
  EXPECT_EQ(m.state.x, 0);
  EXPECT_EQ(m.state.y, 0);
}

}  // namespace
}  // namespace pc::bgi
