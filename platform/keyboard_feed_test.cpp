#include "platform/keyboard_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace pc {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// USB HID usages of the keys the cases press.
constexpr int kA = 0x04, kDigit6 = 0x23, kMinus = 0x2D, kEquals = 0x2E, kLeftBracket = 0x2F,
              kRightBracket = 0x30, kSlash = 0x38, kRight = 0x4F, kLeft = 0x50, kUp = 0x52,
              kKeypadMinus = 0x56, kKeypadPlus = 0x57, kKeypad4 = 0x5C, kLeftShift = 0xE1,
              kRightShift = 0xE5;

class KeyboardFeedTest : public ::testing::Test {
 protected:
  // The bytes sent since the last call.
  std::vector<int> sent() { return std::exchange(sent_, {}); }

  std::vector<int> sent_;
  KeyboardFeed feed_{[this](const HostEvent& e) {
    EXPECT_EQ(e.time, -1);  // stamped by the machine with the wall clock's time
    EXPECT_EQ(e.kind, HostEvent::Kind::ScanCode);
    EXPECT_EQ(e.down, (e.scanCode & 0x80) == 0);
    sent_.push_back(e.scanCode);
  }};
};

// One table for every backend: what a key at a position sends, given what it types on the
// host's layout (0: the host says nothing, as for a dead key or a key with Ctrl held).
TEST_F(KeyboardFeedTest, LayoutsReachTheGameAsTheUsKeyboardTypesThem) {
  struct Case {
    const char* layout;
    int usage;
    char32_t typed;
    std::vector<int> make, brk;
  };
  const Case cases[] = {
      // US: "+" is Shift and "="; "=" alone, or with no character known, is no sign at all.
      {"US shift =", kEquals, U'+', {0x4E}, {0xCE}},
      {"US =", kEquals, U'=', {}, {}},
      {"US = untyped", kEquals, 0, {}, {}},
      {"US -", kMinus, U'-', {0x4A}, {0xCA}},
      {"US a", kA, U'a', {0x1E}, {0x9E}},
      {"US right", kRight, 0, {0xE0, 0x4D}, {0xE0, 0xCD}},
      // German: "+" on the key right of the P row, "ß" where the US "-" is, "-" where the US "/"
      // is, "ü" where the US "[" is.
      {"DE +", kRightBracket, U'+', {0x4E}, {0xCE}},
      {"DE ß", kMinus, U'ß', {}, {}},
      {"DE ´ (dead)", kEquals, 0, {}, {}},
      {"DE -", kSlash, U'-', {0x4A}, {0xCA}},
      {"DE ü", kLeftBracket, U'ü', {0x1A}, {0x9A}},
      // French: "-" on the 6 key, ")" where the US "-" is, "=" where the US "=" is.
      {"FR -", kDigit6, U'-', {0x4A}, {0xCA}},
      {"FR )", kMinus, U')', {}, {}},
      {"FR =", kEquals, U'=', {}, {}},
      // A layout with no "+" on the main keys (Shift and the US "=" key types "*").
      {"no + on the main keys", kEquals, U'*', {}, {}},
      // The keypad types them on every layout, and its other keys are sent where they are.
      {"keypad +", kKeypadPlus, U'+', {0x4E}, {0xCE}},
      {"keypad -", kKeypadMinus, U'-', {0x4A}, {0xCA}},
      {"keypad + untyped", kKeypadPlus, 0, {0x4E}, {0xCE}},
      {"keypad 4", kKeypad4, U'4', {0x4B}, {0xCB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    feed_.down(c.usage, 0);
    if (c.typed != 0) feed_.typed(c.typed);
    feed_.flush();
    EXPECT_EQ(sent(), c.make);
    feed_.up(c.usage);
    EXPECT_EQ(sent(), c.brk);
  }
}

TEST_F(KeyboardFeedTest, AKeyWaitsForItsCharacterUntilTheNextKeyEvent) {
  feed_.down(kMinus, 0);
  EXPECT_EQ(sent(), (std::vector<int>{}));
  feed_.down(kLeftShift, 0);  // the minus key typed nothing: it stays silent
  EXPECT_EQ(sent(), (std::vector<int>{}));
  feed_.up(kLeftShift);
  EXPECT_EQ(sent(), (std::vector<int>{0x2A, 0xAA}));
  feed_.up(kMinus);
  feed_.down(kA, 0);
  feed_.up(kA);
  EXPECT_EQ(sent(), (std::vector<int>{0x1E, 0x9E}));
  // A character with no key waiting, and a key the PC keyboard lacks, send nothing.
  feed_.typed(U'+');
  feed_.down(0x68, 0);  // F13
  feed_.typed(U'+');
  feed_.up(0x68);
  EXPECT_EQ(sent(), (std::vector<int>{}));
}

TEST_F(KeyboardFeedTest, TheHostsOwnRepeatIsNotTheKeyboards) {
  feed_.down(kA, 0);
  feed_.typed(U'a');
  feed_.down(kA, 100 * kMs);
  feed_.typed(U'a');
  feed_.flush();
  EXPECT_EQ(sent(), (std::vector<int>{0x1E}));
  EXPECT_EQ(feed_.repeatDue(), 500 * kMs);
}

TEST_F(KeyboardFeedTest, TheKeyPressedLastRepeatsWhileHeld) {
  struct Step {
    enum { Down, Up, Repeat } what;
    std::int64_t ms;
    int usage;              // pressed or released
    std::vector<int> sent;  // for Repeat: the bytes expected
  };
  const std::vector<Step> steps = {
      {Step::Down, 0, kLeft, {}},
      {Step::Repeat, 499, 0, {}},
      {Step::Repeat, 500, 0, {0xE0, 0x4B}},
      {Step::Repeat, 510, 0, {}},
      {Step::Repeat, 533, 0, {}},
      {Step::Repeat, 534, 0, {0xE0, 0x4B}},
      {Step::Down, 600, kUp, {}},  // another key takes over
      {Step::Repeat, 1000, 0, {}},
      {Step::Repeat, 1100, 0, {0xE0, 0x48}},
      {Step::Up, 1101, kLeft, {}},  // releasing the first key changes nothing
      {Step::Repeat, 1134, 0, {0xE0, 0x48}},
      {Step::Up, 1135, kUp, {}},
      {Step::Repeat, 5000, 0, {}},
      // A host that falls behind gets one repeat, and the next one on the schedule after it.
      {Step::Down, 6000, kLeft, {}},
      {Step::Repeat, 9000, 0, {0xE0, 0x4B}},
      {Step::Repeat, 9001, 0, {}},
      {Step::Repeat, 9034, 0, {0xE0, 0x4B}},
      // The repeat of a key that types "+" is the keypad's "+"; a silent key does not repeat,
      // nor stop the key that does.
      {Step::Down, 10000, kEquals, {}},
      {Step::Repeat, 10500, 0, {0x4E}},
      {Step::Down, 10520, kMinus, {}},
      {Step::Repeat, 10534, 0, {0x4E}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ms);
    switch (s.what) {
      case Step::Down:
        feed_.down(s.usage, s.ms * kMs);
        if (s.usage == kEquals) feed_.typed(U'+');
        feed_.flush();
        sent();
        break;
      case Step::Up:
        feed_.up(s.usage);
        sent();
        break;
      case Step::Repeat:
        feed_.repeat(s.ms * kMs);
        EXPECT_EQ(sent(), s.sent);
        break;
    }
    if (const auto due = feed_.repeatDue()) {
      EXPECT_GT(*due, s.ms * kMs);
    }
  }
}

TEST_F(KeyboardFeedTest, ReleasingAllSendsTheBreakOfEveryKeyHeld) {
  feed_.down(kRight, 0);
  feed_.down(kRightShift, 0);
  feed_.down(kMinus, 0);
  feed_.typed(U'ß');
  sent();
  feed_.releaseAll();
  auto released = sent();
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<int>{0xB6, 0xCD, 0xE0}));
  EXPECT_FALSE(feed_.repeatDue());
  // Their own releases, coming later, send nothing more.
  feed_.up(kRight);
  feed_.up(kMinus);
  EXPECT_EQ(sent(), (std::vector<int>{}));
}

}  // namespace
}  // namespace pc
