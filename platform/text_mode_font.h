// The VGA text mode's 8 x 16 font, for the 256 characters of code page 437.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Sixteen scan lines from the top, the leftmost pixel of a line in its high bit.
using TextModeGlyph = std::array<std::uint8_t, 16>;

const TextModeGlyph& TextModeFontGlyph(std::uint8_t code);

}  // namespace pc
