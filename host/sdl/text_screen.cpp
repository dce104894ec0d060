/*
 * Turns each cell's code into an 8 x 16 block of palette indices, background pixels written too.
 */
#include "host/sdl/text_screen.h"

#include "platform/bitmap_font.h"

namespace host {

void DrawTextScreen(std::span<const std::uint8_t> cells, std::span<std::uint8_t> pixels) {
  constexpr int kColumns = pc::TextScreen::kColumns;
  for (int row = 0; row < pc::TextScreen::kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const auto& glyph = pc::BitmapFontGlyph(cells[row * kColumns + column]);
      for (int y = 0; y < 16; ++y) {
        std::uint8_t* line = &pixels[(row * 16 + y) * kTextWidth + column * 8];
        const std::uint8_t bits = glyph[y / 2];
        // The top bit is the leftmost pixel.
        for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) ? kTextInk : 0;
      }
    }
  }
}

}  // namespace host
