#include "host/sdl/window_seam.h"

#include <utility>

namespace host {

WindowSeam::WindowSeam(std::function<void()> wake) : wake_(std::move(wake)) {}

void WindowSeam::started(const pc::Timeline& timeline) {
  timeline_ = &timeline;
}

void WindowSeam::ended() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  retraced_.notify_all();
  if (wake_) wake_();
}

void WindowSeam::publish(std::int64_t index, const pc::MonitorPicture& picture) {
  // Only a changed picture is passed on: the game redraws every second retrace, the text screen
  // changes with a line or the cursor's blink.
  if (work_.serial > 0 && picture.samePicture(work_.picture)) return;
  work_.picture = picture;
  if (timeline_) work_.due = timeline_->wallAt(pc::RetraceTiming::retraceStart(index));
  ++work_.serial;
  std::lock_guard lock(mutex_);
  shared_ = work_;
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
  retraced_.notify_all();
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
  // The machine sleeps until the retrace and may well wake late: the picture waits ready.
  if (!holdPictures_) publish(index, monitor.picture());
  retraced_.notify_all();
}

void WindowSeam::retrace(std::int64_t index, const pc::Monitor& monitor) {
  if (!holdPictures_ || std::exchange(showNext_, false)) publish(index, monitor.picture());
  std::optional<Clock::time_point> next;
  if (timeline_) next = timeline_->wallAt(pc::RetraceTiming::retraceStart(index + 1));
  {
    std::lock_guard lock(mutex_);
    schedule_ = {index + 1, next, std::nullopt};
  }
  retraced_.notify_all();
  if (wakeAsked_.exchange(false) && wake_) wake_();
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

WindowSeam::Schedule WindowSeam::schedule(const ShownScreen& shown) const {
  std::lock_guard lock(mutex_);
  Schedule schedule = schedule_;
  if (shared_.serial != shown.serial) schedule.pending = shared_.due.value_or(Clock::time_point{});
  return schedule;
}

void WindowSeam::waitForRetrace(std::int64_t seen, const ShownScreen& shown,
                                Clock::time_point until) const {
  std::unique_lock lock(mutex_);
  retraced_.wait_until(lock, until, [&] {
    return schedule_.retraces > seen || shared_.serial != shown.serial || ended_;
  });
}

bool WindowSeam::take(ShownScreen& out, Clock::time_point upTo) const {
  std::lock_guard lock(mutex_);
  if (shared_.serial == out.serial || (shared_.due && *shared_.due > upTo)) return false;
  out = shared_;
  return true;
}

}  // namespace host
