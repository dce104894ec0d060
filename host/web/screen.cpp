#include "host/web/screen.h"

#include <array>

#include "platform/bitmap_font.h"

namespace host {

namespace {

// The text mode's default attribute 07h: grey on black.
constexpr std::array<std::uint8_t, 4> kTextInk = {0xAA, 0xAA, 0xAA, 0xFF};
constexpr std::array<std::uint8_t, 4> kTextPaper = {0x00, 0x00, 0x00, 0xFF};
// The cursor of the 8-line cells: an underline on the cell's last two lines.
constexpr int kCursorFirstLine = 6;

}  // namespace

void WebScreen::resize(int width, int height) {
  width_ = width;
  height_ = height;
  pixels_.resize(static_cast<std::size_t>(width) * height * 4);
}

void WebScreen::drawGraphics(const pc::Vga& vga) {
  resize(320, 200);
  std::array<std::array<std::uint8_t, 4>, 256> colors;
  for (int i = 0; i < 256; ++i) {
    const pc::DacColor& c = vga.palette[i];
    colors[i] = {pc::DacTo8Bit(c.r), pc::DacTo8Bit(c.g), pc::DacTo8Bit(c.b), 0xFF};
  }
  std::uint8_t* out = pixels_.data();
  for (int i = 0; i < 320 * 200; ++i, out += 4) {
    const auto& c = colors[vga.window[i]];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = c[3];
  }
}

void WebScreen::drawText(const pc::TextScreen& text, bool cursorOn) {
  constexpr int kColumns = pc::TextScreen::kColumns;
  resize(kColumns * 8, pc::TextScreen::kRows * 8);
  for (int row = 0; row < pc::TextScreen::kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const pc::BitmapGlyph& glyph = pc::BitmapFontGlyph(text.cells[row * kColumns + column]);
      const bool cursor = cursorOn && row == text.cursorRow && column == text.cursorColumn;
      for (int line = 0; line < 8; ++line) {
        const std::uint8_t bits = cursor && line >= kCursorFirstLine ? 0xFF : glyph[line];
        std::uint8_t* out = &pixels_[((row * 8 + line) * width_ + column * 8) * 4];
        for (int x = 0; x < 8; ++x, out += 4) {
          const auto& c = (bits >> (7 - x)) & 1 ? kTextInk : kTextPaper;
          out[0] = c[0];
          out[1] = c[1];
          out[2] = c[2];
          out[3] = c[3];
        }
      }
    }
  }
}

}  // namespace host
