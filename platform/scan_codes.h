// What a PC keyboard sends: the set-1 scan codes of each key, found by the key's position (its
// USB HID usage on the keyboard page, which is also the numbering of SDL's scancodes).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pc {

// One key of the PC keyboard: its make code, and whether the keyboard sends E0h before it (the
// grey keys that a later keyboard added beside the original ones).
struct PcKey {
  std::uint8_t code = 0;
  bool extended = false;
  bool operator==(const PcKey&) const = default;
};

// The bytes of one key event, in the order the keyboard sends them.
struct ScanBytes {
  std::array<std::uint8_t, 2> bytes{};
  int size = 0;
  const std::uint8_t* begin() const { return bytes.data(); }
  const std::uint8_t* end() const { return bytes.data() + size; }
};

// The PC key at a USB HID keyboard usage, or none for a key the PC keyboard does not have.
std::optional<PcKey> PcKeyForUsage(int usage);

ScanBytes MakeBytes(PcKey key);
ScanBytes BreakBytes(PcKey key);  // the make code + 80h

}  // namespace pc
