#include "host/headless.h"

#include <unistd.h>

#include <cerrno>

#include "host/files/interruption.h"
#include "host/session.h"
#include "host/stop_signals.h"

namespace host {

namespace {

// The one line the program can ever read (at game over), from standard input when that is a
// file or a pipe, read when the program reads it. A terminal is not read: the game-over wait
// then goes on at once, as at the end of any input, so that no headless run waits for a person.
void ReadStandardInputLine() {
  if (isatty(STDIN_FILENO)) return;
  // An input without line ends (a device, a generator) must not hold the run for ever; a signal
  // that asks the program to stop ends the wait.
  constexpr int kLongest = 65536;
  for (int n = 0; n < kLongest; ++n) {
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR && !Interrupted()) continue;
    if (got <= 0 || c == '\n') return;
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
  const int exitCode = RunSession(options, backend);
  // A signal after the last frame (at the game-over wait, while the files are closed) stops the
  // run all the same.
  return exitCode == 0 ? StopSignals::exitCode() : exitCode;
}

}  // namespace host
