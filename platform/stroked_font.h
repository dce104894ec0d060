// A stroked (vector) font as the graphics library draws it. The file format is described in
// stroked_font.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pc {

struct StrokedFont {
  struct Stroke {
    std::int8_t x = 0, y = 0;  // font units; y grows upwards from the baseline
    bool draw = false;         // true: line from the previous point; false: move
    bool operator==(const Stroke&) const = default;
  };
  struct Glyph {
    bool present = false;
    std::uint8_t width = 0;  // advance in font units
    std::vector<Stroke> strokes;
    bool operator==(const Glyph&) const = default;
  };
  std::array<Glyph, 256> glyphs;
  std::int8_t capHeight = 0;  // height of a capital above the baseline, font units
  std::int8_t descent = 0;    // depth below the baseline, font units (negative or 0)
  // One font unit is scaleNum / scaleDen pixels at character size 4 (factor 1).
  std::uint8_t scaleNum = 1;
  std::uint8_t scaleDen = 1;
  bool operator==(const StrokedFont&) const = default;
};

// Reads a font file; nullopt when it is damaged in any way.
std::optional<StrokedFont> ParseStrokedFont(std::span<const std::uint8_t> bytes);
// The file of a font.
std::vector<std::uint8_t> SerializeStrokedFont(const StrokedFont& font);

}  // namespace pc
