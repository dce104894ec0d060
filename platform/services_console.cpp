// The console: lines written to the text screen, a line read from the keyboard.
#include <cstdio>

#include "platform/machine.h"

namespace pc {

void WriteLn(std::string_view text) {
  Machine& m = CurrentMachine();
  m.textScreen().writeLine(text);
  m.host().consoleLine(text);
  if (m.echoing()) {
    // A copy for whoever watches the terminal; a closed or full stdout must not stop the game.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout));
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

void ReadLn() {
  Machine& m = CurrentMachine();
  if (m.config().continueWaits) return m.continuePlayedBackWait();
  if (m.config().lineInput == MachineConfig::LineInput::Host) {
    if (m.config().readLine) m.config().readLine();
    return;
  }
  // From the keyboard, through DOS: characters until Enter.
  for (;;) {
    BiosKeyboard& k = m.keyboard();
    if (!m.waitFor([&] { return !k.empty(); })) return;
    if ((k.take() & 0xFF) == 13) return;
  }
}

}  // namespace pc
