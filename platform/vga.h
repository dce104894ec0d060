// The VGA adapter in the 320 x 200 256-colour mode: the video window, the DAC palette and the
// vertical retrace timing of input status register 1 (port 3DAh, bit 3).
#pragma once

#include <array>
#include <cstdint>

#include "platform/monitor_picture.h"
#include "platform/timeline.h"

namespace pc {

// 6-bit DAC values (0 to 63) for red, green and blue.
struct DacColor {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const DacColor&) const = default;
};
using Palette = std::array<DacColor, 256>;

// The standard 256-colour BIOS palette: 16 EGA colours, 16 greys, 9 blocks of 24 hues
// (3 intensities x 3 saturations), then 8 black.
const Palette& DefaultPalette();

// An 8-bit channel from a 6-bit DAC value: v * 255 / 63, rounded.
constexpr std::uint8_t DacTo8Bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}
// The palette as the monitor shows it, each channel through DacTo8Bit.
RgbPalette WidenedPalette(const Palette& palette);

// Frame timing of the mode: a 25.175 MHz dot clock, 800 dots a line, 449 lines a frame
// (70.0863 Hz); the retrace bit is set during lines 412 and 413, about 64 us of each 14.268 ms.
struct RetraceTiming {
  static constexpr std::int64_t kDotsPerLine = 800;
  static constexpr std::int64_t kLinesPerFrame = 449;
  static constexpr std::int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
  static constexpr std::int64_t kRetraceFirstLine = 412;
  static constexpr std::int64_t kRetraceEndLine = 414;  // first line after the retrace

  // Dot clock ticks at machine time t: t * 25.175e6 / 1e9 = t * 1007 / 40000.
  static std::int64_t dotsAt(Nanos t) { return t / 40000 * 1007 + (t % 40000) * 1007 / 40000; }
  // The first machine time at which `dots` ticks have passed.
  static Nanos timeOfDots(std::int64_t dots) {
    return dots / 1007 * 40000 + ((dots % 1007) * 40000 + 1006) / 1007;
  }
  static bool inRetrace(Nanos t);
  // The first time at or after t at which the bit reads `value`.
  static Nanos nextTimeBitIs(Nanos t, bool value);
  // Start time of retrace number `index` (0 is the first, in frame 0).
  static Nanos retraceStart(std::int64_t index);
  // How many retraces have started at or before t.
  static std::int64_t retracesStartedBy(Nanos t);
};

struct Vga {
  std::array<std::uint8_t, 65536> window{};
  Palette palette = DefaultPalette();
};

}  // namespace pc
