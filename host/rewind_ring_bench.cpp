// A rewind step's share of the ring: keeping a state of play (deflating it) and taking it back
// (inflating it). Restoring it is the states' own benchmark (game/states_bench.cpp).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "game/program.h"
#include "game/states.h"
#include "host/rewind_ring.h"
#include "platform/machine.h"

namespace {

// A state of a seeded game in play, at retrace 400.
prog::StateBytes StateOfPlay() {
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
  prog::StateBytes bytes;
  seam.f = [&](std::int64_t index) {
    if (index != 400) return;
    std::string error;
    if (auto taken = states.take(error)) bytes = std::move(*taken);
    pc::StopProgram(0);
  };
  prog::RunProgram(nullptr, &states);
  return bytes;
}

void BM_RewindKeep(benchmark::State& state) {
  const prog::StateBytes bytes = StateOfPlay();
  host::RewindRing ring(64u << 20);
  for (auto _ : state) {
    ring.push(bytes);
    if (ring.size() > 1000) ring.clear();
  }
  state.counters["deflated_bytes"] =
      static_cast<double>(ring.bytes()) / static_cast<double>(ring.size());
}
BENCHMARK(BM_RewindKeep);

void BM_RewindTakeBack(benchmark::State& state) {
  const prog::StateBytes bytes = StateOfPlay();
  host::RewindRing ring(64u << 20);
  for (auto _ : state) {
    state.PauseTiming();
    ring.push(bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ring.pop());
  }
}
BENCHMARK(BM_RewindTakeBack);

}  // namespace
