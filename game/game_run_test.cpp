// Whole games on the headless machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/state.h"
#include "game/test_logic.h"
#include "game/test_run.h"
#include "modules/keyboard.h"
#include "platform/keyboard_feed.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "tests/support/ball_forecast.h"

namespace prog {
namespace {

using testing::InData;
using testing::RunProgram;
using testing::TestRun;
using Sounds = std::vector<std::string>;

TEST(FirstBall, TwoFloorContactsThenItRises) {
  pc::Machine m(InData());
  TestRun run;
  run.stopAfterFrame = 4;
  struct Seen {
    long double y, launchSpeed, speedY;
    int dirY;
  };
  std::vector<Seen> seen;
  run.onFrameEnd = [&](TestRun&, int) {
    seen.push_back({balls[1].y, balls[1].launchSpeed, balls[1].speedY, balls[1].dirY});
    EXPECT_EQ(ballIndex, 15) << "the drawing's loop leaves the shared loop variable at 15";
  };
  RunProgram(m, run);
  ASSERT_EQ(seen.size(), 4u);
  // Frame 1: from y = 200, below its floor line 166, put on the line with launchSpeed the still
  // negative speedY, -40 + 8 x 0.1, and dirY -1: it moves down again.
  EXPECT_EQ(run.soundsOfFrame[1], Sounds{"FireSound"});
  EXPECT_EQ(seen[0].y, 166);
  EXPECT_EQ(seen[0].dirY, -1);
  EXPECT_EQ(static_cast<double>(seen[0].launchSpeed),
            static_cast<double>(testing::AsReal(-40 + 8 * 0.10000000000002274L)));
  // Frame 2: on the floor line again; this time speedY is 40.
  EXPECT_EQ(run.soundsOfFrame[2], Sounds{"FireSound"});
  EXPECT_EQ(seen[1].y, 166);
  EXPECT_EQ(seen[1].launchSpeed, 40);
  // Frame 3 on: rising with launchSpeed 40.
  EXPECT_TRUE(run.soundsOfFrame[3].empty());
  EXPECT_LT(seen[2].y, 166);
  EXPECT_LT(seen[3].y, seen[2].y);
  EXPECT_EQ(seen[3].launchSpeed, 40);
  EXPECT_EQ(run.soundsOfFrame[0], Sounds{}) << "nothing sounds during start-up";
}

TEST(FrameLoop, SpeedKeysArrowsAndSlowMotion) {
  struct Case {
    const char* what;
    std::uint8_t key;
    bool left, right, rightShift;
    double stepSize;  // at the end of the frame
    double speedX;    // of every slot
    std::int16_t playerX;
  };
  const Case cases[] = {
      {"'+'", '+', false, false, false, 0.12000000000000455, 2.400000000001455, 160},
      {"'+' and left: the step already uses the new stepSize", '+', true, false, false,
       0.12000000000000455, 2.400000000001455, 156},
      {"'-' and right", '-', false, true, false, 0.07692307692309441, 1.5384615384627978, 162},
      {"left: a step of 3", 0, true, false, false, 0.10000000000002274, 2, 157},
      {"both arrows cancel", 0, true, true, false, 0.10000000000002274, 2, 160},
      {"right Shift: 0.05, speedX unchanged", 0, false, false, true, 0.05000000000001137, 2, 160},
      {"another character does nothing", 'a', false, false, false, 0.10000000000002274, 2, 160},
  };
  for (const Case& c : cases) {
    pc::Machine m(InData());
    TestRun run;
    run.stopAfterFrame = 1;
    run.onFrameBegin = [&](TestRun& r, int) {
      r.keyThisFrame = c.key;
      r.inputs[Input::Left] = c.left;
      r.inputs[Input::Right] = c.right;
      r.inputs[Input::RightShift] = c.rightShift;
    };
    RunProgram(m, run);
    EXPECT_EQ(static_cast<double>(stepSize), c.stepSize) << c.what;
    EXPECT_EQ(lastKey, c.key) << c.what;
    for (int slot = 1; slot <= 15; ++slot) {
      EXPECT_EQ(static_cast<double>(balls[slot].speedX),
                slot == 1 || c.key == '+' || c.key == '-' ? c.speedX : 0.0)
          << c.what << " slot " << slot;
    }
    EXPECT_EQ(playerX, c.playerX) << c.what;
  }
}

TEST(FrameLoop, SlowMotionGivesAStepOfTwo) {
  pc::Machine m(InData());
  TestRun run;
  run.stopAfterFrame = 2;
  run.onFrameBegin = [](TestRun& r, int frame) {
    r.inputs[Input::RightShift] = frame == 1;
    r.inputs[Input::Right] = frame == 2;
  };
  RunProgram(m, run);
  EXPECT_EQ(playerX, 162);
  EXPECT_EQ(static_cast<double>(stepSize), 0.05000000000001137) << "it stays after the key";
}

TEST(FrameLoop, ThePlayerStaysWithin0And300) {
  struct Case {
    std::int16_t from;
    bool left;
    std::int16_t to;
  };
  const Case cases[] = {{299, false, 300}, {1, true, 0}, {300, false, 300}, {0, true, 0}};
  for (const Case& c : cases) {
    pc::Machine m(InData());
    TestRun run;
    run.stopAfterFrame = 1;
    run.onFrameBegin = [&](TestRun& r, int) {
      playerX = c.from;
      r.inputs[c.left ? Input::Left : Input::Right] = true;
    };
    RunProgram(m, run);
    EXPECT_EQ(playerX, c.to) << c.from;
  }
}

TEST(FrameLoop, APlusTypedOnTheKeyboard) {
  pc::Machine m(InData());
  // Shift and '=' at 4 s, released at 4.5 s: the frame after 4 s takes the '+'.
  m.pushEvent({4'000'000'000, pc::HostEvent::Kind::ScanCode, 0x2A, true});
  m.pushEvent({4'000'000'000, pc::HostEvent::Kind::ScanCode, 0x0D, true});
  m.pushEvent({4'500'000'000, pc::HostEvent::Kind::ScanCode, 0x8D, false});
  m.pushEvent({4'500'000'000, pc::HostEvent::Kind::ScanCode, 0xAA, false});
  TestRun run;
  std::vector<int> plusFrames;
  pc::Nanos plusAt = 0;
  run.onFrameEnd = [&](TestRun&, int frame) {
    if (lastKey == '+') {
      plusFrames.push_back(frame);
      plusAt = m.now();
    }
    if (m.now() > 5'000'000'000) pc::StopProgram(0);
  };
  RunProgram(m, run);
  EXPECT_EQ(plusFrames.size(), 1u);
  EXPECT_GT(plusAt, 4'000'000'000);
  EXPECT_LT(plusAt, 4'100'000'000);
  EXPECT_EQ(static_cast<double>(stepSize), 0.12000000000000455);
}

// A key held on the keyboard, as a backend's feed sends it: pressed at `at`, the feed asked for
// its repeats every millisecond, released `holdMs` later. Every byte goes to the machine at the
// moment the feed sent it.
void HoldKey(pc::Machine& m, int usage, char32_t typed, pc::Nanos at, int holdMs) {
  constexpr pc::Nanos kMs = 1'000'000;
  pc::Nanos now = at;
  pc::KeyboardFeed feed([&](const pc::HostEvent& e) {
    pc::HostEvent stamped = e;
    stamped.time = now;
    m.pushEvent(stamped);
  });
  feed.down(usage, now);
  feed.typed(typed);
  feed.flush();
  for (; now < at + holdMs * kMs; now += kMs) feed.repeat(now);
  feed.up(usage);
}

// USB HID usages of the keys the cases press.
constexpr int kKeypadPlusKey = 0x57, kEqualsKey = 0x2E;

// A "+" held down: the AT keyboard sends it at once, again after 500 ms and then 10.9 times a
// second (at 591.7, 683.5, 775.2, 866.97 ms ...), and each "+" the game takes multiplies
// stepSize by 1.2.
TEST(FrameLoop, AHeldPlusSpeedsUpAtTheKeyboardsRepeatRate) {
  struct Case {
    int holdMs;
    int pluses;  // 1 + the repeats that come before the release
  };
  const Case cases[] = {{300, 1}, {550, 2}, {850, 5}, {1500, 12}};
  constexpr pc::Nanos kPressAt = 4'000'000'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holdMs);
    pc::Machine m(InData());
    HoldKey(m, kKeypadPlusKey, U'+', kPressAt, c.holdMs);
    TestRun run;
    int pluses = 0;
    double before = 0;
    run.onFrameEnd = [&](TestRun&, int) {
      if (m.now() < kPressAt) before = static_cast<double>(stepSize);
      if (lastKey == '+') ++pluses;
      if (m.now() > kPressAt + c.holdMs * pc::Nanos{1'000'000} + 500'000'000) pc::StopProgram(0);
    };
    RunProgram(m, run);
    EXPECT_EQ(pluses, c.pluses);
    const double factor = std::pow(1.2, c.pluses);
    EXPECT_NEAR(static_cast<double>(stepSize), before * factor, before * factor * 1e-9);
  }
}

// The "=" key unshifted sends its make code 0Dh: the program's keyboard handler takes it and
// chains it to the BIOS, which puts "=" in the buffer for the frame to take.
TEST(FrameLoop, AnUnshiftedEqualsReachesTheProgramsHandler) {
  pc::Machine m(InData());
  HoldKey(m, kEqualsKey, U'=', 4'000'000'000, 100);
  TestRun run;
  std::vector<int> taken;
  run.onFrameEnd = [&](TestRun&, int) {
    EXPECT_EQ(pc::GetIntVec(9), &KeyboardInterrupt) << "the program's handler is installed";
    if (lastKey != 0) taken.push_back(lastKey);
    if (m.now() > 5'000'000'000) pc::StopProgram(0);
  };
  RunProgram(m, run);
  EXPECT_EQ(taken, (std::vector<int>{'='}));
}

TEST(FrameLoop, AFrameLastsTwoDisplayRefreshes) {
  pc::Machine m(InData());
  TestRun run;
  run.stopAfterFrame = 12;
  std::vector<pc::Nanos> begins;
  run.onFrameBegin = [&](TestRun&, int) { begins.push_back(m.now()); };
  RunProgram(m, run);
  const pc::Nanos refresh = pc::RetraceTiming::retraceStart(1) - pc::RetraceTiming::retraceStart(0);
  // From frame 3 on the first ball flies without a sound for a while.
  for (std::size_t i = 3; i + 1 < begins.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(begins[i + 1] - begins[i]), 2.0 * refresh, 2.0) << i;
  }
}

TEST(FrameLoop, TheFrameRateCaptionEvery50Frames) {
  pc::Machine m(InData());
  TestRun run;
  run.stopAfterFrame = 101;
  std::vector<int> captionFrames;
  std::array<std::uint8_t, 20 * 8> firstCaption{}, secondCaption{};
  long double last = 0;
  run.onFrameEnd = [&](TestRun&, int frame) {
    if (fpsClock != last) {
      captionFrames.push_back(frame);
      last = fpsClock;
      auto& into = captionFrames.size() == 1 ? firstCaption : secondCaption;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 20; ++x) into[y * 20 + x] = pc::VideoWindow()[(30 + y) * 320 + 30 + x];
      }
    }
  };
  RunProgram(m, run);
  EXPECT_EQ(captionFrames, (std::vector<int>{50, 100}));
  // The first divides 50 by the seconds since midnight (fpsClock is still 0): "0", one digit.
  // The second, 50 frames of two refreshes at 70 Hz and a few sounds: two digits.
  const auto columnsUsed = [](const auto& caption) {
    int last = -1;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 20; ++x) {
        if (caption[y * 20 + x] == 15) last = std::max(last, x);
      }
    }
    return last;
  };
  EXPECT_GE(columnsUsed(firstCaption), 1);
  EXPECT_LT(columnsUsed(firstCaption), 8);
  EXPECT_GE(columnsUsed(secondCaption), 8);
  EXPECT_LT(columnsUsed(secondCaption), 16);
}

TEST(FrameLoop, AfterFrameCountWrapsTheNextCaptionComes36FramesLater) {
  pc::Machine m(InData());
  TestRun run;
  run.stopAfterFrame = 60;
  std::vector<std::int16_t> captionCounts;
  long double last = 0;
  run.onFrameBegin = [](TestRun&, int frame) {
    if (frame == 1) frameCount = 32740;
  };
  run.onFrameEnd = [&](TestRun&, int) {
    if (fpsClock != last) {
      captionCounts.push_back(frameCount);
      last = fpsClock;
    }
  };
  RunProgram(m, run);
  EXPECT_EQ(captionCounts, (std::vector<std::int16_t>{32750, -32750}));
}

// A scripted player for whole games. It reads the state each frame, foresees the balls a few
// dozen frames (their flight and bounces in doubles, close enough to aim by), walks towards
// where a harpoon meets the lowest ball, keeps out of the way of falling balls and fires when a
// harpoon fired from where it will stand meets a ball.
using Foreseen = prog::BallForecast;

void PlayWell(TestRun& r, int) {
  constexpr int kAhead = 48;
  const double s = static_cast<double>(stepSize);
  const int step = static_cast<int>(std::lround(s * 30));
  const int rise = static_cast<int>(std::lround(s * 50));
  std::vector<std::vector<Foreseen>> ahead(kAhead + 1);
  for (int slot = 1; slot <= 15; ++slot) {
    const Ball& b = balls[slot];
    if (!b.active) continue;
    ahead[0].push_back(Foreseen::Of(b));
  }
  for (int k = 1; k <= kAhead; ++k) {
    ahead[k] = ahead[k - 1];
    for (Foreseen& b : ahead[k]) b.step(s);
  }
  // A harpoon fired in this frame from column `player` + 20: its tip is tested at 160 in the
  // next frame against the balls one motion on, and rises between the tests. A ball split low
  // drops its children onto the player, so only the smallest balls are shot low down.
  const auto shotHits = [&](int player) {
    int tip = 160;
    for (int k = 1; k <= kAhead && tip > 25 - rise; ++k, tip -= rise) {
      for (const Foreseen& b : ahead[k]) {
        if (b.hitBy(player + 20, tip)) return b.y < 100 || b.width == 8;
      }
    }
    return false;
  };
  // The first frame in which a ball meets a player who keeps moving in direction `move`.
  const auto firstContact = [&](int move) {
    int p = playerX;
    for (int k = 1; k <= 16; ++k) {
      p = std::clamp(p + move * step, 0, 300);
      for (const Foreseen& b : ahead[k - 1]) {
        if (b.meets(p, 8)) return k;
      }
    }
    return 99;
  };
  // Where to go: under the lowest ball, a dozen frames on.
  int target = playerX;
  double lowest = -1e9;
  for (const Foreseen& b : ahead[12]) {
    if (b.y > lowest) {
      lowest = b.y;
      target = std::clamp(static_cast<int>(std::lround(b.centre())) - 30, 0, 300);
    }
  }
  const int towards = std::abs(target - playerX) < step ? 0 : (target > playerX ? 1 : -1);
  int move = towards;
  int safest = firstContact(towards);
  for (int option : {0, -1, 1}) {
    const int contact = firstContact(option);
    if (contact > safest) {
      safest = contact;
      move = option;
    }
  }
  const int after = std::clamp(playerX + move * step, 0, 300);
  r.inputs[Input::Left] = move < 0;
  r.inputs[Input::Right] = move > 0;
  r.inputs[Input::Space] = !harpoonActive && rise > 0 && shotHits(after);
  r.inputs[Input::Mouse] = false;
}

TEST(WholeGame, AScriptedPlayerClearsTheLevelAfter15Hits) {
  // Different times of day seed different games.
  for (std::int64_t timeOfDay :
       {12 * 360000, 8 * 360000 + 1234, 20 * 360000 + 99, 3 * 360000 + 5}) {
    pc::MachineConfig config = InData();
    config.startTimeOfDay = timeOfDay;
    pc::Machine m(config);
    TestRun run;
    run.onFrameBegin = PlayWell;
    std::set<int> seenInPlay;
    run.onFrameEnd = [&](TestRun&, int) {
      for (int slot = 1; slot <= 15; ++slot) {
        if (balls[slot].active) seenInPlay.insert(slot);
      }
      if (run.frame > 20000) pc::StopProgram(99);
    };
    const pc::ProgramEnd end = RunProgram(m, run);
    EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Exit) << timeOfDay;
    EXPECT_EQ(end.exitCode, 0) << timeOfDay;
    EXPECT_EQ(run.ended, Ending::LevelComplete) << timeOfDay << ": lives left " << int{lives};
    EXPECT_EQ(seenInPlay.size(), 15u) << timeOfDay << ": every slot came into play";
    EXPECT_EQ(run.Count("SplitSound"), 7) << timeOfDay << ": slots 1 to 7 split, 8 to 15 vanish";
    for (int slot = 1; slot <= 15; ++slot) EXPECT_FALSE(balls[slot].active) << slot;
    EXPECT_EQ(run.Count("LifeLostSound"), 5 - lives) << timeOfDay;
  }
}

TEST(WholeGame, StandingStillLosesTheFiveLivesAndEndsAtTheGameOverWait) {
  using Window = std::array<std::uint8_t, pc::kVideoWindowSize>;
  struct Seam : pc::HostSeam {
    void graphicsMode(bool on) override {
      if (!on) std::copy_n(pc::VideoWindow(), atEnd.size(), atEnd.begin());
    }
    Window atEnd{};
  } seam;
  pc::Machine m(InData(), &seam);
  TestRun run;
  Window lastFrame{};
  run.onFrameBegin = [](TestRun& r, int) { r.inputs[Input::Mouse] = false; };
  run.onFrameEnd = [&](TestRun&, int) {
    std::copy_n(pc::VideoWindow(), lastFrame.size(), lastFrame.begin());
    if (run.frame > 20000) pc::StopProgram(99);
  };
  const pc::ProgramEnd end = RunProgram(m, run);
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Exit);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(run.ended, Ending::GameOver);
  EXPECT_EQ(lives, 0);
  EXPECT_EQ(run.Count("LifeLostSound"), 5);
  // The last frame is abandoned in the middle of its ball pass: the screen is the last
  // completed frame's, less the icon of the first life, and all five icons are gone.
  const int iconWidth = lifeImage[0] + 1, iconHeight = lifeImage[2] + 1;
  for (int y = 1; y < 1 + iconHeight; ++y) {
    for (int x = 35; x < 175 + iconWidth; ++x)
      EXPECT_EQ(seam.atEnd[y * 320 + x], 0) << x << "," << y;
  }
  EXPECT_NE(lastFrame, seam.atEnd);
  for (std::size_t i = 20 * 320; i < 64000; ++i) {
    ASSERT_EQ(lastFrame[i], seam.atEnd[i]) << "below the icons nothing changes, at " << i;
  }
}

TEST(WholeGame, TheShieldAbsorbsOneContact) {
  pc::Machine m(InData());
  TestRun run;
  run.onFrameBegin = [](TestRun& r, int frame) {
    if (frame == 1) shieldActive = true;  // as if the bonus item had just been shot
    r.inputs[Input::Mouse] = false;
  };
  run.onFrameEnd = [&](TestRun&, int) {
    if (run.frame > 20000) pc::StopProgram(99);
  };
  RunProgram(m, run);
  EXPECT_EQ(run.ended, Ending::GameOver);
  std::vector<std::string> contacts;
  for (const auto& frameSounds : run.soundsOfFrame) {
    for (const auto& s : frameSounds) {
      if (s == "ShieldBreakSound" || s == "LifeLostSound") contacts.push_back(s);
    }
  }
  EXPECT_EQ(contacts, (Sounds{"ShieldBreakSound", "LifeLostSound", "LifeLostSound", "LifeLostSound",
                              "LifeLostSound", "LifeLostSound"}));
}

}  // namespace
}  // namespace prog
