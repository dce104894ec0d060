// The drawing core of the graphics library: what each drawing call does to the state and the
// video window, with no machine around it. Everything drawn is clipped to the 320 x 200 screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graph_state.h"
#include "platform/vga.h"

namespace pc::bgi {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = kScreenWidth * kScreenHeight;

// The pixels of one line-drawing call, each once however often its lines cross or meet, so that
// an exclusive-or call drawn twice leaves the screen as it was.
class PixelSet {
 public:
  PixelSet() : seen_(kScreenBytes, false) {}
  void add(int x, int y);
  void addLine(int x0, int y0, int x1, int y1);
  // Writes every pixel in `color`: copied (write mode 0) or exclusive-or'ed (1).
  void paint(Vga& vga, std::uint8_t color, std::int16_t writeMode) const;
  std::size_t size() const { return order_.size(); }

 private:
  std::vector<bool> seen_;
  std::vector<std::uint16_t> order_;
};

// The colour a bar or a flood fill paints with: the fill colour, or 0 for the empty pattern.
std::uint8_t FillColor(const GraphState& state);

void ClearScreen(GraphState& state, Vga& vga);
// Outline in the drawing colour and write mode; both corners included, in either order.
void Rectangle(const GraphState& state, Vga& vga, int x1, int y1, int x2, int y2);
// Filled with the fill colour, always copied; both corners included, in either order.
void Bar(const GraphState& state, Vga& vga, int x1, int y1, int x2, int y2);
// Outline in the drawing colour, always copied. The vertical radius is the horizontal one times
// the mode's aspect, rounded.
void Circle(const GraphState& state, Vga& vga, int x, int y, int radius);
// Fills the area around (x, y) that is bounded by `border` (its 4-connected pixels of any other
// colour) with the fill colour. Nothing when the start is off the screen or in the border colour.
void FloodFill(const GraphState& state, Vga& vga, int x, int y, std::uint8_t border);
// Bytes of the image of a rectangle: 4 of header, then width times height.
std::size_t ImageSize(int x1, int y1, int x2, int y2);
// Captures the rectangle (corners in either order) into `buffer`: u16 width - 1, u16 height - 1,
// little endian, then the pixels row by row; pixels off the screen read 0. Writes at most
// `capacity` bytes.
void GetImage(const Vga& vga, int x1, int y1, int x2, int y2, std::uint8_t* buffer,
              std::size_t capacity);

}  // namespace pc::bgi
