#include "host/headless.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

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
// file or a pipe. A terminal is not read: the game-over wait then goes on at once, as at the end
// of any input, so that no headless run waits for a person.
std::string StandardInputLine() {
  if (isatty(STDIN_FILENO)) return {};
  std::string line;
  constexpr std::size_t kLongest = 65536;
  int c;
  while (line.size() < kLongest && (c = std::getchar()) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return line;
}

}  // namespace

int RunHeadless(const Options& options) {
  Backend backend;
  backend.pacing = pc::Pacing::Simulated;
  backend.liveInput = false;
  backend.lineInput = pc::MachineConfig::LineInput::Text;
  // A played-back run never reads the line: its game-over wait goes on at once.
  if (!options.replay) backend.lineInputText = StandardInputLine();
  stopSignal = 0;
  backend.stopSignal = &stopSignal;
  SignalScope signals;
  return RunSession(options, backend);
}

}  // namespace host
