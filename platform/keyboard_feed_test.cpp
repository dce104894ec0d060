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
      // US: "+" is Shift and "="; "=" alone is the US key's own code 0Dh; with no character
      // known (Ctrl held, a dead key) it could be a sign nobody typed, and stays silent.
      {"US shift =", kEquals, U'+', {0x4E}, {0xCE}},
      {"US =", kEquals, U'=', {0x0D}, {0x8D}},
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
      {"FR =", kEquals, U'=', {0x0D}, {0x8D}},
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

// The AT keyboard after power-on repeats a held key after 500 ms, then 10.9 times a second: the
// n-th repeat comes 500 ms + n / 10.9 s after the key went down.
TEST_F(KeyboardFeedTest, RepeatsComeAtTheAtKeyboardsPowerOnRate) {
  constexpr double kDelayMs = 500, kPerSecond = 10.9;
  feed_.down(kLeft, 0);
  feed_.flush();
  EXPECT_EQ(sent(), (std::vector<int>{0xE0, 0x4B}));
  for (int n = 0; n <= 30; ++n) {
    SCOPED_TRACE(n);
    const double expectedMs = kDelayMs + n * 1000 / kPerSecond;
    const auto due = feed_.repeatDue();
    ASSERT_TRUE(due);
    EXPECT_NEAR(static_cast<double>(*due) / kMs, expectedMs, 0.001);
    feed_.repeat(*due - 1);
    EXPECT_EQ(sent(), (std::vector<int>{}));
    feed_.repeat(*due);
    EXPECT_EQ(sent(), (std::vector<int>{0xE0, 0x4B}));
  }
}

// A host that polls every 14 ms goes back to an earlier poll: the repeats from there come again,
// at the same polls.
TEST_F(KeyboardFeedTest, RepeatsComeAgainAfterTheClockWentBack) {
  constexpr std::int64_t kPoll = 14 * kMs;
  feed_.down(kLeft, 3 * kPoll);
  feed_.flush();
  sent();
  const auto poll = [this](std::int64_t from, std::int64_t to) {
    std::vector<std::pair<std::int64_t, int>> repeats;
    for (std::int64_t n = from; n < to; ++n) {
      feed_.repeat(n * kPoll);
      for (int byte : sent()) repeats.emplace_back(n, byte);
    }
    return repeats;
  };
  const auto first = poll(4, 100);
  ASSERT_GE(first.size(), 2u * 8);
  for (const std::int64_t back : {3, 20, 40, 41, 77}) {
    SCOPED_TRACE(back);
    poll(100, 130);  // on past where the clock goes back to
    feed_.rewindRepeat(back * kPoll);
    std::vector<std::pair<std::int64_t, int>> expected;
    for (const auto& r : first) {
      if (r.first > back) expected.push_back(r);
    }
    EXPECT_EQ(poll(back + 1, 100), expected);
  }
}

TEST_F(KeyboardFeedTest, TheKeyPressedLastRepeatsWhileHeld) {
  struct Step {
    enum { Down, Up, Repeat } what;
    std::int64_t ms;
    int usage = 0;          // pressed or released
    char32_t typed = 0;     // what a key pressed types on the host's layout (0: nothing)
    std::vector<int> sent;  // the bytes expected
  };
  // 500 ms + 1 / 10.9 s: 591.7 ms.
  const std::vector<Step> steps = {
      {Step::Down, 0, kLeft, 0, {0xE0, 0x4B}},
      {Step::Repeat, 499, 0, 0, {}},
      {Step::Repeat, 500, 0, 0, {0xE0, 0x4B}},
      {Step::Repeat, 510, 0, 0, {}},
      {Step::Repeat, 591, 0, 0, {}},
      {Step::Repeat, 592, 0, 0, {0xE0, 0x4B}},
      {Step::Down, 600, kUp, 0, {0xE0, 0x48}},  // another key takes over
      {Step::Repeat, 1099, 0, 0, {}},
      {Step::Repeat, 1100, 0, 0, {0xE0, 0x48}},
      {Step::Up, 1101, kLeft, 0, {0xE0, 0xCB}},  // releasing the first key changes nothing
      {Step::Repeat, 1191, 0, 0, {}},
      {Step::Repeat, 1192, 0, 0, {0xE0, 0x48}},
      {Step::Up, 1193, kUp, 0, {0xE0, 0xC8}},
      {Step::Repeat, 5000, 0, 0, {}},
      // A host that falls behind gets one repeat, and the next one on the schedule after it:
      // 6500 ms + 28 / 10.9 s = 9068.8 ms.
      {Step::Down, 6000, kLeft, 0, {0xE0, 0x4B}},
      {Step::Repeat, 9000, 0, 0, {0xE0, 0x4B}},
      {Step::Repeat, 9001, 0, 0, {}},
      {Step::Repeat, 9068, 0, 0, {}},
      {Step::Repeat, 9069, 0, 0, {0xE0, 0x4B}},
      {Step::Up, 9070, kLeft, 0, {0xE0, 0xCB}},
      // The repeat of a key that types "+" is the keypad's "+". A key that stays silent does
      // not repeat, and it ends the repeat of the key held before it, as any key press does.
      {Step::Down, 10000, kEquals, U'+', {0x4E}},
      {Step::Repeat, 10500, 0, 0, {0x4E}},
      {Step::Down, 10520, kMinus, U'ß', {}},
      {Step::Repeat, 10592, 0, 0, {}},
      {Step::Repeat, 20000, 0, 0, {}},
      {Step::Up, 20001, kMinus, 0, {}},
      {Step::Up, 20002, kEquals, 0, {0xCE}},
      // The "=" key typing "=" is the US keyboard's: its own code 0Dh, and its repeat, until
      // the next key press takes over.
      {Step::Down, 21000, kEquals, U'=', {0x0D}},
      {Step::Repeat, 21500, 0, 0, {0x0D}},
      {Step::Down, 21600, kA, U'a', {0x1E}},
      {Step::Repeat, 22000, 0, 0, {}},
      {Step::Repeat, 22100, 0, 0, {0x1E}},
      {Step::Up, 22101, kEquals, 0, {0x8D}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ms);
    switch (s.what) {
      case Step::Down:
        feed_.down(s.usage, s.ms * kMs);
        if (s.typed != 0) feed_.typed(s.typed);
        feed_.flush();
        break;
      case Step::Up:
        feed_.up(s.usage);
        break;
      case Step::Repeat:
        feed_.repeat(s.ms * kMs);
        break;
    }
    EXPECT_EQ(sent(), s.sent);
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
