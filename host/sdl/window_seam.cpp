/*
 * Carries pictures from the machine's thread to the window's thread. publish() drops repeats,
 * builds a new picture in work_, which the machine's thread uses without the lock, and copies it
 * under mutex_ into shared_; take() copies it from there once the serial differs and its moment
 * has come. nextLook() leaves in look_ when the window will look by itself, and publish() compares
 * with it to ask for a wake only when that would be too late. Pictures carry a due moment only
 * after started().
 */
#include "host/sdl/window_seam.h"

#include <utility>

namespace host {

WindowSeam::WindowSeam(std::function<void()> wake, Clock::duration lead)
    : wake_(std::move(wake)), lead_(lead) {}

void WindowSeam::started(const pc::Timeline& timeline) {
  timeline_ = &timeline;
}

void WindowSeam::ended() {
  {
    // The lock is released before wake_ runs, so a callback that asks the seam something does not
    // block on mutex_.
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  if (wake_) wake_();
}

bool WindowSeam::publish(std::int64_t index, const pc::MonitorPicture& picture) {
  // Only a changed picture is passed on: the game redraws every second retrace, the text screen
  // changes with a line or the cursor's blink.
  if (work_.serial > 0 && picture.samePicture(work_.picture)) return false;
  work_.picture = picture;
  if (timeline_) work_.due = timeline_->wallAt(pc::RetraceTiming::retraceStart(index));
  ++work_.serial;
  std::lock_guard lock(mutex_);
  shared_ = work_;
  // With a lead of 11 ms, a picture due at 100 ms must be seen by 89 ms: a window looking at 95 ms
  // is woken, one looking at 80 ms is not.
  return !look_ || !work_.due || *work_.due - lead_ < *look_;
}

void WindowSeam::programEnded(const pc::TextScreen& text) {
  pc::DrawTextMode(text, true, work_.picture);
  work_.due.reset();  // shown at once
  ++work_.serial;
  {
    std::lock_guard lock(mutex_);
    shared_ = work_;
    endText_ = text;
  }
}

void WindowSeam::waitsForEnter() {
  waitingForEnter_ = true;
  if (wake_) wake_();
}

std::optional<pc::TextScreen> WindowSeam::endText() const {
  std::lock_guard lock(mutex_);
  return endText_;
}

void WindowSeam::retraceAhead(std::int64_t index, const pc::Monitor& monitor) {
  // The program has drawn its picture and waits for the retrace: the window may show it now.
  if (!holdPictures_ && publish(index, monitor.picture()) && wake_) wake_();
}

void WindowSeam::retrace(std::int64_t index, const pc::Monitor& monitor) {
  // The exchange spends the flag: one state put back lets one picture through, and the next
  // retrace is held again.
  const bool shown = !holdPictures_ || std::exchange(showNext_, false);
  if (shown && publish(index, monitor.picture()) && wake_) wake_();
}

void WindowSeam::speaker(pc::Nanos time, std::uint16_t hz) {
  if (SpeakerSink* sink = speaker_.load()) sink->tone(time, hz);
}

void WindowSeam::restored(pc::Nanos now, const pc::SpeakerTimer& timer) {
  showNext_ = true;
  if (SpeakerSink* sink = speaker_.load()) sink->restored(now, timer);
}

bool WindowSeam::hasEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::optional<WindowSeam::Clock::time_point> WindowSeam::nextLook(
    const ShownScreen& shown, std::optional<Clock::time_point> expected) {
  std::lock_guard lock(mutex_);
  look_.reset();
  if (shared_.serial != shown.serial) {
    look_ = shared_.due.value_or(Clock::time_point{}) - lead_;
  } else if (expected) {
    look_ = *expected - lead_;
  }
  return look_;
}

bool WindowSeam::take(ShownScreen& out, Clock::time_point upTo) const {
  std::lock_guard lock(mutex_);
  if (shared_.serial == out.serial || (shared_.due && *shared_.due > upTo)) return false;
  out = shared_;
  return true;
}

}  // namespace host
