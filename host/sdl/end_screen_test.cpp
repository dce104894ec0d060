// The end screen of a program that stopped with an error waits for a key or a click made after
// it came up: the keys typed and the clicks made while the game still ran do not close it.
#include "host/sdl/end_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

class EndScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // a window without a display
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    video_ = Video::Open({}, error);
    if (!video_) GTEST_SKIP() << "no window on SDL's dummy driver: " << error;
  }
  void TearDown() override {
    video_.reset();
    SDL_Quit();
  }

  static void PushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.state = SDL_PRESSED;
    SDL_PushEvent(&event);
  }

  std::unique_ptr<Video> video_;
};

TEST_F(EndScreenTest, OnlyAKeyAfterTheEndClosesIt) {
  // Typed and clicked during the game, still queued when it ended.
  PushKey(SDLK_a);
  PushKey(SDLK_SPACE);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  SDL_PushEvent(&click);
  // The player's key, a while after the end screen came up.
  static constexpr auto kKeyAfter = std::chrono::milliseconds(300);
  // Before the thread starts, so that its key comes at least kKeyAfter after this moment.
  const auto start = Clock::now();
  std::thread player([] {
    std::this_thread::sleep_for(kKeyAfter);
    PushKey(SDLK_RETURN);
  });
  WindowSeam seam([] {});
  ShownScreen screen;
  HoldEndScreen(*video_, seam, screen, 205);
  const auto held = Clock::now() - start;
  player.join();
  EXPECT_GE(held, kKeyAfter) << "the end screen closed after "
                             << std::chrono::duration<double, std::milli>(held).count()
                             << " ms, on a key or click made while the game ran";
}

}  // namespace
}  // namespace host
