// Stands in for the platform's monitor picture until it is there; deleted then.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/text_screen.h"
#include "platform/vga.h"

namespace host::interim {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// One picture as palette indexes, a byte a pixel, rows following each other without padding, so
// pixels holds width * height bytes.
struct MonitorPicture {
  bool graphics = false;
  int width = 720;
  int height = 400;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(720 * 400);
  std::array<Rgb, 256> palette{};
};

inline void TakeGraphics(const pc::Vga& vga, MonitorPicture& out) {
  out.graphics = true;
  out.width = 320;
  out.height = 200;
  // 320 * 200 = 64000 bytes; the window must hold at least that many.
  out.pixels.assign(vga.window.begin(), vga.window.begin() + 64000);
  for (int i = 0; i < 256; ++i) {
    const pc::DacColor c = vga.palette[i];
    out.palette[i] = {pc::DacTo8Bit(c.r), pc::DacTo8Bit(c.g), pc::DacTo8Bit(c.b)};
  }
}

inline void TakeText(const pc::TextScreen& text, MonitorPicture& out) {
  out.graphics = false;
  out.width = 720;
  out.height = 400;
  // Clearing first matters: below, only lit pixels are written, so the background and each cell's
  // ninth column stay 0.
  out.pixels.assign(720 * 400, 0);
  for (int row = 0; row < pc::TextScreen::kRows; ++row) {
    for (int column = 0; column < pc::TextScreen::kColumns; ++column) {
      const auto& glyph = pc::BitmapFontGlyph(text.cells[row * pc::TextScreen::kColumns + column]);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          // Each glyph row is drawn twice, its leftmost pixel in bit 7. Row 1, column 2, y 5, x 3
          // tests glyph row 2 with mask 0x10 and lands at 21 * 720 + 21 = 15141. The buffer has
          // room for 80 columns (80 * 9 = 720) and 25 rows (25 * 16 = 400).
          if (glyph[y / 2] & (0x80 >> x)) out.pixels[(row * 16 + y) * 720 + column * 9 + x] = 7;
        }
      }
    }
  }
  const pc::Palette& p = pc::DefaultPalette();
  for (int i = 0; i < 256; ++i) {
    out.palette[i] = {pc::DacTo8Bit(p[i].r), pc::DacTo8Bit(p[i].g), pc::DacTo8Bit(p[i].b)};
  }
}

}  // namespace host::interim
