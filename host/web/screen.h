// The picture the page shows, as RGBA bytes for a canvas: the graphics window through the
// palette, or the text screen drawn in the 8 x 8 font.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text_screen.h"
#include "platform/vga.h"

namespace host {

class WebScreen {
 public:
  // 320 x 200: the first 64,000 bytes of the window.
  void drawGraphics(const pc::Vga& vga);
  // 640 x 200: 80 x 25 cells of 8 x 8, light grey on black, with the cursor when `cursorOn`.
  void drawText(const pc::TextScreen& text, bool cursorOn);

  const std::uint8_t* pixels() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void resize(int width, int height);
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace host
