// The end of a program that stopped with an error of its own ("BGI Error: ...", "Runtime error
// ..."): the window stays on the text screen with that line until the player has read it.
#pragma once

#include <chrono>

#include "host/sdl/video.h"
#include "host/sdl/window_seam.h"
#include "platform/machine.h"

namespace host {

// Whether the program's end is one the window holds: an exit code other than 0 that the
// program itself ended with.
bool HoldsEndScreen(const pc::ProgramEnd& end);

// The cursor of the held text screen, blinking as the monitor blinks it: shown for 16 retraces
// of the VGA's 70.0863 Hz, hidden for 16, from `start` on (shown first, as the program left it).
class EndScreenBlink {
 public:
  using Clock = std::chrono::steady_clock;
  explicit EndScreenBlink(Clock::time_point start) : start_(start) {}
  bool cursorShownAt(Clock::time_point now) const;
  // The first moment after `now` at which the cursor changes.
  Clock::time_point nextChangeAfter(Clock::time_point now) const;

 private:
  std::int64_t phaseAt(Clock::time_point now) const;
  Clock::time_point start_;
};

// Shows the seam's last screen until a key, a click or the close button (or Ctrl+C).
void HoldEndScreen(Video& video, const WindowSeam& seam, ShownScreen& screen, int exitCode);

}  // namespace host
