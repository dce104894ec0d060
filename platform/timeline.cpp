#include "platform/timeline.h"

namespace pc {

Timeline::Timeline(Pacing pacing) : pacing_(pacing), epoch_(std::chrono::steady_clock::now()) {}

Nanos Timeline::wallNow() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              epoch_)
      .count();
}

std::chrono::steady_clock::time_point Timeline::wallAt(Nanos t) const {
  return epoch_ + std::chrono::nanoseconds(t);
}

}  // namespace pc
