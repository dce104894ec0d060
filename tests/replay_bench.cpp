// Headless speed and the replays' costs: a plain run to a frame limit; the checked play-back of a
// long recording, plain and gzip-compressed, with and without a trace; the files' sizes; and the
// peak memory of a 1,000,000-frame checked play-back of the built program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/replay/replay_file.h"
#include "host/session.h"
#include "tests/support/auto_player.h"

namespace host {
namespace {

namespace fs = std::filesystem;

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

// This benchmark's build, by the time its file was written: recordings are kept for the build
// that wrote them only, as the writer (its compression, say) may have changed since.
const std::string& BuildStamp() {
  static const std::string stamp = [] {
    std::error_code error;
    const auto written = fs::last_write_time("/proc/self/exe", error);
    if (error) return std::string("0");
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(written.time_since_epoch().count()));
    return std::string(hex);
  }();
  return stamp;
}

// The recordings of other builds, from the temporary folder (the largest are gigabytes).
void RemoveOtherBuildsRecordings() {
  const std::string own = "splitshot_bench_" + BuildStamp() + "_";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("splitshot_bench_") && !name.starts_with(own)) {
      fs::remove(entry.path(), error);
    }
  }
}

// A game of the scripted player that only dodges and takes the shield, cut at `frames`, recorded
// once, plain or gzip-compressed by the program's own writer, and kept in the temporary folder
// for later runs of the same build (the player's foresight is slow: about 10,000 frames a
// second).
fs::path Recording(std::int64_t frames, bool gzip) {
  [[maybe_unused]] static const bool cleared = (RemoveOtherBuildsRecordings(), true);
  fs::path file =
      fs::temp_directory_path() / ("splitshot_bench_" + BuildStamp() + "_" +
                                   std::to_string(frames) + (gzip ? ".jsonl.gz" : ".jsonl"));
  if (fs::exists(file)) return file;
  Options o = Headless();
  o.frames = frames;
  o.record = file;
  AutoPlayer player({/*shootBalls=*/false, /*takeBonus=*/true});
  Backend b = Quiet();
  b.player = &player;
  RunSession(o, b);
  return file;
}

double Least(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

// Arguments: frames, a trace (to /dev/null) or not, the gzip file or the plain one.
void BM_PlayBack(benchmark::State& state) {
  const std::int64_t frames = state.range(0);
  Options o = Headless();
  o.replay = Recording(frames, state.range(2) != 0);
  if (state.range(1)) o.trace = "/dev/null";
  for ([[maybe_unused]] auto _ : state) {
    const int code = RunSession(o, Quiet());
    if (code != 0) state.SkipWithError("the play-back differed");
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  const auto plain = static_cast<double>(fs::file_size(Recording(frames, false)));
  state.counters["file_MB"] = static_cast<double>(fs::file_size(*o.replay)) / 1e6;
  state.counters["size_%_of_plain"] = 100.0 * static_cast<double>(fs::file_size(*o.replay)) / plain;
}
BENCHMARK(BM_PlayBack)
    ->ArgNames({"frames", "trace", "gzip"})
    ->Args({100000, 0, 0})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Least)
    ->DisplayAggregatesOnly(true);

// The built program playing back and checking a 1,000,000-frame recording (gzip-compressed: the
// plain file would take 3.5 GB of disk), its peak resident memory as the kernel counts it for a
// child (what /usr/bin/time -v reports).
void BM_PeakMemory(benchmark::State& state) {
  const std::int64_t frames = state.range(0);
  const fs::path file = Recording(frames, true);
  for ([[maybe_unused]] auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl(SPLITSHOT_PROGRAM, SPLITSHOT_PROGRAM, "--headless", "--replay", file.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the play-back failed");
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeakMemory)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace host
