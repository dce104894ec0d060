#include "host/headless.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/session.h"
#include "host/stop_signals.h"

namespace host {

namespace {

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
  const StopSignals signals;
  backend.stopSignal = StopSignals::caught();
  return RunSession(options, backend);
}

}  // namespace host
