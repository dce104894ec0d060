// The PC speaker's source: timer channel 2 in its square-wave mode, switched on and off by the
// gate bits of port 61h. Its output level changes at exact ticks of the timer's input clock; a
// sound card's host turns those changes into samples.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/timeline.h"

namespace pc {

class SpeakerTimer {
 public:
  static constexpr std::int64_t kHz = 1193182;  // the timer chip's input clock

  // The last timer tick at or before machine time `t`.
  static std::int64_t TickAt(Nanos t);
  // The timer count the tone routine programs for a frequency.
  static std::int64_t CountFor(std::uint16_t hz);

  // The tick of the output's next change, while the gate is on.
  std::optional<std::int64_t> nextEdge() const;
  // The output changes at nextEdge(); returns the new level (true: high).
  bool takeEdge();
  // At `tick`, once every edge before it has been taken: a tone of `hz` Hz, or the gate off for
  // 0. Returns the output's change at `tick` itself: +1 up, -1 down, 0 none.
  int tone(std::int64_t tick, std::uint16_t hz);
  // Takes every edge before `tick` (whole periods of a steady tone at once); returns the level
  // then.
  bool runTo(std::int64_t tick);
  bool sounding() const { return on_; }
  bool high() const { return high_; }

  // The timer's registers, for a state: a reader's values are checked before they are taken.
  template <class Io>
  void fields(Io& io) {
    io.item(on_);
    io.item(high_);
    io.item(count_);
    io.item(pending_);
    io.item(nextEdge_);
    if (count_ < 0 || count_ > 65536 || pending_ < 0 || pending_ > 65536 || nextEdge_ < 0 ||
        (on_ && count_ == 0)) {
      io.fail("the speaker timer's count is out of range");
    }
  }
  bool operator==(const SpeakerTimer&) const = default;

 private:
  bool on_ = false;
  bool high_ = false;          // the output as the speaker sees it: low while the gate is off
  std::int64_t count_ = 0;     // the count in force
  std::int64_t pending_ = 0;   // a count written while sounding, loaded at the next edge (0: none)
  std::int64_t nextEdge_ = 0;  // while on
};

}  // namespace pc
