#include "tests/bad_input/screen_text.h"

#include <algorithm>

#include "platform/bitmap_font.h"

namespace bad_input {

namespace {

constexpr int kWidth = 320, kHeight = 200;

bool Ink(std::span<const std::uint8_t> window, int x, int y) {
  return x >= 0 && x < kWidth && y >= 0 && y < kHeight && window[y * kWidth + x] != 0;
}

bool Matches(std::span<const std::uint8_t> window, int left, int top, const pc::BitmapGlyph& glyph,
             const Covered& covered) {
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const int x = left + column, y = top + row;
      if (covered && covered(x, y)) continue;
      const bool set = (glyph[row] & (0x80 >> column)) != 0;
      if (set != Ink(window, x, y)) return false;
    }
  }
  return true;
}

// Codes that a caption of this program can hold: printable ASCII and the letters of code page
// 437 from 80h to A5h (the accented ones).
bool Printable(int code) {
  return (code >= 0x20 && code < 0x7F) || (code >= 0x80 && code <= 0xA5);
}

}  // namespace

std::string ReadBuiltInText(std::span<const std::uint8_t> window, int x, int y, int cells,
                            const Covered& covered) {
  std::string text;
  for (int cell = 0; cell < cells; ++cell) {
    const int left = x + 8 * cell;
    int found = -1, matches = 0;
    bool blank = false;
    for (int code = 0; code < 256; ++code) {
      if (!Printable(code)) continue;
      if (Matches(window, left, y, pc::BitmapFontGlyph(static_cast<std::uint8_t>(code)), covered)) {
        if (found < 0) found = code;
        ++matches;
        blank = blank || code == ' ';
      }
    }
    // Where nothing shows of a cell but its covered part, it is read as blank.
    text += matches == 1 ? static_cast<char>(found) : blank ? ' ' : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int InkHeight(std::span<const std::uint8_t> window, int x0, int y0, int x1, int y1,
              const Covered& covered) {
  int top = -1, bottom = -1;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if ((covered && covered(x, y)) || !Ink(window, x, y)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

}  // namespace bad_input
