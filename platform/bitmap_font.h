// The graphics library's built-in 8 x 8 font (font 0), for the 256 characters of code page 437.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Eight rows from the top, the leftmost pixel of a row in its high bit.
using BitmapGlyph = std::array<std::uint8_t, 8>;

const BitmapGlyph& BitmapFontGlyph(std::uint8_t code);

}  // namespace pc
