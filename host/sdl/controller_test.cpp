#include "host/sdl/controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

// A game controller that exists only in SDL, with the buttons and axes of SDL's layout.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "splitshot test pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    joystick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    // The triggers at rest (their axes start in the middle).
    if (joystick_) axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    if (joystick_) axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }
  ~VirtualPad() { unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool ok() const { return joystick_ != nullptr; }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void axis(SDL_GameControllerAxis a, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick_, a, value);
  }
  void unplug() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
  // Hands SDL's pending events to the controllers; the keys held afterwards.
  std::set<int> pump(Controllers& controllers) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) controllers.handle(event);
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
  pump(controllers);
  struct Case {
    std::function<void(bool)> press;
    std::set<int> usages;
  };
  auto button = [&](SDL_GameControllerButton b) { return [&, b](bool d) { pad.button(b, d); }; };
  // A trigger's raw axis rests at -32768, and SDL reads it as 0 to 32767 from there.
  auto axis = [&](SDL_GameControllerAxis a, Sint16 v) {
    const Sint16 rest = a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? -32768 : 0;
    return [&, a, v, rest](bool d) { pad.axis(a, d ? v : rest); };
  };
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
  EXPECT_EQ(changes_.size(), 4u);  // only changes are told
}

}  // namespace
}  // namespace host
