/*
 * Runs Controllers against SDL's own event queue with virtual pads in place of hardware. A test
 * changes a pad, pump() hands the pending events to handle(), and the recording callback keeps
 * both the latest set of keys and each set told so far. The controllers and pads are locals of the
 * test bodies, so they are destroyed before TearDown() shuts SDL down.
 */
#include "host/sdl/controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/virtual_controller.h"

namespace host {
namespace {

struct VirtualPad : VirtualController {
  VirtualPad() : VirtualController("splitshot test pad") {}
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
  // Hands SDL's pending events to the controllers; the keys held afterwards.
  std::set<int> pump(Controllers& controllers) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) controllers.handle(event);
    // If the events changed no key the callback did not run, and this is still the set told
    // before.
    return held_;
  }
  std::set<int> held_;
  std::vector<std::set<int>> changes_;
  std::function<void(const std::set<int>&)> record_ = [this](const std::set<int>& u) {
    held_ = u;
    changes_.push_back(u);
  };
};

TEST_F(ControllerTest, ButtonsAxesAndTriggerByPosition) {
  Controllers controllers(record_);
  ASSERT_TRUE(controllers.available()) << SDL_GetError();
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  // Takes in the pad's arrival, so that it is open before the first press.
  pump(controllers);
  struct Case {
    std::function<void(bool)> press;
    std::set<int> usages;
  };
  // `b` is copied because the returned function outlives this call, while `pad` is used by
  // reference and outlives the table.
  auto button = [&](SDL_GameControllerButton b) { return [&, b](bool d) { pad.button(b, d); }; };
  // A trigger's raw axis rests at -32768, and SDL reads it as 0 to 32767 from there.
  auto axis = [&](SDL_GameControllerAxis a, Sint16 v) {
    const Sint16 rest = a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? -32768 : 0;
    return [&, a, v, rest](bool d) { pad.axis(a, d ? v : rest); };
  };
  // A raw trigger value of -16000 is read as about (-16000 + 32768) / 2 = 8384, below the
  // threshold of 16384, so it holds no key.
  const Case cases[] = {
      {button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), {kUsageLeft}},
      {button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), {kUsageRight}},
      {button(SDL_CONTROLLER_BUTTON_A), {kUsageSpace}},
      {button(SDL_CONTROLLER_BUTTON_B), {kUsageSpace}},
      {button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), {kUsageKeypadMinus}},
      {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), {kUsageKeypadPlus}},
      {button(SDL_CONTROLLER_BUTTON_START), {kUsageEnter}},
      {button(SDL_CONTROLLER_BUTTON_BACK), {kUsageEscape}},
      {button(SDL_CONTROLLER_BUTTON_X), {}},
      {axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), {kUsageRightShift}},
      {axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -16000), {}},  // a quarter of the way
      {axis(SDL_CONTROLLER_AXIS_LEFTX, -32768), {kUsageLeft}},
      {axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), {kUsageRight}},
      {axis(SDL_CONTROLLER_AXIS_LEFTX, 8000), {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    cases[i].press(true);
    EXPECT_EQ(pump(controllers), cases[i].usages) << "case " << i;
    // Each input goes back to rest before the next case, as a press left over would show up in the
    // next case's set.
    cases[i].press(false);
    EXPECT_EQ(pump(controllers), std::set<int>{}) << "case " << i;
  }
}

TEST_F(ControllerTest, ControllersComeAndGoWhileTheGameRuns) {
  Controllers controllers(record_);
  ASSERT_TRUE(controllers.available()) << SDL_GetError();
  VirtualPad first;
  pump(controllers);
  first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(pump(controllers), std::set<int>{kUsageLeft});
  {
    VirtualPad second;  // plugged in: both hold their keys
    pump(controllers);
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(pump(controllers), (std::set<int>{kUsageLeft, kUsageSpace}));
  }  // pulled out with its button down: its key goes up
  EXPECT_EQ(pump(controllers), std::set<int>{kUsageLeft});
  first.unplug();
  EXPECT_EQ(pump(controllers), std::set<int>{});
  // The four are {Left}, {Left, Space}, {Left} and {}; plugging in a pad with nothing pressed
  // leaves the set as it was and adds none.
  EXPECT_EQ(changes_.size(), 4u);  // only changes are told
}

}  // namespace
}  // namespace host
