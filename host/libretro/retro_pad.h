// The RetroPad as keys of the PC keyboard, laid out for RetroArch's defaults, where the keyboard
// stands in for a RetroPad: the D-pad and the left stick move, the face buttons fire, Select
// (RetroArch's right Shift), L and R are the game's slow motion (right Shift), L2 and R2 the
// game's "-" and "+". Start is Enter, which leaves once the game is over. No button quits: a
// player may hold any as long as they like, and the frontend's own Close Content ends the game.
#pragma once

#include <cstdint>
#include <set>
#include <span>

namespace host {

struct RetroPadBinding {
  unsigned id;  // RETRO_DEVICE_ID_JOYPAD_*
  int usage;    // the USB HID keyboard usage it holds
  const char* description;
};
std::span<const RetroPadBinding> RetroPadBindings();

// The keys a RetroPad holds: `buttons` has bit `id` set for each button held; `leftX` is the
// left stick, -32768 (left) to 32767 (right).
std::set<int> RetroPadUsages(std::uint32_t buttons, int leftX);

}  // namespace host
