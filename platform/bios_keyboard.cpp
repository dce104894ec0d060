#include "platform/bios_keyboard.h"

#include "platform/code_names.h"
#include "platform/machine.h"

namespace pc {

bool BiosKeyboard::put(std::uint16_t word) {
  const int next = (tail + 1) % static_cast<int>(buffer.size());
  if (next == head) return false;  // full: the BIOS beeps and drops the key
  buffer[tail] = word;
  tail = next;
  return true;
}

std::uint16_t BiosKeyboard::take() {
  if (empty()) return 0;
  const std::uint16_t word = buffer[head];
  head = (head + 1) % static_cast<int>(buffer.size());
  return word;
}

namespace {

// Characters of a US keyboard for the scan codes 00h to 39h: without and with Shift.
// 0 means the key types no character of its own.
constexpr char kPlain[0x3A] = {
    0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 8,   9,
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 13,  0,   'a', 's',
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,  '\\', 'z', 'x', 'c', 'v',
    'b', 'n', 'm', ',', '.', '/', 0,   '*', 0,   ' '};
constexpr char kShifted[0x3A] = {
    0,   27,  '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 8,   0,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 13,  0,   'A', 'S',
    'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z', 'X', 'C', 'V',
    'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};

constexpr std::uint16_t Word(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}

// The word the BIOS stores for a key press, or 0 for none. Extended keys (function keys, the
// cursor block, the keypad's cursor keys with Num Lock off) are stored with character 0, which
// the classic keyboard read hands out as 0 followed by the scan code.
std::uint16_t Translate(const BiosKeyboard& k, std::uint8_t scan, bool extended) {
  const bool shift = k.leftShift || k.rightShift;
  if (extended) {
    if (scan == 0x1C) return Word(scan, 13);    // keypad Enter
    if (scan == 0x35) return Word(scan, '/');   // keypad /
    if (scan >= 0x47 && scan <= 0x53) return Word(scan, 0);  // the grey cursor block
    return 0;
  }
  if (scan == 0x4A) return Word(scan, '-');  // keypad -
  if (scan == 0x4E) return Word(scan, '+');  // keypad +
  if ((scan >= 0x3B && scan <= 0x44) || (scan >= 0x47 && scan <= 0x53)) return Word(scan, 0);
  if (scan >= sizeof kPlain) return 0;
  const char plain = kPlain[scan];
  if (plain == 0) return 0;
  if (k.alt) return Word(scan, 0);
  if (k.ctrl) {
    if (plain >= 'a' && plain <= 'z') return Word(scan, static_cast<std::uint8_t>(plain - 'a' + 1));
    return 0;
  }
  return Word(scan, static_cast<std::uint8_t>(shift ? kShifted[scan] : plain));
}

}  // namespace

void BiosKeyboardInterrupt() {
  BiosKeyboard& k = CurrentMachine().keyboard();
  const std::uint8_t byte = k.port60;
  if (byte == 0xE0) {
    k.extendedPrefix = true;
    return;
  }
  const bool extended = k.extendedPrefix;
  k.extendedPrefix = false;
  const bool release = (byte & 0x80) != 0;
  const std::uint8_t scan = byte & 0x7F;
  switch (scan) {
    case 0x2A:
      if (!extended) k.leftShift = !release;  // E0 2A is a fake shift of the grey keys
      return;
    case 0x36:
      if (!extended) k.rightShift = !release;
      return;
    case 0x1D: k.ctrl = !release; return;
    case 0x38: k.alt = !release; return;
    default: break;
  }
  if (release) return;
  if (const std::uint16_t word = Translate(k, scan, extended)) k.put(word);
}

namespace {
const NamedCode kBiosKeyboardName("BiosKeyboardInterrupt", &BiosKeyboardInterrupt);
}  // namespace

}  // namespace pc
