#include "host/libretro/retro_keys.h"

#include <libretro.h>

#include <utility>

namespace host {

namespace {

// The keys whose codes are not in runs of consecutive codes and usages. Keys the PC keyboard
// does not have (Pause, which sends no break code, the keypad's "=", F13 and up) are left out.
constexpr std::pair<unsigned, int> kSingles[] = {
    {RETROK_RETURN, 40},    {RETROK_ESCAPE, 41},      {RETROK_BACKSPACE, 42},
    {RETROK_TAB, 43},       {RETROK_SPACE, 44},       {RETROK_MINUS, 45},
    {RETROK_EQUALS, 46},    {RETROK_LEFTBRACKET, 47}, {RETROK_RIGHTBRACKET, 48},
    {RETROK_BACKSLASH, 49}, {RETROK_SEMICOLON, 51},   {RETROK_QUOTE, 52},
    {RETROK_BACKQUOTE, 53}, {RETROK_COMMA, 54},       {RETROK_PERIOD, 55},
    {RETROK_SLASH, 56},     {RETROK_CAPSLOCK, 57},    {RETROK_PRINT, 70},
    {RETROK_SCROLLOCK, 71}, {RETROK_INSERT, 73},      {RETROK_HOME, 74},
    {RETROK_PAGEUP, 75},    {RETROK_DELETE, 76},      {RETROK_END, 77},
    {RETROK_PAGEDOWN, 78},  {RETROK_RIGHT, 79},       {RETROK_LEFT, 80},
    {RETROK_DOWN, 81},      {RETROK_UP, 82},          {RETROK_NUMLOCK, 83},
    {RETROK_KP_DIVIDE, 84}, {RETROK_KP_MULTIPLY, 85}, {RETROK_KP_MINUS, 86},
    {RETROK_KP_PLUS, 87},   {RETROK_KP_ENTER, 88},    {RETROK_KP0, 98},
    {RETROK_KP_PERIOD, 99}, {RETROK_OEM_102, 100},    {RETROK_LCTRL, 224},
    {RETROK_LSHIFT, 225},   {RETROK_LALT, 226},       {RETROK_LSUPER, 227},
    {RETROK_RCTRL, 228},    {RETROK_RSHIFT, 229},     {RETROK_RALT, 230},
    {RETROK_RSUPER, 231},   {RETROK_MENU, 101},
};

// Runs of keys: first code, last code, usage of the first.
struct Run {
  unsigned first, last;
  int usage;
};
constexpr Run kRuns[] = {
    {RETROK_a, RETROK_z, 4},  {RETROK_1, RETROK_9, 30},  // 0 follows 9 among the usages
    {RETROK_0, RETROK_0, 39}, {RETROK_F1, RETROK_F12, 58}, {RETROK_KP1, RETROK_KP9, 89},
};

}  // namespace

std::optional<int> UsageForRetroKey(unsigned keycode) {
  for (const Run& run : kRuns) {
    if (keycode >= run.first && keycode <= run.last) {
      return run.usage + static_cast<int>(keycode - run.first);
    }
  }
  for (const auto& [code, usage] : kSingles) {
    if (code == keycode) return usage;
  }
  return std::nullopt;
}

}  // namespace host
