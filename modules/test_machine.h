// For tests: a quiet emulated machine made current for one test, and the end of a program.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace prog::testing {

struct TestMachine {
  explicit TestMachine(pc::MachineConfig config = {}, pc::HostSeam* host = nullptr)
      : machine(Quiet(std::move(config)), host), scope(machine) {}
  static pc::MachineConfig Quiet(pc::MachineConfig c) {
    c.echoConsole = false;
    return c;
  }
  pc::Machine machine;
  pc::MachineScope scope;
};

// Hears the speaker: every change with its machine time (0 Hz for off).
struct SpeakerLog : pc::HostSeam {
  struct Change {
    pc::Nanos time;
    std::uint16_t hz;
  };
  void speaker(pc::Nanos time, std::uint16_t hz) override { changes.push_back({time, hz}); }
  std::vector<std::uint16_t> Tones() const {
    std::vector<std::uint16_t> tones;
    for (const Change& c : changes) tones.push_back(c.hz);
    return tones;
  }
  std::vector<Change> changes;
};

// How `program` ended; an end with kind Stopped and exit code -1 when it returned instead.
inline pc::ProgramEnd EndOf(const std::function<void()>& program) {
  try {
    program();
  } catch (const pc::Termination& t) {
    return t.end;
  }
  return {pc::ProgramEnd::Kind::Stopped, -1, 0};
}

// The run-time error `program` stopped with; 0 when it did not stop with one.
inline int RunErrorOf(const std::function<void()>& program) {
  const pc::ProgramEnd end = EndOf(program);
  return end.kind == pc::ProgramEnd::Kind::RuntimeError ? end.error : 0;
}

}  // namespace prog::testing
