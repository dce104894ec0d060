// Interrupt vector 9 and the BIOS keyboard buffer services.
#include "platform/machine.h"

namespace pc {

InterruptHandler GetIntVec(std::uint8_t vector) {
  return vector == 9 ? CurrentMachine().keyboard().vector9 : nullptr;
}

void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  if (vector == 9) CurrentMachine().keyboard().vector9 = handler;
}

void CallInterrupt(InterruptHandler handler) {
  if (handler) handler();
}

bool KeyPressed() {
  Machine& m = CurrentMachine();
  m.interruptPoint();
  // The second half of an extended key, not yet handed out, counts as a waiting character.
  return m.keyboard().pendingScan != 0 || !m.keyboard().empty();
}

std::uint8_t ReadKey() {
  Machine& m = CurrentMachine();
  BiosKeyboard& k = m.keyboard();
  if (k.pendingScan != 0) {
    const std::uint8_t scan = k.pendingScan;
    k.pendingScan = 0;
    return scan;
  }
  // A character already waiting is handed out at once. Waiting first would let a key event
  // that came since KeyPressed in (a live host's, at this same machine time), and the program's
  // keyboard handler takes the waiting character out before typing its own: a release types
  // nothing, and ReadKey would wait for the next key typed, the frame loop standing still.
  if (k.empty() && !m.waitFor([&] { return !k.empty(); })) return 0;
  const std::uint16_t word = k.take();
  const std::uint8_t character = word & 0xFF;
  if (character == 0) k.pendingScan = static_cast<std::uint8_t>(word >> 8);
  return character;
}

void WaitKeyWaiting() {
  Machine& m = CurrentMachine();
  if (m.config().continueWaits) return m.continuePlayedBackWait();
  m.waitFor([&] { return m.keyboard().pendingScan != 0 || !m.keyboard().empty(); });
}

}  // namespace pc
