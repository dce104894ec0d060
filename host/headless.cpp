#include "host/headless.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "host/session.h"

namespace host {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnSignal(int signal) {
  stopSignal = signal;
}

// Catches SIGINT and SIGTERM for its lifetime, so that a stopped run still ends its recording.
class SignalScope {
 public:
  SignalScope() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~SignalScope() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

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
  stopSignal = 0;
  backend.stopSignal = &stopSignal;
  SignalScope signals;
  return RunSession(options, backend);
}

}  // namespace host
