#include "platform/vga.h"

namespace pc {

namespace {

Palette MakeDefaultPalette() {
  Palette p{};
  // The 16 EGA colours.
  static constexpr std::uint8_t kEga[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) p[i] = {kEga[i][0], kEga[i][1], kEga[i][2]};
  // 16 greys.
  static constexpr std::uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                              28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  // Nine blocks of 24 hues: three intensities, each at three saturations. Each block walks the
  // colour wheel blue, magenta, red, yellow, green, cyan in four steps a sixth, using five
  // levels from the block's floor (v[0]) to its top (v[4]).
  static constexpr std::uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  int index = 32;
  for (const auto& v : kLevels) {
    const std::uint8_t lo = v[0], hi = v[4];
    for (int step = 0; step < 24; ++step) {
      const int sixth = step / 4, k = step % 4;
      const std::uint8_t up = v[k], down = v[4 - k];
      DacColor c;
      switch (sixth) {
        case 0:
          c = {up, lo, hi};
          break;  // blue to magenta: red rises
        case 1:
          c = {hi, lo, down};
          break;  // magenta to red: blue falls
        case 2:
          c = {hi, up, lo};
          break;  // red to yellow: green rises
        case 3:
          c = {down, hi, lo};
          break;  // yellow to green: red falls
        case 4:
          c = {lo, hi, up};
          break;  // green to cyan: blue rises
        default:
          c = {lo, down, hi};
          break;  // cyan to blue: green falls
      }
      p[index++] = c;
    }
  }
  // 248 to 255 stay black.
  return p;
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette palette = MakeDefaultPalette();
  return palette;
}

RgbPalette WidenedPalette(const Palette& palette) {
  RgbPalette rgb{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    rgb[i] = {DacTo8Bit(palette[i].r), DacTo8Bit(palette[i].g), DacTo8Bit(palette[i].b)};
  }
  return rgb;
}

bool RetraceTiming::inRetrace(Nanos t) {
  const std::int64_t phase = dotsAt(t) % kDotsPerFrame;
  return phase >= kRetraceFirstLine * kDotsPerLine && phase < kRetraceEndLine * kDotsPerLine;
}

Nanos RetraceTiming::nextTimeBitIs(Nanos t, bool value) {
  if (inRetrace(t) == value) return t;
  const std::int64_t dots = dotsAt(t);
  const std::int64_t frameStart = dots - dots % kDotsPerFrame;
  const std::int64_t edge = (value ? kRetraceFirstLine : kRetraceEndLine) * kDotsPerLine;
  std::int64_t target = frameStart + edge;
  if (target <= dots) target += kDotsPerFrame;
  return timeOfDots(target);
}

Nanos RetraceTiming::retraceStart(std::int64_t index) {
  return timeOfDots(index * kDotsPerFrame + kRetraceFirstLine * kDotsPerLine);
}

std::int64_t RetraceTiming::retracesStartedBy(Nanos t) {
  const std::int64_t dots = dotsAt(t);
  const std::int64_t first = kRetraceFirstLine * kDotsPerLine;
  if (dots < first) return 0;
  return (dots - first) / kDotsPerFrame + 1;
}

}  // namespace pc
