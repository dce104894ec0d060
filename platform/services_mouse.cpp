// The mouse driver, reached through interrupt 33h.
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

}  // namespace pc
