// What the monitor shows from the start of a vertical retrace on: the mode's picture as palette
// indices and the colours of the palette, 8 bits a channel. Backends only scale and present it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// 8 bits a channel: red, green, blue. The same type as png::RgbPalette.
using Rgb = std::array<std::uint8_t, 3>;
using RgbPalette = std::array<Rgb, 256>;

struct MonitorPicture {
  // The 320 x 200 256-colour graphics mode, or the 80 x 25 text mode as a VGA draws it: 9 x 16
  // character cells, 720 x 400, with the blinking cursor.
  enum class Mode { Text, Graphics };
  static constexpr int kGraphicsWidth = 320;
  static constexpr int kGraphicsHeight = 200;
  static constexpr int kTextWidth = 720;
  static constexpr int kTextHeight = 400;

  Mode mode = Mode::Text;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height palette indices, row by row
  RgbPalette palette{};
  std::int64_t retrace = -1;  // the retrace at whose start the monitor showed it; -1: none yet
  // A new number whenever the picture is drawn anew (0: never drawn): two pictures of the same
  // version are the same picture, and a copy keeps it.
  std::uint64_t version = 0;

  // The same picture: mode, pixels and colours (whatever the retrace).
  bool samePicture(const MonitorPicture& other) const {
    if (version != 0 && version == other.version) return true;
    return mode == other.mode && width == other.width && height == other.height &&
           palette == other.palette && pixels == other.pixels;
  }
  // The palette as 32-bit words 0xFFRRGGBB: SDL's ARGB8888, libretro's XRGB8888.
  std::array<std::uint32_t, 256> argbPalette() const {
    std::array<std::uint32_t, 256> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
      const Rgb& c = palette[i];
      words[i] = 0xFF000000u | std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
    }
    return words;
  }
  std::span<const std::uint8_t> row(int y) const {
    return {pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
            static_cast<std::size_t>(width)};
  }
};

}  // namespace pc
