// What a PC keyboard sends: the set-1 scan codes of each key, found by the key's position (its
// USB HID usage on the keyboard page, which is also the numbering of SDL's scancodes), and the
// keyboard's own typematic repeat.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace host {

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

// The keys that type "+" or "-" on the emulated US keyboard: the keypad's own, which type them
// whatever the shift state, and the main block's "-" and "=" keys.
inline constexpr PcKey kKeypadPlus{0x4E, false};
inline constexpr PcKey kKeypadMinus{0x4A, false};
bool TypesPlusOrMinus(PcKey key);

// The keyboard's typematic repeat: the key pressed last sends its make code again after it has
// been held for 500 ms, then about 30 times a second, until it is released or another key is
// pressed. Times are nanoseconds of any steady clock.
class Typematic {
 public:
  static constexpr std::int64_t kDelay = 500'000'000;
  static constexpr std::int64_t kPeriod = 1'000'000'000 / 30;

  void press(int key, std::int64_t now);
  void release(int key);
  void clear() { key_.reset(); }
  // When the next repeat is due, if a key is repeating.
  std::optional<std::int64_t> due() const;
  // The key to repeat if a repeat is due at `now`. A host that fell behind gets one repeat, not a
  // burst: the keyboard sends no backlog.
  std::optional<int> poll(std::int64_t now);

 private:
  std::optional<int> key_;
  std::int64_t start_ = 0;  // when the key went down
  std::int64_t count_ = 0;  // repeats sent
};

}  // namespace host
