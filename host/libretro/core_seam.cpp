#include "host/libretro/core_seam.h"

namespace host {

void CoreSeam::take(pc::Machine& machine) {
  if (graphics_) {
    interim::TakeGraphics(machine.vga(), picture_);
  } else {
    interim::TakeText(machine.textScreen(), picture_);
  }
  ++serial_;
}

void CoreSeam::retrace(std::int64_t, const pc::Vga&) {
  take(pc::CurrentMachine());
}

void CoreSeam::consoleLine(std::string_view text) {
  lastLine_ = std::string(text);
  if (line_) line_(text);
}

}  // namespace host
