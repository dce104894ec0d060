#include "host/libretro/retro_pad.h"

#include <libretro.h>

#include "host/game_pad.h"

namespace host {

namespace {

constexpr RetroPadBinding kBindings[] = {
    {RETRO_DEVICE_ID_JOYPAD_LEFT, kUsageLeft, "Move left"},
    {RETRO_DEVICE_ID_JOYPAD_RIGHT, kUsageRight, "Move right"},
    {RETRO_DEVICE_ID_JOYPAD_B, kUsageSpace, "Fire (Space)"},
    {RETRO_DEVICE_ID_JOYPAD_A, kUsageSpace, "Fire (Space)"},
    {RETRO_DEVICE_ID_JOYPAD_Y, kUsageSpace, "Fire (Space)"},
    {RETRO_DEVICE_ID_JOYPAD_X, kUsageSpace, "Fire (Space)"},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, kUsageRightShift, "Slow motion (right Shift)"},
    {RETRO_DEVICE_ID_JOYPAD_L, kUsageRightShift, "Slow motion (right Shift)"},
    {RETRO_DEVICE_ID_JOYPAD_R, kUsageRightShift, "Slow motion (right Shift)"},
    // The speed steps are on buttons RetroArch leaves unbound on the keyboard: "+" held long
    // enough overflows the game's arithmetic. The keypad's "-" and "+" type their signs in every
    // shift state.
    {RETRO_DEVICE_ID_JOYPAD_L2, kUsageKeypadMinus, "Game slower (-)"},
    {RETRO_DEVICE_ID_JOYPAD_R2, kUsageKeypadPlus, "Game faster (+)"},
    {RETRO_DEVICE_ID_JOYPAD_START, kUsageEnter, "Enter: leave when the game is over"},
};

}  // namespace

std::span<const RetroPadBinding> RetroPadBindings() {
  return kBindings;
}

std::set<int> RetroPadUsages(std::uint32_t buttons, int leftX) {
  std::set<int> usages;
  for (const RetroPadBinding& b : kBindings) {
    if ((buttons >> b.id) & 1u) usages.insert(b.usage);
  }
  if (leftX <= -kStickThreshold) usages.insert(kUsageLeft);
  if (leftX >= kStickThreshold) usages.insert(kUsageRight);
  return usages;
}

}  // namespace host
