/*
 * The scaler's output is checked against a slow reference that really builds the enlarged picture
 * and samples it in floating point. Further tests check that a partial redraw ends in the same
 * pixels as a full one, and that blending stays at the edges between source pixels. The pictures
 * are small and made by formula, with a palette in which no two entries share a channel value, so
 * that a wrong source pixel shows as a wrong colour.
 */
#include "host/sdl/sharp_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace host {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

std::array<std::uint32_t, 256> Colors() {
  std::array<std::uint32_t, 256> c{};
  for (int i = 0; i < 256; ++i) {
    // 37 and 91 are odd, so modulo 256 each channel takes 256 different values over the palette.
    c[i] = kBlack | static_cast<std::uint32_t>((i * 37) & 0xFF) << 16 |
           static_cast<std::uint32_t>((i * 91) & 0xFF) << 8 | static_cast<std::uint32_t>(255 - i);
  }
  return c;
}

// The two steps done the slow way, in exact arithmetic (the scaler rounds twice, so it may be
// two steps off in a channel): an enlarged copy by whole multiples, then each output pixel
// sampled linearly from it at its centre.
std::vector<std::uint32_t> Reference(const std::vector<std::uint8_t>& src, Size s, Size pre,
                                     Size dest) {
  const auto colors = Colors();
  std::vector<double> big(static_cast<std::size_t>(pre.w * pre.h) * 3);
  for (int y = 0; y < pre.h; ++y) {
    for (int x = 0; x < pre.w; ++x) {
      // Integer division undoes the whole multiple: with 20 rows enlarged to 60, row 5 comes from
      // 5 * 20 / 60 = 1.
      const std::uint32_t c = colors[src[(y * s.h / pre.h) * s.w + x * s.w / pre.w]];
      for (int k = 0; k < 3; ++k) big[(y * pre.w + x) * 3 + k] = (c >> (16 - 8 * k)) & 0xFF;
    }
  }
  // Gives the two neighbours of a sampling position and the fraction between them. The clamp makes
  // positions beyond the outermost pixel centres take the edge pixel unmixed.
  auto sample = [&](double u, int n) {
    u = std::clamp(u, 0.0, n - 1.0);
    const int u0 = static_cast<int>(u);
    return std::tuple{u0, std::min(u0 + 1, n - 1), u - u0};
  };
  std::vector<std::uint32_t> out(static_cast<std::size_t>(dest.w * dest.h));
  for (int y = 0; y < dest.h; ++y) {
    // At equal sizes the sampling position is the pixel itself, so the second step is left out.
    const auto [y0, y1, fy] =
        pre.h == dest.h ? std::tuple{y, y, 0.0} : sample((y + 0.5) * pre.h / dest.h - 0.5, pre.h);
    for (int x = 0; x < dest.w; ++x) {
      const auto [x0, x1, fx] =
          pre.w == dest.w ? std::tuple{x, x, 0.0} : sample((x + 0.5) * pre.w / dest.w - 0.5, pre.w);
      std::uint32_t c = kBlack;
      for (int k = 0; k < 3; ++k) {
        auto at = [&](int yy, int xx) { return big[(yy * pre.w + xx) * 3 + k]; };
        // Mixes across within both rows, then down between them. Nothing is rounded until the
        // channel is stored.
        const double v = (at(y0, x0) * (1 - fx) + at(y0, x1) * fx) * (1 - fy) +
                         (at(y1, x0) * (1 - fx) + at(y1, x1) * fx) * fy;
        c |= static_cast<std::uint32_t>(std::lround(v)) << (16 - 8 * k);
      }
      out[static_cast<std::size_t>(y) * dest.w + x] = c;
    }
  }
  return out;
}

// The largest difference in any one of red, green and blue; alpha is not compared.
int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int k = 0; k < 24; k += 8)
    d = std::max(d,
                 std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)));
  return d;
}

TEST(SharpScale, MatchesTheTwoStepsDoneSlowly) {
  const Size src{32, 20};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(src.w * src.h));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  // The 20 x 15 area is smaller than the source. With integerOnly the picture stays 32 x 20 there,
  // at x = -6 and y = -2, which tests the clipping on all four sides.
  for (Size area :
       {Size{96, 72}, Size{200, 150}, Size{64, 40}, Size{100, 100}, Size{20, 15}, Size{333, 201}}) {
    for (bool integerOnly : {false, true}) {
      SCOPED_TRACE(testing::Message() << area.w << "x" << area.h << " integer " << integerOnly);
      const auto layout = LayOut(src, DisplayShape(src, true), area, {true, integerOnly});
      // Drawn pixels have alpha 0xFF, so a border pixel the scaler left out keeps this filling and
      // fails the comparison with black.
      std::vector<std::uint32_t> out(static_cast<std::size_t>(area.w * area.h), 0x12345678u);
      SharpScale(pixels.data(), ScaleTaps(src, layout), Colors(), area, out.data(), area.w);
      const Rect& d = layout.dest;
      const auto expected = Reference(pixels, src, layout.prescaled, {d.w, d.h});
      for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
          const std::uint32_t got = out[static_cast<std::size_t>(y) * area.w + x];
          const bool inside = x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h;
          if (!inside) {
            ASSERT_EQ(got, kBlack) << x << "," << y;
            continue;
          }
          // The reference holds the picture alone, so window coordinates are taken relative to its
          // corner.
          const std::uint32_t want = expected[static_cast<std::size_t>(y - d.y) * d.w + (x - d.x)];
          ASSERT_LE(ChannelDistance(got, want), 2) << x << "," << y;
        }
      }
    }
  }
}

TEST(SharpScale, RedrawsOnlyTheRowsOfChangedSourceRows) {
  // The picture comes out as 96 x 72 at window row 9, leaving black bands above and below that the
  // partial redraw must not lose.
  const Size src{32, 20}, area{96, 90};
  std::vector<std::uint8_t> before(static_cast<std::size_t>(src.w * src.h), 3);
  auto after = before;
  for (int x = 5; x < 9; ++x) after[static_cast<std::size_t>(7 * src.w) + x] = 200;  // row 7
  const auto layout = LayOut(src, DisplayShape(src, true), area, {});
  std::vector<std::uint32_t> full(static_cast<std::size_t>(area.w * area.h));
  std::vector<std::uint32_t> partial(full.size());
  // Without changedRows all 90 window rows are drawn, black ones included, and join into a single
  // band.
  EXPECT_EQ(
      SharpScale(before.data(), ScaleTaps(src, layout), Colors(), area, partial.data(), area.w),
      (std::vector<RowBand>{{0, area.h}}));
  std::vector<bool> changed(src.h, false);
  changed[7] = true;
  const auto bands = SharpScale(after.data(), ScaleTaps(src, layout), Colors(), area,
                                partial.data(), area.w, &changed);
  SharpScale(after.data(), ScaleTaps(src, layout), Colors(), area, full.data(), area.w);
  // `partial` still holds the first picture outside the redrawn band, so a row wrongly skipped
  // would differ here.
  EXPECT_EQ(partial, full);
  // Row 7 of 20 makes 3.6 of the picture's 72 rows, and the blends at its edges.
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_GE(bands[0].h, 3);
  EXPECT_LE(bands[0].h, 6);
  // Source row 7 covers window rows from 9 + 7 * 72 / 20 = 34 up to 9 + 8 * 72 / 20 = 37, and the
  // band has to enclose them.
  EXPECT_LE(bands[0].y, layout.dest.y + 7 * layout.dest.h / src.h);
  EXPECT_GE(bands[0].y + bands[0].h, layout.dest.y + 8 * layout.dest.h / src.h);
}

TEST(SharpScale, OnlyPixelEdgesAreSmoothed) {
  // 200 rows shown as 720: three copies of each row, and between each two rows one or two rows
  // (1.2 output rows a prescaled row) that blend them.
  const auto taps = AxisTaps(200, 600, 720);
  int blended = 0;
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const Tap& t = taps[i];
    ASSERT_TRUE(t.second == t.first || t.second == t.first + 1) << i;
    if (i > 0) {
      // Source rows may only move forward, as SharpScale() keeps just the last two it has spread.
      ASSERT_GE(t.first, taps[i - 1].first);
    }
    if (t.weight != 0) ++blended;
  }
  EXPECT_EQ(taps.front().first, 0);
  EXPECT_EQ(taps.back().second, 199);
  // 200 rows have 199 edges between them. Samples lie 600 / 720 = 0.83 of a prescaled row apart,
  // so each gap of one prescaled row at an edge catches at least one of them and at most two.
  EXPECT_GE(blended, 199);
  EXPECT_LE(blended, 2 * 199);
  // Whole multiples take no blending at all.
  for (const Tap& t : AxisTaps(320, 960, 960)) EXPECT_EQ(t.weight, 0);
}

}  // namespace
}  // namespace host
