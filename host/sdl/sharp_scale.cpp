/*
 * Palette indices become 32-bit window pixels in one pass, without the enlarged picture in between
 * ever being built. AxisTaps() works out which one or two source pixels each output pixel comes
 * from and how they mix, and ScaleTaps keeps that for both axes. SharpScale() walks the window
 * from top to bottom, colours and stretches the source rows a window row needs, and blends them.
 * The two-row cache and the joining of bands both rely on that downward order.
 */
#include "host/sdl/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

// Mixes two colours, `weight` running from 0 (all `a`) to 256 (all `b`). Red and blue lie far
// enough apart to share one multiplication; green goes separately so that its product does not run
// into theirs. Channels of 16 and 32 at weight 64 give (16 * 192 + 32 * 64) / 256 = 20.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int weight) {
  if (weight == 0 || a == b) return a;
  const std::uint32_t w = static_cast<std::uint32_t>(weight), v = 256 - w;
  const std::uint32_t rb = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8 & 0xFF00FF;
  const std::uint32_t g = ((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8 & 0x00FF00;
  return 0xFF000000u | rb | g;
}

// Blend() across a row, `weight` the same for every pixel, four pixels at a time. Without Blend's
// shortcut for equal colours the sum comes out the same: a channel times 256, shifted back. Every
// colour is opaque.
void BlendRow(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n,
              int weight) {
  using Pixels = std::uint32_t __attribute__((vector_size(16)));
  const std::uint32_t w = static_cast<std::uint32_t>(weight), v = 256 - w;
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Pixels pa, pb;
    // Copied rather than read through a vector pointer, since a row that starts at any pixel need
    // not be aligned to 16 bytes.
    std::memcpy(&pa, a + x, sizeof pa);
    std::memcpy(&pb, b + x, sizeof pb);
    const Pixels rb = ((pa & 0xFF00FF) * v + (pb & 0xFF00FF) * w) >> 8 & 0xFF00FF;
    const Pixels g = ((pa & 0x00FF00) * v + (pb & 0x00FF00) * w) >> 8 & 0x00FF00;
    const Pixels o = rb | g | 0xFF000000u;
    std::memcpy(out + x, &o, sizeof o);
  }
  for (; x < n; ++x) out[x] = Blend(a[x], b[x], weight);
}

}  // namespace

std::vector<Tap> AxisTaps(int source, int prescaled, int dest) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(dest, 0)));
  const int multiple = std::max(1, prescaled / std::max(source, 1));
  for (int i = 0; i < dest; ++i) {
    Tap& t = taps[static_cast<std::size_t>(i)];
    // With no fraction left each output pixel is a plain copy.
    if (prescaled == dest) {
      t.first = t.second = i / multiple;
      continue;
    }
    // Linear filtering samples the prescaled picture at the output pixel's centre.
    const double u = std::clamp((i + 0.5) * prescaled / dest - 0.5, 0.0, prescaled - 1.0);
    const int u0 = static_cast<int>(u);
    const int u1 = std::min(u0 + 1, prescaled - 1);
    t.first = u0 / multiple;
    t.second = u1 / multiple;
    // Two prescaled pixels out of the same source pixel have one colour, so only a source pixel's
    // edge is blended. For 200 rows by way of 600 to 720, output row 3 samples at 2.417: prescaled
    // rows 2 and 3, source rows 0 and 1, weight 107.
    t.weight = t.first == t.second ? 0 : static_cast<int>(std::lround((u - u0) * 256));
    // Rounding can reach 256, which is the second pixel alone. Stored with weight 0, it takes the
    // plain copy paths, which test for that.
    if (t.weight == 256) t = {t.second, t.second, 0};
  }
  return taps;
}

// Members are initialised in the order the struct declares them, and wholeColumns reads columns,
// so it has to stay declared after it.
ScaleTaps::ScaleTaps(Size source, const PictureLayout& layout)
    : source(source),
      layout(layout),
      columns(AxisTaps(source.w, layout.prescaled.w, layout.dest.w)),
      rows(AxisTaps(source.h, layout.prescaled.h, layout.dest.h)),
      wholeColumns(
          std::all_of(columns.begin(), columns.end(), [](const Tap& t) { return t.weight == 0; })) {
  if (!wholeColumns) return;
  for (std::size_t x = 0; x < columns.size(); ++x) {
    if (x == 0 || columns[x].first != columns[x - 1].first) {
      // Source pixels that no output column uses get a run of 0. Nine pixels shrunk to three use
      // 1, 4 and 7, giving the runs 0, 1, 0, 0, 1, 0, 0, 1.
      columnRuns.resize(static_cast<std::size_t>(columns[x].first) + 1, 0);
    }
    ++columnRuns.back();
  }
}

bool ScaleTaps::fits(Size s, const PictureLayout& l) const {
  return s == source && l.dest == layout.dest && l.prescaled == layout.prescaled;
}

std::vector<RowBand> SharpScale(const std::uint8_t* pixels, const ScaleTaps& taps,
                                const std::array<std::uint32_t, 256>& colors, Size area,
                                std::uint32_t* out, int pitch,
                                const std::vector<bool>* changedRows) {
  const Size source = taps.source;
  std::vector<RowBand> bands;
  auto drawn = [&](int y) {
    if (!bands.empty() && bands.back().y + bands.back().h == y) {
      ++bands.back().h;
    } else {
      bands.push_back({y, 1});
    }
  };
  const Rect& d = taps.layout.dest;
  const std::vector<Tap>& columns = taps.columns;
  const std::vector<Tap>& rows = taps.rows;
  // The visible part of the picture, which may be larger than the window with --integer.
  const int x0 = std::max(0, -d.x), x1 = std::min(d.w, area.w - d.x);
  // A 320 x 200 picture in a 100 x 100 window lies at x = -110, y = -50, so its columns 110 to 209
  // and rows 50 to 149 are drawn.
  const int y0 = std::max(0, -d.y), y1 = std::min(d.h, area.h - d.y);
  // Source rows spread across, the last two kept.
  std::vector<std::uint32_t> spread[2] = {std::vector<std::uint32_t>(std::max(d.w, 0)),
                                          std::vector<std::uint32_t>(std::max(d.w, 0))};
  int spreadRow[2] = {-1, -1};
  auto row = [&](int sy) -> const std::uint32_t* {
    for (int i = 0; i < 2; ++i) {
      if (spreadRow[i] == sy) return spread[i].data();
    }
    // A blended window row holds a pointer to the row above while asking for this one, so that
    // buffer must not be overwritten.
    const int i = spreadRow[0] == sy - 1 ? 1 : 0;  // keep the row just above
    const std::uint8_t* from = pixels + sy * source.w;
    std::uint32_t* to = spread[i].data();
    if (taps.wholeColumns && x0 == 0 && x1 == d.w) {
      // The runs fill the row from its left end without looking at x0, hence only for a picture
      // visible across its full width.
      for (std::size_t sx = 0; sx < taps.columnRuns.size(); ++sx) {
        to = std::fill_n(to, taps.columnRuns[sx], colors[from[sx]]);
      }
    } else if (taps.wholeColumns) {
      for (int x = x0; x < x1; ++x) {
        to[x] = colors[from[columns[static_cast<std::size_t>(x)].first]];
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        const Tap& t = columns[static_cast<std::size_t>(x)];
        to[x] = Blend(colors[from[t.first]], colors[from[t.second]], t.weight);
      }
    }
    spreadRow[i] = sy;
    return spread[i].data();
  };
  for (int y = 0; y < area.h; ++y) {
    std::uint32_t* line = out + y * pitch;
    const int py = y - d.y;  // the row of the picture
    if (py < y0 || py >= y1 || x1 <= x0) {
      // Rows above and below the picture do not depend on the source, so a partial redraw leaves
      // them as they are.
      if (!changedRows) {
        std::fill(line, line + area.w, kBlack);
        drawn(y);
      }
      continue;
    }
    const Tap& t = rows[static_cast<std::size_t>(py)];
    // A blended row has to be redrawn when either of its two source rows changed.
    if (changedRows && !(*changedRows)[static_cast<std::size_t>(t.first)] &&
        !(*changedRows)[static_cast<std::size_t>(t.second)]) {
      continue;
    }
    std::fill(line, line + std::max(0, d.x + x0), kBlack);
    std::fill(line + std::min(area.w, d.x + x1), line + area.w, kBlack);
    const std::uint32_t* a = row(t.first);
    if (t.weight == 0) {
      std::memcpy(line + d.x + x0, a + x0, static_cast<std::size_t>(x1 - x0) * 4);
    } else {
      const std::uint32_t* b = row(t.second);
      BlendRow(a + x0, b + x0, line + d.x + x0, x1 - x0, t.weight);
    }
    drawn(y);
  }
  return bands;
}

}  // namespace host
