// The keyboard side of the PC: the data port 60h latch, interrupt vector 9, and the BIOS
// keyboard handler with its 16-word type-ahead buffer.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace pc {

struct BiosKeyboard {
  std::uint8_t port60 = 0;            // the byte of the latest key event
  InterruptHandler vector9 = nullptr;  // set to the BIOS handler when the machine starts
  // The BIOS type-ahead buffer: 16 words of (character, scan code), one always free: 15 keys.
  std::array<std::uint16_t, 16> buffer{};
  int head = 0;
  int tail = 0;
  bool leftShift = false, rightShift = false, ctrl = false, alt = false;
  bool extendedPrefix = false;  // the last byte was E0h
  // The console's ReadKey hands out an extended key in two calls: the scan code waits here.
  std::uint8_t pendingScan = 0;

  bool empty() const { return head == tail; }
  bool put(std::uint16_t word);  // false when full (the key is dropped)
  std::uint16_t take();          // the next word; 0 when empty
  std::uint16_t peek() const { return buffer[head]; }
};

// The BIOS handler behind vector 9: reads port 60h and puts typed keys into the buffer, as a
// US keyboard types them; an extended key is stored as character 0 with its scan code.
void BiosKeyboardInterrupt();

}  // namespace pc
