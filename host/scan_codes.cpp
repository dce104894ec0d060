#include "host/scan_codes.h"

namespace host {

namespace {

struct Entry {
  std::uint8_t usage;
  PcKey key;
};

constexpr PcKey N(std::uint8_t code) {
  return {code, false};
}
constexpr PcKey E(std::uint8_t code) {
  return {code, true};
}

// USB HID keyboard usages and the set-1 codes of the same key positions. Pause (E1h sequence,
// no break code) and the keys beyond the 102-key keyboard are left out.
constexpr Entry kKeys[] = {
    // Letters
    {0x04, N(0x1E)},
    {0x05, N(0x30)},
    {0x06, N(0x2E)},
    {0x07, N(0x20)},
    {0x08, N(0x12)},
    {0x09, N(0x21)},
    {0x0A, N(0x22)},
    {0x0B, N(0x23)},
    {0x0C, N(0x17)},
    {0x0D, N(0x24)},
    {0x0E, N(0x25)},
    {0x0F, N(0x26)},
    {0x10, N(0x32)},
    {0x11, N(0x31)},
    {0x12, N(0x18)},
    {0x13, N(0x19)},
    {0x14, N(0x10)},
    {0x15, N(0x13)},
    {0x16, N(0x1F)},
    {0x17, N(0x14)},
    {0x18, N(0x16)},
    {0x19, N(0x2F)},
    {0x1A, N(0x11)},
    {0x1B, N(0x2D)},
    {0x1C, N(0x15)},
    {0x1D, N(0x2C)},
    // Digits 1 to 9, 0
    {0x1E, N(0x02)},
    {0x1F, N(0x03)},
    {0x20, N(0x04)},
    {0x21, N(0x05)},
    {0x22, N(0x06)},
    {0x23, N(0x07)},
    {0x24, N(0x08)},
    {0x25, N(0x09)},
    {0x26, N(0x0A)},
    {0x27, N(0x0B)},
    // Enter, Esc, Backspace, Tab, Space, - = [ ] \ (and the ISO key beside Enter) ; ' ` , . /
    {0x28, N(0x1C)},
    {0x29, N(0x01)},
    {0x2A, N(0x0E)},
    {0x2B, N(0x0F)},
    {0x2C, N(0x39)},
    {0x2D, N(0x0C)},
    {0x2E, N(0x0D)},
    {0x2F, N(0x1A)},
    {0x30, N(0x1B)},
    {0x31, N(0x2B)},
    {0x32, N(0x2B)},
    {0x33, N(0x27)},
    {0x34, N(0x28)},
    {0x35, N(0x29)},
    {0x36, N(0x33)},
    {0x37, N(0x34)},
    {0x38, N(0x35)},
    {0x39, N(0x3A)},
    // F1 to F12
    {0x3A, N(0x3B)},
    {0x3B, N(0x3C)},
    {0x3C, N(0x3D)},
    {0x3D, N(0x3E)},
    {0x3E, N(0x3F)},
    {0x3F, N(0x40)},
    {0x40, N(0x41)},
    {0x41, N(0x42)},
    {0x42, N(0x43)},
    {0x43, N(0x44)},
    {0x44, N(0x57)},
    {0x45, N(0x58)},
    // Print Screen, Scroll Lock; the grey block: Insert Home PgUp Delete End PgDn, the arrows
    {0x46, E(0x37)},
    {0x47, N(0x46)},
    {0x49, E(0x52)},
    {0x4A, E(0x47)},
    {0x4B, E(0x49)},
    {0x4C, E(0x53)},
    {0x4D, E(0x4F)},
    {0x4E, E(0x51)},
    {0x4F, E(0x4D)},
    {0x50, E(0x4B)},
    {0x51, E(0x50)},
    {0x52, E(0x48)},
    // The keypad: Num Lock / * - + Enter 1 to 9, 0 and .
    {0x53, N(0x45)},
    {0x54, E(0x35)},
    {0x55, N(0x37)},
    {0x56, N(0x4A)},
    {0x57, N(0x4E)},
    {0x58, E(0x1C)},
    {0x59, N(0x4F)},
    {0x5A, N(0x50)},
    {0x5B, N(0x51)},
    {0x5C, N(0x4B)},
    {0x5D, N(0x4C)},
    {0x5E, N(0x4D)},
    {0x5F, N(0x47)},
    {0x60, N(0x48)},
    {0x61, N(0x49)},
    {0x62, N(0x52)},
    {0x63, N(0x53)},
    // The ISO key beside left Shift; Menu
    {0x64, N(0x56)},
    {0x65, E(0x5D)},
    // Modifiers: left Ctrl Shift Alt GUI, right Ctrl Shift Alt GUI
    {0xE0, N(0x1D)},
    {0xE1, N(0x2A)},
    {0xE2, N(0x38)},
    {0xE3, E(0x5B)},
    {0xE4, E(0x1D)},
    {0xE5, N(0x36)},
    {0xE6, E(0x38)},
    {0xE7, E(0x5C)},
};

ScanBytes Bytes(PcKey key, std::uint8_t code) {
  ScanBytes b;
  if (key.extended) b.bytes[b.size++] = 0xE0;
  b.bytes[b.size++] = code;
  return b;
}

}  // namespace

std::optional<PcKey> PcKeyForUsage(int usage) {
  for (const Entry& e : kKeys) {
    if (e.usage == usage) return e.key;
  }
  return std::nullopt;
}

ScanBytes MakeBytes(PcKey key) {
  return Bytes(key, key.code);
}
ScanBytes BreakBytes(PcKey key) {
  return Bytes(key, static_cast<std::uint8_t>(key.code | 0x80));
}

bool TypesPlusOrMinus(PcKey key) {
  return key == kKeypadPlus || key == kKeypadMinus || key == PcKey{0x0C, false} ||
         key == PcKey{0x0D, false};
}

void Typematic::press(int key, std::int64_t now) {
  key_ = key;
  start_ = now;
  count_ = 0;
}

void Typematic::release(int key) {
  if (key_ == key) key_.reset();
}

std::optional<std::int64_t> Typematic::due() const {
  if (!key_) return std::nullopt;
  return start_ + kDelay + count_ * kPeriod;
}

std::optional<int> Typematic::poll(std::int64_t now) {
  const auto when = due();
  if (!when || now < *when) return std::nullopt;
  // The next repeat is the first on the schedule after `now`.
  count_ = (now - start_ - kDelay) / kPeriod + 1;
  return key_;
}

}  // namespace host
