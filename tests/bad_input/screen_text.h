// Reading text in the graphics library's built-in 8 x 8 font back off the screen: what a person
// reads in a caption, to be compared as text.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace bad_input {

// Pixels that something else drew over the text (the disc of the smallest ball, the bars): they
// are not compared.
using Covered = std::function<bool(int x, int y)>;

// The characters of `cells` cells of size 1 from (x, y), the top-left of the first: each cell is
// the character (of code page 437) whose glyph has ink exactly where the cell's pixels are not
// 0, its covered pixels left out; '?' for a cell that matches no glyph, or several printable
// ones of which none is the blank. Blanks at the end are left out.
std::string ReadBuiltInText(std::span<const std::uint8_t> window, int x, int y, int cells,
                            const Covered& covered = {});

// The height in rows of what is drawn in the rectangle [x0, x1] x [y0, y1], covered pixels left
// out: 0 when nothing is.
int InkHeight(std::span<const std::uint8_t> window, int x0, int y0, int x1, int y1,
              const Covered& covered = {});

}  // namespace bad_input
