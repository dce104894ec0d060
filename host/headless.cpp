#include "host/headless.h"

#include <unistd.h>

#include <cstdio>

#include "host/session.h"
#include "host/stop_signals.h"

namespace host {

namespace {

// The one line the program can ever read (at game over), from standard input when that is a
// file or a pipe, read when the program reads it. A terminal is not read: the game-over wait
// then goes on at once, as at the end of any input, so that no headless run waits for a person.
void ReadStandardInputLine() {
  if (isatty(STDIN_FILENO)) return;
  // An input without line ends (a device, a generator) must not hold the run for ever.
  constexpr int kLongest = 65536;
  int c = 0;
  for (int n = 0; n < kLongest && (c = std::getchar()) != EOF && c != '\n'; ++n) {
  }
}

}  // namespace

int RunHeadless(const Options& options) {
  Backend backend;
  backend.pacing = pc::Pacing::Simulated;
  backend.liveInput = false;
  backend.lineInput = pc::MachineConfig::LineInput::Host;
  backend.readLine = ReadStandardInputLine;
  const StopSignals signals;
  backend.stopSignal = StopSignals::caught();
  return RunSession(options, backend);
}

}  // namespace host
