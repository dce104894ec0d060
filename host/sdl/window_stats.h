// With SPLITSHOT_WINDOW_STATS set: what the window presented and when, what it played, and the
// processor time it took, written to standard error when it closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/sdl/audio.h"
#include "platform/monitor_picture.h"

namespace host {

class WindowStats {
 public:
  using Clock = std::chrono::steady_clock;

  WindowStats();  // the run's wall-clock and processor time count from here
  // The picture has just been presented (drawn and handed to the display) at `at`.
  void presented(const pc::MonitorPicture& picture, Clock::time_point at);
  void report(const Audio* audio) const;

 private:
  struct Present {
    std::int64_t retrace;
    Clock::time_point at;
  };
  void reportPacing() const;

  bool enabled_;
  Clock::time_point wallStart_;
  double cpuStart_;
  // The first picture, and the first after the program's own waits at its start, by the system
  // clock: the moments a script that started the program can compare with its own.
  struct Moment {
    std::chrono::system_clock::time_point at;
    std::int64_t retrace;
  };
  std::optional<Moment> firstShown_, firstPlayed_;
  std::vector<Present> presents_;  // of the graphics mode
};

}  // namespace host
