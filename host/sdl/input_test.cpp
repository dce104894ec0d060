#include "host/sdl/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr std::int64_t kMs = 1'000'000;

SDL_Event Key(bool down, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
              bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event Text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  return e;
}

class InputTest : public ::testing::Test {
 protected:
  // Feeds one batch of events, as one pass over SDL's queue, and returns the bytes sent.
  std::vector<int> batch(const std::vector<SDL_Event>& events, std::int64_t now = 0) {
    sent_.clear();
    for (const SDL_Event& e : events) actions_.push_back(input_.handle(e, now));
    input_.flush();
    return sent_;
  }
  std::vector<int> sent_;
  std::vector<Input::Action> actions_;
  Input input_{[this](const pc::HostEvent& e) {
    ASSERT_EQ(e.time, -1);  // stamped by the machine with the wall clock's time
    if (e.kind == pc::HostEvent::Kind::MouseLeft) {
      sent_.push_back(e.down ? 1000 : -1000);
    } else {
      sent_.push_back(e.scanCode);
    }
  }};
};

TEST_F(InputTest, KeysSendTheirMakeAndBreakCodes) {
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT)}), (std::vector<int>{0xE0, 0x4D}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_RIGHT, SDLK_RIGHT)}), (std::vector<int>{0xE0, 0xCD}));
  // Space types a character: it goes out once its text is known, in the same batch.
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")}),
            (std::vector<int>{0x39}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_SPACE, SDLK_SPACE)}), (std::vector<int>{0xB9}));
  // A letter with no text (a dead key, Ctrl held) goes out as it is.
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL)}), (std::vector<int>{0x1E}));
  // SDL's own repeats are not the keyboard's.
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true)}), (std::vector<int>{}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_A, SDLK_a)}), (std::vector<int>{0x9E}));
}

// The layouts are the keyboard feed's (platform/keyboard_feed_test.cpp); here, that SDL's text
// reaches it as the character typed.
TEST_F(InputTest, TheTextTypedDecidesThePlusAndMinusKeys) {
  struct Case {
    const char* layout;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;
    std::vector<int> make, brk;
  };
  const Case cases[] = {
      {"US shift =", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LSHIFT, "+", {0x4E}, {0xCE}},
      {"DE sharp s", SDL_SCANCODE_MINUS, 0xDF, KMOD_NONE, "\xC3\x9F", {}, {}},
      {"DE -", SDL_SCANCODE_SLASH, SDLK_MINUS, KMOD_NONE, "-", {0x4A}, {0xCA}},
      {"not UTF-8", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_NONE, "\xC3", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(batch({Key(true, c.scancode, c.sym, c.mod), Text(c.text)}), c.make);
    EXPECT_EQ(batch({Key(false, c.scancode, c.sym, c.mod)}), c.brk);
  }
}

TEST_F(InputTest, WindowKeysDoNotReachTheGame) {
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_F11, SDLK_F11)}), (std::vector<int>{}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_F11, SDLK_F11)}), (std::vector<int>{}));
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_F12, SDLK_F12)}), (std::vector<int>{}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_F12, SDLK_F12)}), (std::vector<int>{}));
  // Alt and Enter: Alt is the game's, Enter is not.
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT)}), (std::vector<int>{0x38}));
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}), (std::vector<int>{}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_LALT, SDLK_LALT)}), (std::vector<int>{0xB8}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_RETURN, SDLK_RETURN)}), (std::vector<int>{}));
  EXPECT_EQ(actions_,
            (std::vector<Input::Action>{Input::Action::ToggleFullscreen, Input::Action::None,
                                        Input::Action::Screenshot, Input::Action::None,
                                        Input::Action::None, Input::Action::ToggleFullscreen,
                                        Input::Action::None, Input::Action::None}));
  // Enter alone is the game's.
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN)}), (std::vector<int>{0x1C}));
}

TEST_F(InputTest, HeldKeyRepeatsItsMakeCode) {
  batch({Key(true, SDL_SCANCODE_LEFT, SDLK_LEFT)}, 0);
  ASSERT_EQ(input_.repeatDue(), 500 * kMs);
  sent_.clear();
  input_.repeat(499 * kMs);
  EXPECT_EQ(sent_, (std::vector<int>{}));
  input_.repeat(500 * kMs);
  input_.repeat(591 * kMs);  // the next at 500 ms + 1 / 10.9 s: 591.7 ms
  EXPECT_EQ(sent_, (std::vector<int>{0xE0, 0x4B}));
  input_.repeat(592 * kMs);
  EXPECT_EQ(sent_, (std::vector<int>{0xE0, 0x4B, 0xE0, 0x4B}));
  // The repeat of a substituted key is the substitute's.
  batch({Key(true, SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LSHIFT), Text("+")}, 600 * kMs);
  sent_.clear();
  input_.repeat(1100 * kMs);
  EXPECT_EQ(sent_, (std::vector<int>{0x4E}));
  batch({Key(false, SDL_SCANCODE_EQUALS, SDLK_EQUALS)});
  EXPECT_FALSE(input_.repeatDue());
}

TEST_F(InputTest, LosingTheKeyboardReleasesTheKeysHeld) {
  batch({Key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT), Key(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT)});
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  auto released = batch({lost});
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<int>{0xB6, 0xCD, 0xE0}));
  EXPECT_FALSE(input_.repeatDue());
  // Their own releases, coming later, send nothing more.
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_RIGHT, SDLK_RIGHT)}), (std::vector<int>{}));
}

TEST_F(InputTest, ControllersAndTheKeyboardHoldTheSameKeys) {
  // The pad's Space and the keyboard's: down with the first, up with the last.
  input_.padHeld({SDL_SCANCODE_SPACE, SDL_SCANCODE_KP_PLUS}, 0);
  input_.flush();
  EXPECT_EQ(sent_, (std::vector<int>{0x39, 0x4E}));
  EXPECT_EQ(batch({Key(true, SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")}), (std::vector<int>{}));
  sent_.clear();
  input_.padHeld({SDL_SCANCODE_KP_PLUS}, 0);
  EXPECT_EQ(sent_, (std::vector<int>{}));
  EXPECT_EQ(batch({Key(false, SDL_SCANCODE_SPACE, SDLK_SPACE)}), (std::vector<int>{0xB9}));
  sent_.clear();
  input_.padHeld({}, 0);
  EXPECT_EQ(sent_, (std::vector<int>{0xCE}));
}

TEST_F(InputTest, LeftButtonIsTheMouseButton) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  SDL_Event right = e;
  right.button.button = SDL_BUTTON_RIGHT;
  SDL_Event up = e;
  up.type = SDL_MOUSEBUTTONUP;
  EXPECT_EQ(batch({e, right, up}), (std::vector<int>{1000, -1000}));
}

}  // namespace
}  // namespace host
