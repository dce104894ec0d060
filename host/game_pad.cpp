/*
 * Turns a pad's held buttons and left stick into the set of keyboard usages they stand for, from
 * one table that PadBindings also hands out for menus. Nothing is kept between calls.
 */
#include "host/game_pad.h"

namespace host {

namespace {

constexpr PadBinding kBindings[] = {
    {PadButton::Left, kUsageLeft, "Left"},
    {PadButton::Right, kUsageRight, "Right"},
    {PadButton::South, kUsageSpace, "Fire"},
    {PadButton::East, kUsageSpace, "Fire"},
    // The keypad's "-" and "+" type their signs in every shift state.
    {PadButton::LeftShoulder, kUsageKeypadMinus, "Slower (-)"},
    {PadButton::RightShoulder, kUsageKeypadPlus, "Faster (+)"},
    {PadButton::RightTrigger, kUsageRightShift, "Slow motion (right Shift)"},
    {PadButton::Start, kUsageEnter, "Enter"},
    {PadButton::Back, kUsageEscape, "Quit (Esc)"},
};

}  // namespace

std::span<const PadBinding> PadBindings() {
  return kBindings;
}

// Two buttons on one key give it once: South and East together make {44}.
std::set<int> PadUsages(const PadState& pad) {
  std::set<int> usages;
  for (const PadBinding& b : kBindings) {
    if (pad.buttons.test(static_cast<std::size_t>(b.button))) usages.insert(b.usage);
  }
  // The threshold itself counts: -16384 holds Left, -16383 does not.
  if (pad.leftX <= -kStickThreshold) usages.insert(kUsageLeft);
  if (pad.leftX >= kStickThreshold) usages.insert(kUsageRight);
  return usages;
}

}  // namespace host
