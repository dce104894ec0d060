// For tests of the game's procedures: a machine, the program's state zeroed, the ball sizes of
// start-up, and an observer that hears the sound effects.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/state.h"
#include "modules/run_observer.h"
#include "modules/test_machine.h"

namespace prog::testing {

// The value as a Real variable holds it.
inline long double AsReal(long double v) {
  Real r;
  r = v;
  return r;
}

// Hears the sound effects, notes which inputs were read, and can supply inputs and clock
// readings in place of the live ones.
struct SoundLog : RunObserver {
  void sound(const char* name) override { sounds.emplace_back(name); }
  void input(Input which, bool& value) override {
    reads.push_back(which);
    if (auto it = inputs.find(which); it != inputs.end()) value = it->second;
  }
  void clock(float& reading) override {
    if (!clocks.empty()) {
      reading = clocks.front();
      clocks.pop_front();
    }
  }
  std::vector<std::string> sounds;
  std::vector<Input> reads;
  std::map<Input, bool> inputs;
  std::deque<float> clocks;
};

struct GameLogic : ::testing::Test {
  GameLogic() { Reset(); }
  // The program's state zeroed, with the ball sizes, bounds and harpoon of start-up.
  void Reset() {
    ResetProgramState();
    log = SoundLog{};
    runObserver = &log;
    const struct {
      int first, last, width, height;
    } sizes[] = {{1, 1, 33, 31}, {2, 3, 25, 21}, {4, 7, 14, 12}, {8, 15, 8, 7}};
    for (const auto& s : sizes) {
      for (int i = s.first; i <= s.last; ++i) {
        balls[i].width = static_cast<std::uint8_t>(s.width);
        balls[i].height = static_cast<std::uint8_t>(s.height);
      }
    }
    gravity = 8;
    maxVerticalSpeed = 50;
    harpoonX = 300;
    harpoonY = -100;
    lives = 5;
  }
  ~GameLogic() override { runObserver = nullptr; }
  GameLogic(const GameLogic&) = delete;
  GameLogic& operator=(const GameLogic&) = delete;
  std::vector<std::string>& sounds() { return log.sounds; }

  TestMachine tm;
  SoundLog log;
};

}  // namespace prog::testing
