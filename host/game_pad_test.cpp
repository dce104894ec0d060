/*
 * Checks the pad's mapping to keys, and how SharedKeys joins a pad and a keyboard into one stream
 * of key events. The first two tests need only game_pad.h; the third gives SharedKeys a FeedLog,
 * which writes down what it is told as text that can be compared.
 */
#include "host/game_pad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shared_keys.h"

namespace host {
namespace {

// The stick is tried on both sides of each threshold. The last case shows that it does not cancel
// the D-pad: Left held with the stick at 32767 holds both keys.
TEST(GamePad, ButtonsAndStickHoldTheirKeys) {
  struct Case {
    std::vector<PadButton> buttons;
    int leftX;
    std::set<int> usages;
  };
  const Case cases[] = {
      {{}, 0, {}},
      {{PadButton::Left}, 0, {kUsageLeft}},
      {{PadButton::Right}, 0, {kUsageRight}},
      {{PadButton::South}, 0, {kUsageSpace}},
      {{PadButton::East}, 0, {kUsageSpace}},
      {{PadButton::South, PadButton::East}, 0, {kUsageSpace}},
      {{PadButton::LeftShoulder}, 0, {kUsageKeypadMinus}},
      {{PadButton::RightShoulder}, 0, {kUsageKeypadPlus}},
      {{PadButton::RightTrigger}, 0, {kUsageRightShift}},
      {{PadButton::Start}, 0, {kUsageEnter}},
      {{PadButton::Back}, 0, {kUsageEscape}},
      {{}, -kStickThreshold, {kUsageLeft}},
      {{}, -kStickThreshold + 1, {}},
      {{}, kStickThreshold, {kUsageRight}},
      {{}, kStickThreshold - 1, {}},
      {{PadButton::Left}, -32768, {kUsageLeft}},
      {{PadButton::Left}, 32767, {kUsageLeft, kUsageRight}},
  };
  for (const Case& c : cases) {
    PadState pad;
    for (PadButton b : c.buttons) pad.set(b, true);
    pad.leftX = c.leftX;
    EXPECT_EQ(PadUsages(pad), c.usages) << "stick " << c.leftX;
  }
}

// The set drops repeats, so its size equals Count only when no button lacks a binding; a new
// PadButton without one fails here.
TEST(GamePad, EveryButtonHasABindingWithADescription) {
  std::set<PadButton> bound;
  for (const PadBinding& b : PadBindings()) {
    bound.insert(b.button);
    EXPECT_FALSE(std::string(b.description).empty());
  }
  EXPECT_EQ(bound.size(), static_cast<std::size_t>(PadButton::Count));
}

// Records what the feed is told.
struct FeedLog {
  void down(int usage, std::int64_t) { events.push_back(std::string("+").append(std::to_string(usage))); }
  void up(int usage) { events.push_back(std::string("-").append(std::to_string(usage))); }
  std::vector<std::string> events;
};

TEST(SharedKeys, AKeyGoesDownWithTheFirstSourceAndUpWithTheLast) {
  FeedLog feed;
  SharedKeys<FeedLog> keys(feed);
  constexpr unsigned kPad = 2;
  EXPECT_TRUE(keys.down(SharedKeys<FeedLog>::kKeyboard, kUsageSpace, 0));
  keys.hold(kPad, {kUsageSpace, kUsageLeft}, 1);                            // Space is held already
  EXPECT_FALSE(keys.down(SharedKeys<FeedLog>::kKeyboard, kUsageSpace, 2));  // a repeat
  keys.up(SharedKeys<FeedLog>::kKeyboard, kUsageSpace);  // the pad still holds it
  keys.hold(kPad, {kUsageLeft}, 4);                      // now no one does
  keys.up(SharedKeys<FeedLog>::kKeyboard, kUsageLeft);   // the keyboard never held it
  keys.hold(kPad, {}, 6);
  // Space (44) goes up at the pad's second hold, not at the keyboard's release, and Left (80) at
  // the pad's last.
  EXPECT_EQ(feed.events, (std::vector<std::string>{"+44", "+80", "-44", "-80"}));
}

}  // namespace
}  // namespace host
