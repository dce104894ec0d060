/*
 * Checks sprite drawing byte by byte over the whole 65,536-byte window, not just the visible part.
 * The window is first filled with a marker value, so a test can check both the pixels it expects
 * and, by counting changed bytes, that nothing else was written. RenderFrame erases its sprites
 * before it returns, so its test looks at a copy of the window that Monitor takes at each retrace,
 * and then at what is left afterwards.
 */
#include "game/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "game/program.h"
#include "game/state.h"
#include "modules/test_machine.h"
#include "platform/pc.h"

namespace prog {
namespace {

using testing::TestMachine;

// An image of w x h pixels numbered 1, 2, 3, ... row by row.
std::vector<std::uint8_t> Numbered(int w, int h) {
  // The header is two little-endian words, width - 1 and height - 1, so a width of 256 still fits
  // in the low byte.
  std::vector<std::uint8_t> image{static_cast<std::uint8_t>(w - 1), 0,
                                  static_cast<std::uint8_t>(h - 1), 0};
  for (int i = 1; i <= w * h; ++i) image.push_back(static_cast<std::uint8_t>(i));
  return image;
}

// Numbered images of 238 pixels or more contain this value as a pixel too, and the count of
// changed bytes must allow for it.
constexpr std::uint8_t kUntouched = 0xEE;

struct Sprites : ::testing::Test {
  // The member `tm` is constructed before this body runs, so the machine exists when its window is
  // filled.
  Sprites() { std::fill_n(pc::VideoWindow(), pc::kVideoWindowSize, kUntouched); }
  static std::uint8_t At(std::size_t offset) { return pc::VideoWindow()[offset]; }
  static std::size_t Changed() {
    return static_cast<std::size_t>(std::count_if(pc::VideoWindow(),
                                                  pc::VideoWindow() + pc::kVideoWindowSize,
                                                  [](std::uint8_t b) { return b != kUntouched; }));
  }
  TestMachine tm;
};

// An offset is y x 320 + x modulo 65,536. For the sprite at (100, 204) that is 65,380, which
// leaves room for 156 pixels; pixel 157 lands at offset 0 and pixel 256 at 99. The second row
// starts at 65,700 - 65,536 = 164 and ends at 419.
TEST_F(Sprites, NoClippingOffsetsWrapAtTheWindowsEnd) {
  struct Where {
    std::size_t offset;
    std::uint8_t pixel;
  };
  struct Case {
    const char* what;
    std::int16_t x, y;
    int w, h;
    std::vector<Where> where;
  };
  const Case cases[] = {
      {"inside", 10, 20, 2, 2, {{6410, 1}, {6411, 2}, {6730, 3}, {6731, 4}}},
      {"past column 319: on at column 0 of the next row",
       318,
       10,
       3,
       2,
       {{3518, 1}, {3519, 2}, {3520, 3}, {3838, 4}, {3840, 6}}},
      {"at x = 320: whole, one row lower", 320, 100, 2, 1, {{32320, 1}, {32321, 2}}},
      {"x = -5: the first columns at the end of the row above",
       -5,
       160,
       7,
       1,
       {{51195, 1}, {51199, 5}, {51200, 6}, {51201, 7}}},
      {"past offset 63,999 into the hidden bytes, then the top-left corner",
       100,
       204,
       256,
       2,
       {{65380, 1}, {65535, 156}, {0, 157}, {99, 0}, {164, 1}, {419, 0}}},
      {"the last row ending at the window's last byte", 0, 204, 256, 1, {{65280, 1}, {65535, 0}}},
      {"one byte further: the last pixel at offset 0", 1, 204, 256, 1, {{65281, 1}, {0, 0}}},
      {"a negative row", 0, -1, 3, 1, {{65216, 1}, {65218, 3}}},
      {"the largest negative position", -32768, -32768, 1, 1, {{32768, 1}}},
  };
  for (const Case& c : cases) {
    // The case before leaves its erased zeros behind, which would spoil the count.
    std::fill_n(pc::VideoWindow(), pc::kVideoWindowSize, kUntouched);
    const auto image = Numbered(c.w, c.h);
    DrawSprite(c.x, c.y, image);
    for (const Where& w : c.where) {
      // Pixel numbers wrap at 256: 0 stands for pixel 256, 1 for 257.
      EXPECT_EQ(At(w.offset), w.pixel) << c.what << " at " << w.offset;
    }
    // A pixel that has the marker's own value looks unchanged. The 256 x 2 sprite has two of them,
    // pixels 238 and 494, so 510 changed bytes are expected.
    EXPECT_EQ(Changed(), static_cast<std::size_t>(
                             c.w * c.h - std::count(image.begin() + 4, image.end(), kUntouched)))
        << c.what;
    EraseSprite(c.x, c.y, image);
    for (const Where& w : c.where)
      EXPECT_EQ(At(w.offset), 0) << c.what << " erased at " << w.offset;
    // Zero differs from the marker, so after erasing the full area counts, 512 bytes for that same
    // sprite.
    EXPECT_EQ(Changed(), static_cast<std::size_t>(c.w * c.h)) << c.what;
  }
}

TEST_F(Sprites, OnlyTheLowByteOfEachHeaderWordCounts) {
  std::vector<std::uint8_t> image = Numbered(3, 2);
  image[1] = 0x01;  // width - 1 = 0102h: still 3 wide
  image[3] = 0x7F;  // height - 1 = 7F01h: still 2 high
  DrawSprite(0, 0, image);
  EXPECT_EQ(At(2), 3);
  EXPECT_EQ(At(3), kUntouched);
  EXPECT_EQ(At(320), 4);
  EXPECT_EQ(At(640), kUntouched);
  // Had the high bytes counted, far more than 3 x 2 bytes would have changed.
  EXPECT_EQ(Changed(), 6u);
}

TEST_F(Sprites, ABufferOfZerosIsOnePixelOfColourZero) {
  const std::vector<std::uint8_t> zeros(370, 0);
  // A zero header means 1 x 1, and the pixel goes to 1 x 320 + 35 = 355.
  DrawSprite(35, 1, zeros);
  EXPECT_EQ(At(355), 0);
  EXPECT_EQ(Changed(), 1u);
}

TEST_F(Sprites, PixelsBeyondTheBufferAreDrawnAsZero) {
  // The header describes 4 x 3 pixels; the buffer holds 5 of them.
  const std::vector<std::uint8_t> image = {3, 0, 2, 0, 11, 12, 13, 14, 15};
  // The buffer runs out inside the second row, so one row mixes held and missing pixels and the
  // last has none held.
  DrawSprite(0, 0, image);
  const std::uint8_t expected[3][4] = {{11, 12, 13, 14}, {15, 0, 0, 0}, {0, 0, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(At(r * 320 + c), expected[r][c]) << r << "," << c;
  }
  EXPECT_EQ(Changed(), 12u);
}

// A buffer a few bytes short of what its header describes: the pixels it lacks are drawn as 0,
// never taken from the memory after it (here the rest of a larger array, all 0xAB).
TEST_F(Sprites, ABufferJustShortOfItsHeaderDrawsTheMissingPixelsAsZero) {
  // The rows are 4 wide, so one to three missing bytes cut the last row at each inner place, and
  // four remove it whole.
  for (std::size_t missing = 1; missing <= 4; ++missing) {
    SCOPED_TRACE(::testing::Message() << missing << " bytes short");
    std::fill_n(pc::VideoWindow(), pc::kVideoWindowSize, kUntouched);
    std::vector<std::uint8_t> memory = Numbered(4, 3);
    const std::size_t held = memory.size() - missing;
    // The filler is none of the pixel numbers 1 to 12, so a read past the span would show up.
    std::fill(memory.begin() + static_cast<std::ptrdiff_t>(held), memory.end(), 0xAB);
    DrawSprite(0, 0, std::span<const std::uint8_t>(memory).first(held));
    for (int i = 0; i < 12; ++i) {
      const auto pixel = static_cast<std::size_t>(i);
      // Pixel i sits at byte 4 + i, after the header.
      const std::uint8_t expected = 4 + pixel < held ? static_cast<std::uint8_t>(i + 1) : 0;
      EXPECT_EQ(At((i / 4) * 320 + i % 4), expected) << "pixel " << i;
    }
    EXPECT_EQ(Changed(), 12u);
  }
}

TEST_F(Sprites, DrawingTwiceLeavesWhatDrawingOnceDoes) {
  const auto image = Numbered(20, 5);
  DrawSprite(315, 198, image);
  std::vector<std::uint8_t> once(pc::VideoWindow(), pc::VideoWindow() + pc::kVideoWindowSize);
  // A plain copy can be repeated without effect, whereas an exclusive-or would bring the old
  // background back. The sprite also runs past column 319 and below row 199.
  DrawSprite(315, 198, image);
  EXPECT_TRUE(std::equal(once.begin(), once.end(), pc::VideoWindow()));
}

// What the monitor showed: the window at the last retrace.
struct Monitor : pc::HostSeam {
  // Each retrace overwrites the copy, so after RenderFrame it holds the window as it was at the
  // last retrace of the two it waited for, before the erasing.
  void retrace(std::int64_t, const pc::Monitor&) override {
    std::copy_n(pc::VideoWindow(), shown.size(), shown.begin());
  }
  std::array<std::uint8_t, pc::kVideoWindowSize> shown{};
};

template <std::size_t N>
void SetImage(ImageBuffer<N>& buffer, const std::vector<std::uint8_t>& image) {
  buffer.fill(0);
  std::copy(image.begin(), image.end(), buffer.begin());
}

TEST(RenderFrame, ShowsEachSpriteInItsPlaceAndErasesItAfterwards) {
  // Sprites of 2 x 1 pixels, each of its own colours.
  const std::vector<std::uint8_t> player = {1, 0, 0, 0, 11, 12}, shield = {1, 0, 0, 0, 21, 22},
                                  harpoon = {1, 0, 0, 0, 31, 32}, ball = {1, 0, 0, 0, 41, 42};
  struct Shown {
    int x, y;
    std::uint8_t pixel;
  };
  struct Case {
    const char* what;
    bool shield, harpoon, ball;
    std::vector<Shown> shown;
  };
  // The player at column 100; the harpoon at (130, 90); ball 3 at (200.5, 50.4).
  const Case cases[] = {
      {"the player alone", false, false, false, {{100, 160, 11}, {101, 160, 12}}},
      {"the shield up: five columns left of the player",
       true,
       false,
       false,
       {{100, 160, 11}, {101, 160, 12}, {95, 160, 21}, {96, 160, 22}}},
      {"the harpoon and a ball, at its rounded place",
       false,
       true,
       true,
       {{100, 160, 11},
        {101, 160, 12},
        {130, 90, 31},
        {131, 90, 32},
        {200, 50, 41},
        {201, 50, 42}}},
  };
  for (const Case& c : cases) {
    // Declared before the machine that is given its address, so it is destroyed after it.
    Monitor monitor;
    TestMachine tm({}, &monitor);
    std::fill_n(pc::VideoWindow(), pc::kVideoWindowSize, kUntouched);
    // Must come before the settings below, which it would wipe. It also leaves the other balls
    // inactive, so only ball 3 can appear.
    ResetProgramState();
    SetImage(playerImage, player);
    SetImage(shieldImage, shield);
    SetImage(harpoonImage, harpoon);
    SetImage(balls[3].image, ball);
    playerX = 100;
    shieldActive = c.shield;
    harpoonActive = c.harpoon;
    harpoonX = 130;
    harpoonY = 90;
    balls[3].active = c.ball;
    // Column 200 is expected, not 201: the half goes to the even neighbour.
    balls[3].x = 200.5L;
    balls[3].y = 50.4L;
    RenderFrame();

    std::array<std::uint8_t, pc::kVideoWindowSize> expected;
    expected.fill(kUntouched);
    for (const Shown& p : c.shown) expected[p.y * 320 + p.x] = p.pixel;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(int{monitor.shown[i]}, int{expected[i]})
          << c.what << ": shown at column " << i % 320 << ", row " << i / 320;
    }
    // Erasing writes colour 0 and does not bring back what was there, so the sprites' places end
    // as 0 and the rest keeps the marker.
    for (const Shown& p : c.shown) expected[p.y * 320 + p.x] = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(int{pc::VideoWindow()[i]}, int{expected[i]})
          << c.what << ": left after the frame at column " << i % 320 << ", row " << i / 320;
    }
  }
}

TEST_F(Sprites, WaitRetraceReturnsDuringARetrace) {
  WaitRetrace();
  // Bit 3 of port 3DAh is set while a vertical retrace is under way.
  EXPECT_EQ(pc::Port(0x3DA) & 0x08, 0x08);
  const pc::Nanos inside = tm.machine.now();
  WaitRetrace();  // already under way: at once
  // The machine's clock has not moved, so the second call did not wait.
  EXPECT_EQ(tm.machine.now(), inside);
}

}  // namespace
}  // namespace prog
