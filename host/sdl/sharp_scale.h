// The sharp scale done on the CPU, for a window without a graphics processor to do it: the same
// two steps as the textures take (whole multiples by nearest neighbour, then linear for the
// rest), in one pass from palette indices to 32-bit pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/sdl/layout.h"

namespace host {

// Where one output pixel of an axis takes its colour: between two source pixels, `weight`
// 256ths of the way from the first to the second.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
  bool operator==(const Tap&) const = default;
};

// The taps of the `dest` output pixels of an axis of `source` pixels, scaled by whole multiples
// to `prescaled` and from there linearly to `dest`.
std::vector<Tap> AxisTaps(int source, int prescaled, int dest);

// The taps of both axes of a layout, made once for all the pictures drawn with it.
struct ScaleTaps {
  ScaleTaps(Size source, const PictureLayout& layout);
  bool fits(Size source, const PictureLayout& layout) const;

  Size source;
  PictureLayout layout;
  std::vector<Tap> columns, rows;
  bool wholeColumns;  // each output column one source pixel's colour, none blended
  // With whole columns: how many output columns in a row each source pixel makes, from the first.
  std::vector<int> columnRuns;
};

// Output rows [y, y + h) of the window.
struct RowBand {
  int y = 0, h = 0;
  bool operator==(const RowBand&) const = default;
};

// Draws the picture (palette indices, `taps.source` size) into `out` (`area` pixels, `pitch`
// pixels a row) where `taps.layout` puts it, black around it. Colours are 0xAARRGGBB from
// `colors`. With `changedRows` (one flag a source row) only the window rows made from changed
// source rows are drawn, the others being there from before. Returns the bands of rows drawn.
std::vector<RowBand> SharpScale(const std::uint8_t* pixels, const ScaleTaps& taps,
                                const std::array<std::uint32_t, 256>& colors, Size area,
                                std::uint32_t* out, int pitch,
                                const std::vector<bool>* changedRows = nullptr);

}  // namespace host
