/*
 * Checks the usage-to-scan-code lookup from two sides. One test pins the exact press and release
 * bytes of chosen keys; the other walks usages 0 to 255 and checks the codes' range and
 * uniqueness.
 */
#include "platform/scan_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace pc {
namespace {

// Stops at the event's size, so a key without the E0h prefix compares as one element.
std::vector<int> Bytes(const ScanBytes& b) {
  return {b.begin(), b.end()};
}

TEST(ScanCodes, TheGameKeysSendTheirCodes) {
  struct Case {
    const char* name;
    int usage;
    std::vector<int> make, brk;
  };
  const Case cases[] = {
      {"left", 0x50, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {"right", 0x4F, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"up", 0x52, {0xE0, 0x48}, {0xE0, 0xC8}},
      {"down", 0x51, {0xE0, 0x50}, {0xE0, 0xD0}},
      {"esc", 0x29, {0x01}, {0x81}},
      {"left shift", 0xE1, {0x2A}, {0xAA}},
      {"right shift", 0xE5, {0x36}, {0xB6}},
      {"left ctrl", 0xE0, {0x1D}, {0x9D}},
      {"right ctrl", 0xE4, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {"left alt", 0xE2, {0x38}, {0xB8}},
      {"right alt", 0xE6, {0xE0, 0x38}, {0xE0, 0xB8}},
      {"space", 0x2C, {0x39}, {0xB9}},
      {"enter", 0x28, {0x1C}, {0x9C}},
      {"keypad enter", 0x58, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"w", 0x1A, {0x11}, {0x91}},
      {"a", 0x04, {0x1E}, {0x9E}},
      {"s", 0x16, {0x1F}, {0x9F}},
      {"d", 0x07, {0x20}, {0xA0}},
      {"keypad +", 0x57, {0x4E}, {0xCE}},
      {"keypad -", 0x56, {0x4A}, {0xCA}},
      {"keypad 4", 0x5C, {0x4B}, {0xCB}},
      {"F1", 0x3A, {0x3B}, {0xBB}},
      {"F12", 0x45, {0x58}, {0xD8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = PcKeyForUsage(c.usage);
    // Must stop the test here: the lines below dereference the optional.
    ASSERT_TRUE(key);
    EXPECT_EQ(Bytes(MakeBytes(*key)), c.make);
    EXPECT_EQ(Bytes(BreakBytes(*key)), c.brk);
  }
}

TEST(ScanCodes, EveryKeyHasItsOwnCode) {
  std::map<std::pair<int, bool>, int> seen;
  for (int usage = 0; usage < 256; ++usage) {
    const auto key = PcKeyForUsage(usage);
    if (!key) continue;
    EXPECT_GT(key->code, 0);
    EXPECT_LT(key->code, 0x80) << usage;
    // A make code of 60h would release as 60h + 80h = E0h, the same byte as the prefix.
    EXPECT_NE(key->code, 0xE0 & 0x7F);
    // The prefix is part of the identity: left arrow and keypad 4 share 4Bh. On a duplicate,
    // emplace keeps the earlier, lower usage.
    const auto [it, fresh] = seen.emplace(std::pair{int{key->code}, key->extended}, usage);
    // The ISO key beside Enter is the US backslash key moved.
    if (!fresh) {
      EXPECT_EQ((std::pair{it->second, usage}), (std::pair{0x31, 0x32}));
    }
  }
  // Keeps the loop from passing on a nearly empty table, since it skips usages without a key.
  EXPECT_GE(seen.size(), 101u);
  for (int usage : {0x00, 0x01, 0x48, 0x68, 0xE8}) EXPECT_FALSE(PcKeyForUsage(usage)) << usage;
}

}  // namespace
}  // namespace pc
