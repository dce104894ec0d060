/*
 * Keeps the latest monitor picture, raising the serial only when it differs, and gathers console
 * lines until they are taken.
 */
#include "host/libretro/core_seam.h"

#include "platform/monitor.h"

namespace host {

void CoreSeam::take(const pc::MonitorPicture& picture) {
  // While the serial is 0 the first picture is taken even if it equals the default one.
  if (serial_ > 0 && picture.samePicture(picture_)) return;
  picture_ = picture;
  ++serial_;
}

void CoreSeam::retrace(std::int64_t index, const pc::Monitor& monitor) {
  lastRetrace_ = index;
  take(monitor.picture());
}

void CoreSeam::programEnded(pc::Machine& machine) {
  pc::Monitor now(machine.vga(), machine.textScreen(), machine.graph().active);
  now.retraceStarts(lastRetrace_ + 1);
  take(now.picture());
}

void CoreSeam::consoleLine(std::string_view text) {
  lastLine_ = std::string(text);
  lines_.push_back(lastLine_);
}

}  // namespace host
