// With SPLITSHOT_WINDOW_STATS set: what the window showed and played, and the processor time it
// took, written to standard error when it closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/sdl/audio.h"
#include "host/sdl/window_seam.h"

namespace host {

class WindowStats {
 public:
  WindowStats();  // the run's wall-clock and processor time count from here
  void shown(const ShownScreen& screen) {
    if (enabled_ && screen.picture.mode == pc::MonitorPicture::Mode::Graphics) {
      retraces_.push_back(screen.picture.retrace);
    }
  }
  void report(const Audio* audio) const;

 private:
  bool enabled_;
  std::chrono::steady_clock::time_point wallStart_;
  double cpuStart_;
  std::vector<std::int64_t> retraces_;
};

}  // namespace host
