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
using std::chrono::microseconds;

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

// The cursor of the held end screen blinks as the monitor's does: 16 retraces of the VGA's
// 70.0863 Hz shown, 16 hidden, 228.29 ms each.
TEST(EndScreenBlink, TheCursorIsShownAndHiddenForSixteenRetracesEach) {
  const EndScreenBlink::Clock::time_point start{std::chrono::hours(1)};
  const EndScreenBlink blink(start);
  const double phaseUs = 16 / 70.0863 * 1e6;
  struct Case {
    double us;
    bool shown;
  };
  const Case cases[] = {{0, true},
                        {phaseUs - 5, true},
                        {phaseUs + 5, false},
                        {2 * phaseUs - 5, false},
                        {2 * phaseUs + 5, true},
                        {7 * phaseUs + 5, false},
                        {60e6, (static_cast<long>(60e6 / phaseUs) % 2) == 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.us);
    const auto at = start + microseconds(static_cast<long>(c.us));
    EXPECT_EQ(blink.cursorShownAt(at), c.shown);
    const double next = static_cast<double>(
        std::chrono::duration_cast<microseconds>(blink.nextChangeAfter(at) - start).count());
    // 70.0863 Hz is good to six figures.
    const double expected = (static_cast<long>(c.us / phaseUs) + 1) * phaseUs;
    EXPECT_NEAR(next, expected, 2 + expected * 1e-6);
  }
  EXPECT_TRUE(blink.cursorShownAt(start - microseconds(100))) << "before the start: as left";
}

}  // namespace
}  // namespace host
