// The mouse driver, the console and the random numbers.
#include <cstdio>

#include "platform/machine.h"

namespace pc {

void Intr(std::uint8_t vector, Registers& regs) {
  Machine& m = CurrentMachine();
  m.interruptPoint();
  if (vector != 0x33) return;  // nothing else answers: the registers come back as they went
  if (regs.ax == 3) {
    regs.bx = m.mouseLeft() ? 1 : 0;
    regs.cx = 0;
    regs.dx = 0;
  }
}

void WriteLn(std::string_view text) {
  Machine& m = CurrentMachine();
  m.textScreen().writeLine(text);
  m.host().consoleLine(text);
  if (m.config().echoConsole) {
    // A copy for whoever watches the terminal; a closed or full stdout must not stop the game.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout));
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

void ReadLn() {
  Machine& m = CurrentMachine();
  if (m.config().continueWaits) return;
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

long double Random() {
  std::uint32_t& s = CurrentMachine().randomState();
  s = s * 134775813u + 1u;
  return static_cast<long double>(s) / 4294967296.0L;
}

void Randomize() {
  Machine& m = CurrentMachine();
  std::uint16_t h, mi, s, hs;
  GetTime(h, mi, s, hs);
  // The seed is the time of day as DOS gives it in CX:DX: hours, minutes, seconds, hundredths.
  m.randomState() = m.config().seed ? *m.config().seed
                                    : static_cast<std::uint32_t>(h) << 24 | mi << 16 | s << 8 | hs;
}

}  // namespace pc
