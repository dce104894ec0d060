/*
 * Checks the map from frontend key codes to keyboard usages from two sides. A list of fixed pairs
 * pins single keys and the codes that must give nothing, and a sweep over the codes below
 * RETROK_LAST looks for usages shared by two codes or unknown to the PC keyboard.
 */
#include "host/libretro/retro_keys.h"

#include <gtest/gtest.h>
#include <libretro.h>

#include <map>

#include "platform/scan_codes.h"

namespace host {
namespace {

TEST(RetroKeys, KeysAreFoundByPosition) {
  const std::pair<unsigned, std::optional<int>> cases[] = {
      {RETROK_a, 4},
      {RETROK_z, 29},
      {RETROK_1, 30},
      {RETROK_9, 38},
      {RETROK_0, 39},
      {RETROK_RETURN, 40},
      {RETROK_ESCAPE, 41},
      {RETROK_SPACE, 44},
      {RETROK_MINUS, 45},
      {RETROK_EQUALS, 46},
      {RETROK_F1, 58},
      {RETROK_F12, 69},
      {RETROK_RIGHT, 79},
      {RETROK_LEFT, 80},
      {RETROK_KP_MINUS, 86},
      {RETROK_KP_PLUS, 87},
      {RETROK_KP_ENTER, 88},
      {RETROK_KP1, 89},
      {RETROK_KP9, 97},
      {RETROK_KP0, 98},
      {RETROK_LSHIFT, 225},
      {RETROK_RSHIFT, 229},
      {RETROK_RCTRL, 228},
      {RETROK_UNKNOWN, std::nullopt},
      {RETROK_PLUS, std::nullopt},  // a character, not a key of its own
      {RETROK_LAST, std::nullopt},
  };
  // The streamed code tells which pair failed, since they all share this line.
  for (const auto& [code, usage] : cases) EXPECT_EQ(UsageForRetroKey(code), usage) << code;
}

TEST(RetroKeys, EveryUsageFoundIsAKeyOfThePc) {
  std::map<int, unsigned> seen;
  for (unsigned code = 0; code < RETROK_LAST; ++code) {
    const auto usage = UsageForRetroKey(code);
    if (!usage) continue;
    // The message is built only on failure, when the entry exists, so operator[] adds nothing to
    // the map.
    EXPECT_FALSE(seen.contains(*usage)) << code << " and " << seen[*usage];
    seen[*usage] = code;
    EXPECT_TRUE(pc::PcKeyForUsage(*usage).has_value()) << "RETROK " << code << " usage " << *usage;
  }
}

}  // namespace
}  // namespace host
