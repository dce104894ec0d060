// The page's keys: a browser names each key by its position on the keyboard
// (KeyboardEvent.code), whatever the layout types with it.
#pragma once

#include <optional>
#include <string_view>

namespace host {

// The USB HID keyboard usage of the key a KeyboardEvent.code names, or none.
std::optional<int> UsageForKeyCode(std::string_view code);

}  // namespace host
