// Headless speed: a plain run to a frame limit, and the play-back with checking of a long
// recording, in frames per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/auto_player.h"
#include "host/replay/replay_file.h"
#include "host/session.h"

namespace host {
namespace {

Options Headless() {
  Options o;
  o.headless = true;
  o.dir = SPLITSHOT_DATA_DIR;
  o.seed = 12345;
  o.timeOfDay = 12 * 360000;
  return o;
}

Backend Quiet() {
  Backend b;
  b.echoConsole = false;
  return b;
}

// --headless --frames N: the whole run, start-up (its 2 s wait and the speed calibration, in
// simulated time) included. Without input the game lasts about 2,270 frames before the last
// life is lost.
void BM_HeadlessFrames(benchmark::State& state) {
  Options o = Headless();
  o.frames = state.range(0);
  for ([[maybe_unused]] auto _ : state) {
    const int code = RunSession(o, Quiet());
    if (code != 0) state.SkipWithError("the run failed");
  }
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrames)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

// A 20,000-frame game of the scripted player that only dodges and takes the shield, recorded once.
const std::filesystem::path& LongRecording() {
  static const std::filesystem::path file = [] {
    auto path = std::filesystem::temp_directory_path() / "splitshot_bench_20000.jsonl";
    Options o = Headless();
    o.frames = 20000;
    o.record = path;
    AutoPlayer player({/*shootBalls=*/false, /*takeBonus=*/true});
    Backend b = Quiet();
    b.player = &player;
    RunSession(o, b);
    return path;
  }();
  return file;
}

void BM_PlayBack(benchmark::State& state) {
  Options o = Headless();
  o.replay = LongRecording();
  std::string error;
  const auto replay = LoadReplay(*o.replay, error);
  if (!replay || replay->frames.size() != 20000) {
    state.SkipWithError("the recording did not last 20,000 frames");
    return;
  }
  if (state.range(0)) o.trace = "/dev/null";
  for ([[maybe_unused]] auto _ : state) {
    const int code = RunSession(o, Quiet());
    if (code != 0) state.SkipWithError("the play-back differed");
  }
  state.counters["frames/s"] =
      benchmark::Counter(20000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayBack)->ArgName("trace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace host
