// What the outside world can see of a run, and what it can supply in place of the live inputs:
// the seam through which a recorder or a replay player watches the program. Nobody watches
// unless a host sets `runObserver`.
#pragma once

#include <cstdint>

namespace prog {

enum class Input { Left, Right, Space, Mouse, RightShift, Escape };
enum class Ending { Escape, LevelComplete, GameOver };

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The speed calibration counted `count` readings; the observer may replace the count.
  virtual void calibrated(std::int32_t& /*count*/) {}
  // A pass through the frame loop begins.
  virtual void frameBegin() {}
  // The character the frame took from the keyboard buffer (0 for none); may be replaced.
  virtual void key(std::uint8_t& /*character*/) {}
  // A key flag or the mouse button as the game read it; may be replaced.
  virtual void input(Input /*which*/, bool& /*value*/) {}
  // A Clock reading (every one, in frames or not); may be replaced.
  virtual void clock(float& /*reading*/) {}
  // Whether clock() is to see the readings taken now one by one. An observer that neither
  // replaces nor records them says no, and readings that all give one same value may then be
  // taken at once (the speed calibration's, about 500 in each hundredth of a second).
  virtual bool watchesClock() const { return true; }
  // A sound effect starts: its procedure name.
  virtual void sound(const char* /*name*/) {}
  // The frame's last step has run.
  virtual void frameEnd() {}
  // The program is about to end the orderly way.
  virtual void ending(Ending /*how*/) {}
};

inline RunObserver* runObserver = nullptr;

inline bool Observed(Input which, bool value) {
  if (runObserver) runObserver->input(which, value);
  return value;
}

}  // namespace prog
