// Machine time: the one clock of the emulated PC, in nanoseconds since the machine started.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pc {

using Nanos = std::int64_t;

enum class Pacing {
  Simulated,  // machine time runs free: a whole game in milliseconds, deterministic
  Real,       // machine time is held to the wall clock by sleeping
};

// Fixed costs of operations that take time without waiting.
// A tone change costs what the three port writes and the divisor's division took on a PC of the
// period; at this cost a sweep of 501 tones lasts about 40 ms, long enough to be heard as the
// rising chirp it is and short enough to hold up a frame by only a refresh or two.
inline constexpr Nanos kToneCost = 80'000;
// A time-of-day reading costs a DOS call: 20 us, so the speed calibration counts 50,000 readings
// in its second, a fast machine.
inline constexpr Nanos kTimeReadCost = 20'000;

class Timeline {
 public:
  explicit Timeline(Pacing pacing);

  Pacing pacing() const { return pacing_; }
  Nanos now() const { return now_.load(std::memory_order_relaxed); }
  // Moves machine time forward (never back). Only the machine's thread moves it; other threads
  // may read it.
  void moveTo(Nanos t) {
    if (t > now()) now_.store(t, std::memory_order_relaxed);
  }

  // A restored state: machine time is `t` (earlier or later than now), and in real pacing the
  // wall clock shows `t` now, standing still if it stood still.
  void restart(Nanos t);

  // Real pacing: the machine time that the wall clock shows now.
  Nanos wallNow() const;
  // Real pacing: the wall-clock moment of machine time t.
  std::chrono::steady_clock::time_point wallAt(Nanos t) const;

  // A pause (any thread): from freezeWall, wallNow stands still; thawWall moves the epoch on by
  // the time it stood still, so that the wall clock goes on from where it stopped.
  void freezeWall();
  void thawWall();

 private:
  Pacing pacing_;
  std::atomic<Nanos> now_{0};
  std::atomic<Nanos> epoch_;  // the steady clock's reading, in nanoseconds, at machine time 0
  std::atomic<Nanos> frozenWall_{-1};  // wallNow while the wall clock stands still, else -1
};

}  // namespace pc
