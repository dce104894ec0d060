// The frontend's key codes (RETROK_*) as the USB HID keyboard usages the keyboard feed takes: the
// key at that position of a US keyboard.
#pragma once

#include <optional>

namespace host {

std::optional<int> UsageForRetroKey(unsigned keycode);

}  // namespace host
