// What one retro_run costs: the core loaded by the test frontend, its program in play (with no
// input the balls fly, split on the floor and the player loses lives) and at its start (the text
// screen, the start-up wait). The program runs on a thread of its own while retro_run waits for
// it, so the time is real time, and "cpu/call" counts both threads. SPLITSHOT_BENCH_CORE=path
// measures another build of the core instead (to compare two).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include "tests/libretro/retro_frontend.h"

namespace {

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The core measured: SPLITSHOT_BENCH_CORE names another build of it, to compare.
const char* CorePath() {
  const char* other = std::getenv("SPLITSHOT_BENCH_CORE");
  return other ? other : SPLITSHOT_CORE;
}

// Loads the core with the benchmarks' seed and time of day; a core that does not load skips the
// benchmark.
bool LoadSeeded(tests::RetroFrontend& frontend, benchmark::State& state) {
  frontend.setOption("splitshot_seed", "7");
  frontend.setOption("splitshot_time_of_day", "12:00:00");
  if (frontend.load()) return true;
  state.SkipWithError("the core did not load");
  return false;
}

// Runs `calls` calls from call `from` of a fresh run, again and again.
void RunCalls(benchmark::State& state, int from, int calls) {
  tests::RetroFrontend frontend(CorePath());
  if (!LoadSeeded(frontend, state)) return;
  double cpu = 0;
  std::int64_t measured = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frontend.reset();
    frontend.run(from);
    const double before = ProcessCpuSeconds();
    state.ResumeTiming();
    frontend.run(calls);
    state.PauseTiming();
    cpu += ProcessCpuSeconds() - before;
    measured += calls;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(measured);
  // Seconds a call: of both threads' processor time, and of real time.
  state.counters["cpu/call"] = benchmark::Counter(cpu / static_cast<double>(measured));
  state.counters["time/call"] = benchmark::Counter(
      static_cast<double>(measured), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RetroRunInPlay(benchmark::State& state) {
  RunCalls(state, 230, 2000);
}
void BM_RetroRunAtTheStart(benchmark::State& state) {
  RunCalls(state, 0, 140);
}

// A state through the libretro API in play: retro_serialize into the frontend's buffer, and
// retro_unserialize of it (the program goes back to its retrace and the sound to its samples).
void BM_SerializeInPlay(benchmark::State& state) {
  tests::RetroFrontend frontend(CorePath());
  if (!LoadSeeded(frontend, state)) return;
  frontend.run(300);
  for (auto _ : state) benchmark::DoNotOptimize(frontend.serialize());
  state.counters["bytes"] = static_cast<double>(frontend.serializeSize());
}
void BM_UnserializeInPlay(benchmark::State& state) {
  tests::RetroFrontend frontend(CorePath());
  if (!LoadSeeded(frontend, state)) return;
  frontend.run(300);
  const auto taken = frontend.serialize();
  frontend.run(1);
  for (auto _ : state) {
    if (!frontend.unserialize(*taken)) state.SkipWithError("the state was refused");
  }
}

// RetroArch's run-ahead of 2 frames in one instance, frame by frame: a call, a state, two calls
// with the video off, the state given back. Against BM_RetroRunInPlay's cpu/call.
void BM_RunAheadOfTwoInPlay(benchmark::State& state) {
  tests::RetroFrontend frontend(CorePath());
  if (!LoadSeeded(frontend, state)) return;
  constexpr int kFrames = 500;
  double cpu = 0;
  std::int64_t measured = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frontend.reset();
    frontend.run(230);
    const double before = ProcessCpuSeconds();
    state.ResumeTiming();
    for (int i = 0; i < kFrames; ++i) {
      frontend.setVideoEnabled(true);
      frontend.run();
      const auto now = frontend.serialize();
      frontend.setVideoEnabled(false);
      frontend.run(2);
      if (!now || !frontend.unserialize(*now)) state.SkipWithError("no state");
    }
    state.PauseTiming();
    cpu += ProcessCpuSeconds() - before;
    measured += kFrames;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(measured);
  state.counters["cpu/frame"] = benchmark::Counter(cpu / static_cast<double>(measured));
}

BENCHMARK(BM_SerializeInPlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnserializeInPlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunAheadOfTwoInPlay)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetroRunInPlay)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetroRunAtTheStart)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
