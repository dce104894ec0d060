/*
 * Reads the left button from bit 0 of BX after the driver call, then lets a set observer replace
 * the value.
 */
#include "modules/mouse.h"

#include "modules/run_observer.h"

namespace prog {

pc::Registers mouseRegisters;

namespace {

constexpr std::uint8_t kMouseInterrupt = 0x33;
constexpr std::uint16_t kButtonStateAndPosition = 3;

}  // namespace

bool MouseLeftButton() {
  mouseRegisters.ax = kButtonStateAndPosition;
  pc::Intr(kMouseInterrupt, mouseRegisters);
  return Observed(Input::Mouse, (mouseRegisters.bx & 1) != 0);
}

}  // namespace prog
