#include "host/sdl/window_seam.h"

#include <algorithm>
#include <cstring>

namespace host {

WindowSeam::WindowSeam(std::function<void()> changed, SpeakerSink* speaker)
    : changed_(std::move(changed)), speaker_(speaker) {}

void WindowSeam::publish() {
  ++work_.serial;
  {
    std::lock_guard lock(mutex_);
    shared_ = work_;
  }
  if (changed_) changed_();
}

void WindowSeam::takeText() {
  if (!textScreen_ || std::ranges::equal(textScreen_->cells, work_.text)) return;
  work_.text = textScreen_->cells;
  publish();
}

void WindowSeam::retrace(std::int64_t index, const pc::Vga& vga) {
  if (!work_.graphics) {
    takeText();
    return;
  }
  // Only a changed picture is passed on: the game redraws every second retrace.
  const bool same = std::memcmp(vga.window.data(), work_.pixels.data(), work_.pixels.size()) == 0 &&
                    vga.palette == work_.palette;
  if (same && work_.retrace >= 0) return;
  std::memcpy(work_.pixels.data(), vga.window.data(), work_.pixels.size());
  work_.palette = vga.palette;
  work_.retrace = index;
  publish();
}

void WindowSeam::speaker(pc::Nanos time, std::uint16_t hz) {
  if (speaker_) speaker_->tone(time, hz);
}

void WindowSeam::consoleLine(std::string_view) {
  if (!work_.graphics) takeText();
}

void WindowSeam::graphicsMode(bool on) {
  if (on == work_.graphics) return;
  work_.graphics = on;
  work_.retrace = -1;  // the next retrace shows the new mode's picture, changed or not
  if (!on) {
    if (textScreen_) work_.text = textScreen_->cells;
    publish();
  }
}

bool WindowSeam::take(ShownScreen& out) const {
  std::lock_guard lock(mutex_);
  if (shared_.serial == out.serial) return false;
  out = shared_;
  return true;
}

}  // namespace host
