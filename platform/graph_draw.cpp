#include "platform/graph_draw.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/row_moves.h"

namespace pc::bgi {
namespace {

bool OnScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

std::size_t Offset(int x, int y) {
  return static_cast<std::size_t>(y) * kScreenWidth + x;
}

// a * num / den to the nearest integer, halves away from zero.
int ScaleRounded(int a, int num, int den) {
  const long long p = static_cast<long long>(a) * num * 2;
  const long long q = static_cast<long long>(den) * 2;
  return static_cast<int>(p >= 0 ? (p + den) / q : -((-p + den) / q));
}

}  // namespace

void PixelSet::add(int x, int y) {
  if (!OnScreen(x, y)) return;
  const std::size_t at = Offset(x, y);
  if (seen_[at]) return;
  seen_[at] = true;
  order_.push_back(static_cast<std::uint16_t>(at));
}

// Bresenham's line, one pixel in each step along the longer axis: step i of `major` is at
// floor((2 minor i + major) / (2 major)) along the shorter one. Only the steps on the screen are
// visited, so that a line far longer than the screen (a stroked font's glyph at a huge scale)
// costs no more than one across it.
void PixelSet::addLine(int x0, int y0, int x1, int y1) {
  const long long dx = std::llabs(static_cast<long long>(x1) - x0);
  const long long dy = std::llabs(static_cast<long long>(y1) - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  if (major == 0) {
    add(x0, y0);
    return;
  }
  const long long start = xMajor ? x0 : y0, step = xMajor ? sx : sy;
  const long long size = xMajor ? kScreenWidth : kScreenHeight;
  const long long first = std::max(0LL, step > 0 ? -start : start - (size - 1));
  const long long last = std::min(major, step > 0 ? size - 1 - start : start);
  for (long long i = first; i <= last; ++i) {
    const long long j = (2 * minor * i + major) / (2 * major);
    if (xMajor) {
      add(static_cast<int>(x0 + sx * i), static_cast<int>(y0 + sy * j));
    } else {
      add(static_cast<int>(x0 + sx * j), static_cast<int>(y0 + sy * i));
    }
  }
}

void PixelSet::paint(Vga& vga, std::uint8_t color, std::int16_t writeMode) const {
  for (std::uint16_t at : order_) {
    if (writeMode == graph::XorPut) {
      vga.window[at] ^= color;
    } else {
      vga.window[at] = color;
    }
  }
}

std::uint8_t FillColor(const GraphState& state) {
  return state.fill.pattern == 0 ? 0 : static_cast<std::uint8_t>(state.fill.color);
}

void ClearScreen(GraphState& state, Vga& vga) {
  std::fill_n(vga.window.begin(), kScreenBytes, std::uint8_t{0});
  state.x = 0;
  state.y = 0;
}

void Rectangle(const GraphState& state, Vga& vga, int x1, int y1, int x2, int y2) {
  PixelSet pixels;
  pixels.addLine(x1, y1, x2, y1);
  pixels.addLine(x2, y1, x2, y2);
  pixels.addLine(x2, y2, x1, y2);
  pixels.addLine(x1, y2, x1, y1);
  pixels.paint(vga, static_cast<std::uint8_t>(state.color), state.writeMode);
}

void Bar(const GraphState& state, Vga& vga, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  const std::uint8_t color = FillColor(state);
  if (x1 > x2) return;
  for (int y = y1; y <= y2; ++y) FillRow(&vga.window[Offset(x1, y)], color, x2 - x1 + 1);
}

void Circle(const GraphState& state, Vga& vga, int cx, int cy, int radius) {
  const long long rx = radius;
  const long long ry = ScaleRounded(radius, state.modeInfo.aspectNum, state.modeInfo.aspectDen);
  const auto color = static_cast<std::uint8_t>(state.color);
  auto plot4 = [&](long long x, long long y) {
    for (long long px : {cx - x, cx + x}) {
      for (long long py : {cy - y, cy + y}) {
        if (OnScreen(static_cast<int>(px), static_cast<int>(py))) {
          vga.window[Offset(static_cast<int>(px), static_cast<int>(py))] = color;
        }
      }
    }
  };
  // The midpoint ellipse: first the part where x steps every pixel, then the part where y does.
  // Decision values are kept four times over to stay in integers.
  const __int128 rx2 = rx * rx, ry2 = ry * ry;
  long long x = 0, y = ry;
  __int128 d = 4 * ry2 + rx2 * (1 - 4 * ry);
  while (ry2 * x < rx2 * y) {
    plot4(x, y);
    if (d < 0) {
      d += 4 * ry2 * (2 * x + 3);
    } else {
      d += 4 * ry2 * (2 * x + 3) - 8 * rx2 * (y - 1);
      --y;
    }
    ++x;
  }
  d = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y >= 0) {
    plot4(x, y);
    if (d > 0) {
      d += 4 * rx2 * (3 - 2 * y);
    } else {
      d += 4 * rx2 * (3 - 2 * y) + 8 * ry2 * (x + 1);
      ++x;
    }
    --y;
  }
}

void FloodFill(const GraphState& state, Vga& vga, int x, int y, std::uint8_t border) {
  if (!OnScreen(x, y) || vga.window[Offset(x, y)] == border) return;
  const std::uint8_t color = FillColor(state);
  std::vector<bool> done(kScreenBytes, false);
  auto fillable = [&](int px, int py) {
    return OnScreen(px, py) && !done[Offset(px, py)] && vga.window[Offset(px, py)] != border;
  };
  // Scan lines: fill the run through a seed, then seed the runs above and below it.
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (!fillable(sx, sy)) continue;
    int left = sx, right = sx;
    while (fillable(left - 1, sy)) --left;
    while (fillable(right + 1, sy)) ++right;
    for (int px = left; px <= right; ++px) {
      done[Offset(px, sy)] = true;
      vga.window[Offset(px, sy)] = color;
    }
    for (int ny : {sy - 1, sy + 1}) {
      bool inRun = false;
      for (int px = left; px <= right; ++px) {
        const bool o = fillable(px, ny);
        if (o && !inRun) seeds.emplace_back(px, ny);
        inRun = o;
      }
    }
  }
}

std::size_t ImageSize(int x1, int y1, int x2, int y2) {
  const std::size_t w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  return 4 + w * h;
}

void GetImage(const Vga& vga, int x1, int y1, int x2, int y2, std::uint8_t* buffer,
              std::size_t capacity) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  std::size_t at = 0;
  auto put = [&](std::uint8_t b) {
    if (at < capacity) buffer[at] = b;
    ++at;
  };
  const int w1 = x2 - x1, h1 = y2 - y1;
  put(static_cast<std::uint8_t>(w1));
  put(static_cast<std::uint8_t>(w1 >> 8));
  put(static_cast<std::uint8_t>(h1));
  put(static_cast<std::uint8_t>(h1 >> 8));
  for (int y = y1; y <= y2 && at < capacity; ++y) {
    for (int x = x1; x <= x2 && at < capacity; ++x) {
      put(OnScreen(x, y) ? vga.window[Offset(x, y)] : 0);
    }
  }
}

}  // namespace pc::bgi
