// A rewind step's share of the ring: keeping a state of play (deflating it) and taking it back
// (inflating it). Restoring it is the states' own benchmark (game/states_bench.cpp).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/states.h"
#include "host/rewind_ring.h"
#include "platform/machine.h"

namespace {

// States of a seeded game in play, one a game frame (every second retrace) from retrace 400 on,
// as the window keeps them.
std::vector<prog::StateBytes> StatesOfPlay() {
  struct AtRetrace : pc::HostSeam {
    std::function<void(std::int64_t)> f;
    void retrace(std::int64_t index, const pc::Monitor&) override { f(index); }
  } seam;
  pc::MachineConfig config;
  config.currentDirectory = SPLITSHOT_DATA_DIR;
  config.echoConsole = false;
  config.seed = 12345;
  pc::Machine machine(config, &seam);
  pc::MachineScope scope(machine);
  prog::RunStates states;
  std::vector<prog::StateBytes> kept;
  seam.f = [&](std::int64_t index) {
    if (index < 400 || index % 2 != 0) return;
    std::string error;
    if (auto taken = states.take(error)) kept.push_back(std::move(*taken));
    if (kept.size() == 200) pc::StopProgram(0);
  };
  prog::RunProgram(nullptr, &states);
  return kept;
}

void BM_RewindKeep(benchmark::State& state) {
  const std::vector<prog::StateBytes> kept = StatesOfPlay();
  host::RewindRing ring(64u << 20);
  std::size_t next = 0;
  for (auto _ : state) {
    ring.push(kept[next]);
    next = (next + 1) % kept.size();
    if (next == 0) {
      state.PauseTiming();
      ring.clear();
      state.ResumeTiming();
    }
  }
  // What each state but the newest (which is kept as it is) costs the ring.
  if (ring.size() > 1) {
    const std::size_t newest = kept[(next + kept.size() - 1) % kept.size()].size();
    state.counters["bytes_per_older_state"] =
        static_cast<double>(ring.bytes() - newest) / static_cast<double>(ring.size() - 1);
  }
}
BENCHMARK(BM_RewindKeep);

void BM_RewindTakeBack(benchmark::State& state) {
  const std::vector<prog::StateBytes> kept = StatesOfPlay();
  host::RewindRing ring(64u << 20);
  for (auto _ : state) {
    if (ring.size() == 0) {
      state.PauseTiming();
      for (const prog::StateBytes& bytes : kept) ring.push(bytes);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(ring.pop());
  }
}
BENCHMARK(BM_RewindTakeBack);

}  // namespace
