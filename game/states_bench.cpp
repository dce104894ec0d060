// How long taking and restoring a state of a game in play takes, and how large a state is. A
// seeded game runs headless until retrace 400 (frame 80 or so, balls and sounds under way).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "game/program.h"
#include "game/states.h"
#include "platform/machine.h"

namespace {

constexpr std::int64_t kRetrace = 400;

struct AtRetrace : pc::HostSeam {
  std::function<void(std::int64_t)> f;
  void retrace(std::int64_t index, const pc::Monitor&) override {
    if (f) f(index);
  }
};

pc::MachineConfig Config() {
  pc::MachineConfig config;
  config.currentDirectory = SPLITSHOT_DATA_DIR;
  config.echoConsole = false;
  config.seed = 12345;
  config.startTimeOfDay = 10 * 360000;
  return config;
}

// A player that fires every 9th frame and walks, so that the state has balls split and flying.
struct Player : prog::RunObserver {
  int frame = 0;
  void frameBegin() override { ++frame; }
  void input(prog::Input which, bool& value) override {
    if (which == prog::Input::Space) value = frame % 9 == 0;
    if (which == prog::Input::Right) value = frame % 40 >= 25;
  }
};

// Runs the game to kRetrace and calls `atState` there, the program held at the retrace's start.
void AtStateOfPlay(const std::function<void(prog::RunStates&)>& atState) {
  AtRetrace seam;
  pc::Machine machine(Config(), &seam);
  pc::MachineScope scope(machine);
  prog::RunStates states;
  seam.f = [&](std::int64_t index) {
    if (index != kRetrace) return;
    atState(states);
    pc::StopProgram(0);
  };
  Player player;
  prog::RunProgram(&player, &states);
}

void BM_TakeStateInPlay(benchmark::State& state) {
  AtStateOfPlay([&](prog::RunStates& states) {
    std::string error;
    std::size_t size = 0;
    for ([[maybe_unused]] auto _ : state) {
      auto bytes = states.take(error);
      size = bytes ? bytes->size() : 0;
      benchmark::DoNotOptimize(bytes);
    }
    state.counters["state_bytes"] = static_cast<double>(size);
  });
}
BENCHMARK(BM_TakeStateInPlay)->Unit(benchmark::kMicrosecond);

// From the bytes to the program going on at the state's retrace in another machine: reading and
// checking the state (the driver file read again), putting the checkpoint back and running its
// log again.
void BM_RestoreStateInPlay(benchmark::State& state) {
  prog::StateBytes bytes;
  AtStateOfPlay([&](prog::RunStates& states) {
    std::string error;
    bytes = states.take(error).value_or(prog::StateBytes{});
  });
  for ([[maybe_unused]] auto _ : state) {
    AtRetrace seam;
    pc::Machine machine(Config(), &seam);
    pc::MachineScope scope(machine);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    auto loaded = prog::ReadState(bytes, SPLITSHOT_DATA_DIR, error);
    if (!loaded) {
      state.SkipWithError(error.c_str());
      return;
    }
    double seconds = 0;
    seam.f = [&](std::int64_t) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      pc::StopProgram(0);
    };
    prog::RunStates states;
    Player player;
    prog::RunProgram(&player, &states, loaded);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_RestoreStateInPlay)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
