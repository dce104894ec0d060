#include "platform/timeline.h"

namespace pc {

namespace {

Nanos SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Timeline::Timeline(Pacing pacing) : pacing_(pacing), epoch_(SteadyNanos()) {}

Nanos Timeline::wallNow() const {
  const Nanos frozen = frozenWall_.load();
  if (frozen >= 0) return frozen;
  return SteadyNanos() - epoch_.load();
}

std::chrono::steady_clock::time_point Timeline::wallAt(Nanos t) const {
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(epoch_.load() + t));
}

void Timeline::restart(Nanos t) {
  now_.store(t, std::memory_order_relaxed);
  epoch_.store(SteadyNanos() - t);
  if (frozenWall_.load() >= 0) frozenWall_.store(t);
}

void Timeline::freezeWall() {
  if (frozenWall_.load() < 0) frozenWall_.store(SteadyNanos() - epoch_.load());
}

void Timeline::thawWall() {
  const Nanos frozen = frozenWall_.load();
  if (frozen < 0) return;
  // The epoch moves first: a reader that still sees the frozen value is right until it is
  // cleared, and one that sees it cleared sees the new epoch.
  epoch_.store(SteadyNanos() - frozen);
  frozenWall_.store(-1);
}

}  // namespace pc
