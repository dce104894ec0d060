// The text form in which the game's pictures are drawn and reviewed: one character a pixel, and
// legend lines that give each character its palette index.
//
//   # a comment line
//   legend .=0 r=40 o=42   # background, red, orange
//   ..rr..
//   .roor.
//
// Blank lines and lines starting with '#' are skipped. Every legend line comes before the first
// pixel row; a legend entry is one character other than '#', '=' or a space, '=', and an index
// from 0 to 255. Every other line is one row of pixels, all rows equally long.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pictures {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // palette indices, row by row
};

// A picture, or the first fault in the text as "line N: what is wrong".
std::variant<Picture, std::string> ParsePictureSource(std::string_view text);

}  // namespace pictures
