// For tests that run the whole program headless: the data folder as the current directory, an
// observer that counts frames, hears the sounds, can supply inputs and a script per frame, and
// the way the run ended.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/state.h"
#include "modules/run_observer.h"
#include "modules/test_machine.h"
#include "platform/machine.h"

namespace prog::testing {

struct TestRun : RunObserver {
  // Called at the start and at the end of each frame, with the frame's number (from 1).
  std::function<void(TestRun&, int frame)> onFrameBegin, onFrameEnd;
  // Inputs to give in place of the live ones, for the frame being run (cleared every frame).
  std::map<Input, bool> inputs;
  std::optional<std::uint8_t> keyThisFrame;
  std::optional<std::int32_t> calibration;  // replaces the calibration's count
  int stopAfterFrame = 0;                   // 0: run to the program's own end

  int frame = 0;
  std::int32_t counted = 0;                                 // the calibration's own count
  std::vector<std::vector<std::string>> soundsOfFrame{{}};  // [0]: before the first frame
  std::optional<Ending> ended;
  int endingFrame = 0;

  void calibrated(std::int32_t& count) override {
    counted = count;
    if (calibration) count = *calibration;
  }
  void frameBegin() override {
    ++frame;
    inputs.clear();
    keyThisFrame.reset();
    soundsOfFrame.emplace_back();
    if (onFrameBegin) onFrameBegin(*this, frame);
  }
  void key(std::uint8_t& character) override {
    if (keyThisFrame) character = *keyThisFrame;
  }
  void input(Input which, bool& value) override {
    if (auto it = inputs.find(which); it != inputs.end()) value = it->second;
  }
  void sound(const char* name) override { soundsOfFrame.back().emplace_back(name); }
  bool watchesClock() const override { return false; }
  void frameEnd() override {
    if (onFrameEnd) onFrameEnd(*this, frame);
    if (stopAfterFrame != 0 && frame >= stopAfterFrame) pc::StopProgram(0);
  }
  void ending(Ending how) override {
    ended = how;
    endingFrame = frame;
  }
  int Count(const std::string& sound) const {
    int n = 0;
    for (const auto& frameSounds : soundsOfFrame) {
      for (const auto& s : frameSounds) n += s == sound;
    }
    return n;
  }
};

inline pc::MachineConfig InData() {
  pc::MachineConfig config;
  config.currentDirectory = SPLITSHOT_DATA_DIR;
  config.echoConsole = false;
  return config;
}

// Runs the program on `machine` to its end, `run` watching.
inline pc::ProgramEnd RunProgram(pc::Machine& machine, TestRun& run) {
  pc::MachineScope scope(machine);
  return prog::RunProgram(&run);
}

}  // namespace prog::testing
