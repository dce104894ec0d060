// With SPLITSHOT_WINDOW_STATS set: what the window presented and when, what it played, and the
// processor time it took, written to standard error when it closes. With it set to "lag", also
// each presented picture of the play-field (its moment, retrace and where the player stands in
// it) and each key or controller button going down (the moment the window's thread took its
// event), one a line, by the steady clock (CLOCK_MONOTONIC, the X server's clock for its event
// times), for a script that measures the time from an input to the picture that shows its
// effect. Unset, none of it costs more than a test of a flag.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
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
  // From now on the window shows a picture of `mode` (presented() says so itself).
  void showing(pc::MonitorPicture::Mode mode);
  // A key or a controller button went down; its event was taken at `at`.
  void inputDown(bool controller) {
    if (lag_) inputs_.push_back({controller, Clock::now()});
  }
  void report(const Audio* audio) const;

 private:
  struct Present {
    std::int64_t retrace;
    Clock::time_point at;
  };
  struct Spent {  // seconds
    double wall = 0;
    double cpu = 0;
  };
  Spent spentSoFar() const;  // since the statistics began
  // The text screen's and the play-field's, the screen shown now counted up to `upTo`.
  std::pair<Spent, Spent> spentOnScreens(Spent upTo) const;
  void reportScreens() const;
  void reportPacing() const;
  void reportLag() const;

  bool enabled_;
  bool lag_;
  Clock::time_point wallStart_;
  double cpuStart_;
  // The first picture, and the first after the program's own waits at its start, by the system
  // clock: the moments a script that started the program can compare with its own.
  struct Moment {
    std::chrono::system_clock::time_point at;
    std::int64_t retrace;
  };
  std::optional<Moment> firstShown_, firstPlayed_;
  // The wall-clock and processor time spent on each mode's screen, counted from its first
  // picture presented; the mode shown now counts from `modeSince_` on.
  Spent text_, graphics_;
  std::optional<pc::MonitorPicture::Mode> mode_;
  Spent modeSince_;
  std::vector<Present> presents_;  // of the graphics mode
  // With "lag": every picture of the play-field presented, and every input going down.
  struct Shown {
    Clock::time_point at;
    std::int64_t retrace;
    int playerColumn;  // -1: the player is not in the picture
  };
  struct Input {
    bool controller;
    Clock::time_point at;
  };
  std::vector<Shown> shown_;
  std::vector<Input> inputs_;
};

}  // namespace host
