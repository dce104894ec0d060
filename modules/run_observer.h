// What the outside world can see of a run, and what it can supply in place of the live inputs:
// the seam through which a recorder or a replay player watches the program. Nobody watches
// unless a host sets `runObserver`.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace prog {

enum class Input : std::uint8_t { Left, Right, Space, Mouse, RightShift, Escape };
enum class Ending : std::uint8_t { Escape, LevelComplete, GameOver };

// The sound effects by their procedure names, in a fixed order (a state numbers them so).
inline constexpr std::array<const char*, 6> kSoundNames = {
    "FireSound", "ShieldBreakSound", "SplitSound", "LifeLostSound", "BounceSound", "Beep"};

// One call the program made to its observer, as a state keeps it: with the value it read (after
// the observer's replacement), `repeat` times in a row.
struct Observation {
  enum class Kind : std::uint8_t {
    Calibrated,  // value: the count
    FrameBegin,
    Key,    // value: the character
    Input,  // which: the Input; value: 0 or 1
    Clock,  // value: the reading's bits
    Sound,  // which: the index in kSoundNames
    FrameEnd,
    Ending,  // which: the Ending
  };
  Kind kind = Kind::FrameBegin;
  std::uint8_t which = 0;
  std::uint32_t value = 0;
  std::uint32_t repeat = 1;
  bool operator==(const Observation&) const = default;
};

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
  // The run was put back to a state (game/states.h): `framesBegun` frames had begun before the
  // state's checkpoint, and `since` is what the program told its observer from the checkpoint to
  // the state's moment. None of that was told to this observer again; from here on the calls
  // come as usual.
  virtual void restored(std::int64_t /*framesBegun*/, std::span<const Observation> /*since*/) {}
};

inline RunObserver* runObserver = nullptr;

inline bool Observed(Input which, bool value) {
  if (runObserver) runObserver->input(which, value);
  return value;
}

}  // namespace prog
