// The VGA window and the ports of the adapter and the keyboard controller.
#include "platform/machine.h"

namespace pc {

std::uint8_t* VideoWindow() { return CurrentMachine().vga().window.data(); }

std::uint8_t Port(std::uint16_t port) {
  Machine& m = CurrentMachine();
  m.interruptPoint();
  switch (port) {
    case 0x3DA:
      // Bit 3: vertical retrace; bit 0: display disabled, also set during the retrace.
      return RetraceTiming::inRetrace(m.now()) ? 0x09 : 0x00;
    case 0x60:
      return m.keyboard().port60;
    default:
      return 0xFF;  // nothing answers
  }
}

void WaitRetraceBit(bool inRetrace) {
  Machine& m = CurrentMachine();
  m.beginWait();
  m.advanceTo(RetraceTiming::nextTimeBitIs(m.now(), inRetrace));
}

}  // namespace pc
