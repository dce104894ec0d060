// Program ends: exit procedures, run-time stops, and the unwinding to the host.
#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace pc {

namespace {

// Runs the registered exit procedures, newest first. Each is taken off the list before it runs,
// so one that ends the program itself (a graphics call failing on the way out) cannot loop.
void RunExitProcs() {
  while (const auto proc = CurrentMachine().takeExitProc()) (*proc)();
}

}  // namespace

void AddExitProc(ExitProc proc) {
  CurrentMachine().addExitProc(proc);
}

void Halt(int code) {
  RunExitProcs();
  throw Termination{{ProgramEnd::Kind::Exit, code, 0}};
}

void RunError(int code) {
  RunExitProcs();
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %d at 0000:0000.", code);
  WriteLn(line);
  throw Termination{{ProgramEnd::Kind::RuntimeError, code, code}};
}

void StopProgram(int exitCode) {
  RunExitProcs();
  throw Termination{{ProgramEnd::Kind::Stopped, exitCode, 0}};
}

}  // namespace pc
