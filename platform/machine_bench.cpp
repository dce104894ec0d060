// How fast the headless machine runs simulated time: one simulated second of a frame loop's
// retrace waits (70 frames of "wait for the retrace, wait for its end").
#include <benchmark/benchmark.h>

#include "platform/machine.h"

namespace {

void BM_SimulatedSecondOfRetraceWaits(benchmark::State& state) {
  pc::MachineConfig config;
  config.echoConsole = false;
  pc::Machine machine(config);
  pc::MachineScope scope(machine);
  const pc::Nanos start = machine.now();
  for ([[maybe_unused]] auto _ : state) {
    const pc::Nanos second = machine.now() + 1'000'000'000;
    while (machine.now() < second) {
      pc::WaitRetraceBit(true);
      pc::WaitRetraceBit(false);
    }
  }
  const double simulated = static_cast<double>(machine.now() - start) / 1e9;
  state.counters["simulated_s_per_s"] =
      benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedSecondOfRetraceWaits);

}  // namespace
