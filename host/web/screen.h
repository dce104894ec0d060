// The monitor's picture as RGBA bytes for the page's canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/monitor_picture.h"

namespace host {

class WebScreen {
 public:
  // Converts the picture, unless it is the one converted last.
  void draw(const pc::MonitorPicture& picture);

  const std::uint8_t* pixels() const { return pixels_.data(); }
  int width() const { return drawn_.width; }
  int height() const { return drawn_.height; }
  bool graphics() const { return drawn_.mode == pc::MonitorPicture::Mode::Graphics; }

 private:
  std::vector<std::uint8_t> pixels_;
  pc::MonitorPicture drawn_;
  bool haveDrawn_ = false;
};

}  // namespace host
