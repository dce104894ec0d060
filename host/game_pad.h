// A game pad as keys of the PC keyboard, the same in every backend: left and right move, the
// bottom and the right face buttons fire, the shoulder buttons are "-" and "+", the right
// trigger is right Shift (slow motion), Start is Enter and Back (Select) is Esc. The left stick
// moves too.
#pragma once

#include <bitset>
#include <cstdint>
#include <set>
#include <span>

namespace host {

// USB HID keyboard usages of the keys the game reads.
inline constexpr int kUsageEnter = 40;
inline constexpr int kUsageEscape = 41;
inline constexpr int kUsageSpace = 44;
inline constexpr int kUsageRight = 79;
inline constexpr int kUsageLeft = 80;
inline constexpr int kUsageKeypadMinus = 86;
inline constexpr int kUsageKeypadPlus = 87;
inline constexpr int kUsageRightShift = 229;

// The buttons by position, as SDL's game controllers and the RetroPad both lay them out.
enum class PadButton {
  Left,
  Right,
  South,  // RetroPad B, SDL's A
  East,   // RetroPad A, SDL's B
  LeftShoulder,
  RightShoulder,
  RightTrigger,
  Start,
  Back,  // RetroPad Select
  Count,
};

struct PadBinding {
  PadButton button;
  int usage;
  const char* description;  // for a frontend's menu
};
std::span<const PadBinding> PadBindings();

// The left stick counts as the D-pad once it is pushed this far (of 32767) to a side.
inline constexpr int kStickThreshold = 16384;

struct PadState {
  std::bitset<static_cast<std::size_t>(PadButton::Count)> buttons;
  int leftX = 0;  // -32768 (left) to 32767 (right)

  void set(PadButton button, bool held) { buttons.set(static_cast<std::size_t>(button), held); }
};

// The keys the pad holds.
std::set<int> PadUsages(const PadState& pad);

}  // namespace host
