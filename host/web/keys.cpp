/*
 * Turns the browser's name for a physical key into its USB HID usage number. UsageForKeyCode()
 * computes letters, digits, keypad digits and function keys from their place in a run of numbers,
 * with NumberAfter() reading the digits, and looks the other names up in a table. A name found by
 * neither way gives nullopt.
 */
#include "host/web/keys.h"

#include <utility>

namespace host {

namespace {

// The names that are not a letter, a digit, a function key or a keypad digit.
constexpr std::pair<std::string_view, int> kNamed[] = {
    {"Enter", 0x28},
    {"Escape", 0x29},
    {"Backspace", 0x2A},
    {"Tab", 0x2B},
    {"Space", 0x2C},
    {"Minus", 0x2D},
    {"Equal", 0x2E},
    {"BracketLeft", 0x2F},
    {"BracketRight", 0x30},
    {"Backslash", 0x31},
    {"Semicolon", 0x33},
    {"Quote", 0x34},
    {"Backquote", 0x35},
    {"Comma", 0x36},
    {"Period", 0x37},
    {"Slash", 0x38},
    {"CapsLock", 0x39},
    {"PrintScreen", 0x46},
    {"ScrollLock", 0x47},
    {"Pause", 0x48},
    {"Insert", 0x49},
    {"Home", 0x4A},
    {"PageUp", 0x4B},
    {"Delete", 0x4C},
    {"End", 0x4D},
    {"PageDown", 0x4E},
    {"ArrowRight", 0x4F},
    {"ArrowLeft", 0x50},
    {"ArrowDown", 0x51},
    {"ArrowUp", 0x52},
    {"NumLock", 0x53},
    {"NumpadDivide", 0x54},
    {"NumpadMultiply", 0x55},
    {"NumpadSubtract", 0x56},
    {"NumpadAdd", 0x57},
    {"NumpadEnter", 0x58},
    {"NumpadDecimal", 0x63},
    {"IntlBackslash", 0x64},
    {"ContextMenu", 0x65},
    {"ControlLeft", 0xE0},
    {"ShiftLeft", 0xE1},
    {"AltLeft", 0xE2},
    {"MetaLeft", 0xE3},
    {"OSLeft", 0xE3},
    {"ControlRight", 0xE4},
    {"ShiftRight", 0xE5},
    {"AltRight", 0xE6},
    {"MetaRight", 0xE7},
    {"OSRight", 0xE7},
};

// The number after `prefix` in `code`, if `code` is `prefix` followed by 1 or 2 digits.
std::optional<int> NumberAfter(std::string_view code, std::string_view prefix) {
  if (!code.starts_with(prefix)) return std::nullopt;
  code.remove_prefix(prefix.size());
  // A longer rest is refused, so "NumpadEnter" falls through to the table, and `n` stays at most
  // 99.
  if (code.empty() || code.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::optional<int> UsageForKeyCode(std::string_view code) {
  // The length is checked first, so that code[3] exists; "KeyC" gives 0x04 + 2 = 0x06.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return 0x04 + (code[3] - 'A');
  }
  // Zero comes after nine in the usages: "Digit1" is 0x1E, "Digit9" 0x26 and "Digit0" 0x27.
  if (const auto d = NumberAfter(code, "Digit"); d && *d <= 9) return *d == 0 ? 0x27 : 0x1D + *d;
  if (const auto d = NumberAfter(code, "Numpad"); d && *d <= 9) return *d == 0 ? 0x62 : 0x58 + *d;
  // "F1" gives 0x3A and "F12" 0x45; "F13" is passed over here and has no entry in the table.
  if (const auto f = NumberAfter(code, "F"); f && *f >= 1 && *f <= 12) return 0x39 + *f;
  for (const auto& [name, usage] : kNamed) {
    if (name == code) return usage;
  }
  return std::nullopt;
}

}  // namespace host
