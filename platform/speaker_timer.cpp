#include "platform/speaker_timer.h"

#include <algorithm>

namespace pc {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// In the square-wave mode an odd count gives a high half one tick longer than the low half.
std::int64_t HalfPeriod(std::int64_t count, bool high) {
  return high ? (count + 1) / 2 : count / 2;
}

}  // namespace

std::int64_t SpeakerTimer::TickAt(Nanos t) {
  if (t <= 0) return 0;
  return t / kNanosPerSecond * kHz + t % kNanosPerSecond * kHz / kNanosPerSecond;
}

std::int64_t SpeakerTimer::CountFor(std::uint16_t hz) {
  if (hz == 0) return 65536;
  return std::clamp<std::int64_t>(kHz / hz, 1, 65536);
}

std::optional<std::int64_t> SpeakerTimer::nextEdge() const {
  if (!on_) return std::nullopt;
  return nextEdge_;
}

bool SpeakerTimer::takeEdge() {
  high_ = !high_;
  if (pending_ != 0) {
    count_ = pending_;
    pending_ = 0;
  }
  nextEdge_ += HalfPeriod(count_, high_);
  return high_;
}

bool SpeakerTimer::runTo(std::int64_t tick) {
  if (!on_) return high_;
  if (pending_ == 0 && nextEdge_ < tick && count_ > 0) {
    // A steady tone repeats every count ticks: skip the whole periods but the last.
    const std::int64_t periods = (tick - nextEdge_) / count_;
    if (periods > 1) nextEdge_ += (periods - 1) * count_;
  }
  while (nextEdge_ < tick) takeEdge();
  return high_;
}

int SpeakerTimer::tone(std::int64_t tick, std::uint16_t hz) {
  if (hz == 0) {
    // The gate off: the output falls to its resting level at once.
    const int step = high_ ? -1 : 0;
    high_ = false;
    on_ = false;
    pending_ = 0;
    return step;
  }
  const std::int64_t count = CountFor(hz);
  if (!on_) {
    // The gate on: the counter starts from the count with its output high.
    const int step = high_ ? 0 : 1;
    on_ = true;
    count_ = count;
    pending_ = 0;
    high_ = true;
    nextEdge_ = tick + HalfPeriod(count_, true);
    return step;
  }
  // Sounding already: the chip loads a new count when the half-period under way ends.
  pending_ = count == count_ ? 0 : count;
  return 0;
}

}  // namespace pc
