#include "host/sdl/window_seam.h"

namespace host {

WindowSeam::WindowSeam(std::function<void()> changed, SpeakerSink* speaker)
    : changed_(std::move(changed)), speaker_(speaker) {}

void WindowSeam::retrace(std::int64_t, const pc::Monitor& monitor) {
  const pc::MonitorPicture& picture = monitor.picture();
  // Only a changed picture is passed on: the game redraws every second retrace, the text screen
  // changes with a line or the cursor's blink.
  if (work_.serial > 0 && picture.samePicture(work_.picture)) return;
  work_.picture = picture;
  ++work_.serial;
  {
    std::lock_guard lock(mutex_);
    shared_ = work_;
  }
  if (changed_) changed_();
}

void WindowSeam::speaker(pc::Nanos time, std::uint16_t hz) {
  if (speaker_) speaker_->tone(time, hz);
}

bool WindowSeam::take(ShownScreen& out) const {
  std::lock_guard lock(mutex_);
  if (shared_.serial == out.serial) return false;
  out = shared_;
  return true;
}

}  // namespace host
