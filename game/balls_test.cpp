#include "game/balls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state.h"
#include "game/test_logic.h"

namespace prog {
namespace {

using Sounds = std::vector<std::string>;

struct Motion : testing::GameLogic {};

// With stepSize 0 a turn's motion leaves flightTime at 5, so the flight can be set up to put
// the ball exactly where each bounce test looks: launchSpeed = speedY - 40 (gravity 8 times 5)
// and launchY = y - 5 launchSpeed - 100. x moves by speedX x dirX.
struct Case {
  const char* what;
  int slot;
  long double x;
  int dirX;
  long double speedX;
  long double y, speedY;  // after the motion steps
  // After the bounce steps:
  long double xAfter;
  int dirXAfter;
  long double yAfter;
  int dirY;
  long double speedYAfter;
  bool relaunched;  // launchY, launchSpeed as below, flightTime 0; else all three unchanged
  long double launchY, launchSpeed;
  std::vector<std::string> sounds;
};

TEST_F(Motion, EveryBounceAndTheOpenEndsOfItsTests) {
  const Sounds none, bounce{"BounceSound"}, floor{"FireSound"};
  const Case cases[] = {
      // Walls.
      {"left wall", 1, 3, -1, 2.5L, 60, 0, 1, +1, 60, 1, 0, false, 0, 0, none},
      {"on the left wall", 1, 3, -1, 2, 60, 0, 1, -1, 60, 1, 0, false, 0, 0, none},
      {"right wall", 1, 280, +1, 2.5L, 60, 0, 282, -1, 60, 1, 0, false, 0, 0, none},
      {"on the right wall", 1, 280, +1, 2, 60, 0, 282, +1, 60, 1, 0, false, 0, 0, none},
      {"right wall, smallest ball", 8, 306, +1, 2, 60, 0, 307, -1, 60, 1, 0, false, 0, 0, none},
      // The vertical bar from the right: a left edge within 95 to 105, ends open.
      {"vertical bar from the right", 1, 102, -1, 2, 60, 0, 105, +1, 60, 1, 0, false, 0, 0, bounce},
      {"left edge at 95", 1, 97, -1, 2, 60, 0, 95, -1, 60, 1, 0, false, 0, 0, none},
      {"left edge at 105", 1, 107, -1, 2, 60, 0, 105, -1, 60, 1, 0, false, 0, 0, none},
      {"centre level with the bar's top", 1, 102, -1, 2, 35, 0, 100, -1, 35, 1, 0, false, 0, 0,
       none},
      {"centre level with the bar's foot", 1, 102, -1, 2, 85, 0, 100, -1, 85, 1, 0, false, 0, 0,
       none},
      {"just inside the band", 1, 102, -1, 2, 84.5L, 0, 105, +1, 84.5L, 1, 0, false, 0, 0, bounce},
      {"smallest ball's band", 8, 102, -1, 2, 96.5L, 0, 105, +1, 96.5L, 1, 0, false, 0, 0, bounce},
      {"past the smallest ball's band", 8, 102, -1, 2, 97, 0, 100, -1, 97, 1, 0, false, 0, 0, none},
      // The vertical bar from the left: put against its left face.
      {"vertical bar from the left", 1, 66, +1, 2, 60, 0, 67, -1, 60, 1, 0, false, 0, 0, bounce},
      {"touching the left face", 1, 65, +1, 2, 60, 0, 67, +1, 60, 1, 0, false, 0, 0, none},
      {"left edge at 105, moving right", 1, 103, +1, 2, 60, 0, 105, +1, 60, 1, 0, false, 0, 0,
       none},
      {"middle-sized ball", 4, 85, +1, 2, 60, 0, 86, -1, 60, 1, 0, false, 0, 0, bounce},
      // Over the band, 95 to 105, in one frame.
      {"speedX 10 passes the bar", 1, 105, -1, 10, 60, 0, 95, -1, 60, 1, 0, false, 0, 0, none},
      {"speedX 9.5 does not", 1, 105, -1, 9.5L, 60, 0, 105, +1, 60, 1, 0, false, 0, 0, bounce},
      // The horizontal bar, while the centre is strictly between 200 and 300.
      {"on top of the horizontal bar", 1, 198, +1, 2, 80, 5, 200, +1, 69, -1, 5, true, 69, 5,
       bounce},
      {"falling fast onto it", 1, 198, +1, 2, 80, 50, 200, +1, 69, -1, 50, true, 69, 50, bounce},
      {"top, centre at 200", 1, 182, +1, 2, 80, 5, 184, +1, 80, 1, 5, false, 0, 0, none},
      {"top, centre at 300", 1, 282, +1, 2, 80, 5, 282, -1, 80, 1, 5, false, 0, 0, none},
      {"top, bottom edge on the bar", 1, 198, +1, 2, 69, 5, 200, +1, 69, 1, 5, false, 0, 0, none},
      {"top, top edge at 105", 1, 198, +1, 2, 105, 5, 200, +1, 105, 1, 5, false, 0, 0, none},
      {"top, smallest ball", 8, 250, +1, 2, 94, 5, 252, +1, 93, -1, 5, true, 93, 5, bounce},
      {"under the horizontal bar", 1, 198, +1, 2, 100, -5, 200, +1, 105, 1, 5, true, 105, 5,
       bounce},
      {"under, top edge at 90", 1, 198, +1, 2, 90, -5, 200, +1, 90, 1, -5, false, 0, 0, none},
      {"speedY 0 meets neither face", 1, 198, +1, 2, 95, 0, 200, +1, 95, 1, 0, false, 0, 0, none},
      // The ceiling line relaunches with the signed velocity; the floor line reflects.
      {"above the ceiling line", 1, 150, +1, 2, 20, -10, 152, +1, 25, 1, -10, true, 25, -10, none},
      {"on the ceiling line", 1, 150, +1, 2, 25, -10, 152, +1, 25, 1, -10, false, 0, 0, none},
      {"below the floor line", 1, 150, +1, 2, 170, 10, 152, +1, 166, -1, 10, true, 166, 10, floor},
      {"on the floor line", 1, 150, +1, 2, 166, 10, 152, +1, 166, 1, 10, false, 0, 0, none},
      {"floor, still rising", 1, 150, +1, 2, 170, -3, 152, +1, 166, -1, -3, true, 166, -3, floor},
      {"floor, smallest ball", 8, 150, +1, 2, 191, 10, 152, +1, 190, -1, 10, true, 190, 10, floor},
      {"the corner: right wall and floor", 1, 281, +1, 3, 180, 20, 282, -1, 166, -1, 20, true, 166,
       20, floor},
  };
  for (const Case& c : cases) {
    Reset();
    stepSize = 0;
    Ball& b = balls[c.slot];
    b.active = true;
    b.x = c.x;
    b.dirX = static_cast<std::int8_t>(c.dirX);
    b.speedX = c.speedX;
    b.dirY = 1;
    b.flightTime = 5;
    b.launchSpeed = c.speedY - 40;
    b.launchY = c.y - 5 * (c.speedY - 40) - 100;
    const long double launchY = b.launchY, launchSpeed = b.launchSpeed;

    MoveBall(static_cast<std::int16_t>(c.slot));

    EXPECT_EQ(b.x, c.xAfter) << c.what;
    EXPECT_EQ(b.dirX, c.dirXAfter) << c.what;
    EXPECT_EQ(b.y, c.yAfter) << c.what;
    EXPECT_EQ(b.dirY, c.dirY) << c.what;
    EXPECT_EQ(b.speedY, c.speedYAfter) << c.what;
    EXPECT_EQ(b.launchY, c.relaunched ? c.launchY : launchY) << c.what;
    EXPECT_EQ(b.launchSpeed, c.relaunched ? c.launchSpeed : launchSpeed) << c.what;
    EXPECT_EQ(b.flightTime, c.relaunched ? 0 : 5) << c.what;
    EXPECT_EQ(sounds(), c.sounds) << c.what;
  }
}

TEST_F(Motion, TheHeightFollowsTheClosedFormulaAndSpeedYIsClamped) {
  stepSize = 0.5L;
  Ball& b = balls[1];
  b.active = true;
  b.x = 150;
  b.dirX = -1;
  b.speedX = 2.5L;
  b.launchY = 30;
  b.dirY = 1;
  b.launchSpeed = 45;
  b.flightTime = 1;
  MoveBall(1);
  // flightTime 1.5: speedY 45 + 12 = 57, held to 50; y from the formula, not from speedY.
  EXPECT_EQ(b.flightTime, 1.5L);
  EXPECT_EQ(b.speedY, 50);
  EXPECT_EQ(b.y, 30 + 45 * 1.5L + 8 * 0.5L * 1.5L * 1.5L);
  EXPECT_EQ(b.x, 147.5L);
  // Rising fast: clamped at -50.
  b.launchY = 160;
  b.launchSpeed = 80;
  b.dirY = -1;
  b.flightTime = 0;
  MoveBall(1);
  EXPECT_EQ(b.speedY, -50);
  EXPECT_EQ(b.y, 160 - 80 * 0.5L + 8 * 0.5L * 0.5L * 0.5L);
}

TEST_F(Motion, ABallRisingPastTheCeilingIsHeldThereUntilGravityHasUsedUpItsSpeed) {
  stepSize = 0.1L;
  Ball& b = balls[1];
  b.active = true;
  b.x = 150;
  b.dirX = 1;
  b.speedX = 2;
  b.launchY = 25;
  b.y = 25;
  b.dirY = 1;
  b.launchSpeed = -20;
  int held = 0;
  long double lastLaunch = b.launchSpeed;
  for (int frame = 1; frame <= 100 && b.y == 25; ++frame) {
    lastLaunch = b.launchSpeed;
    MoveBall(1);
    if (b.y == 25) ++held;
    EXPECT_EQ(b.x, 150 + 2 * frame) << "it keeps moving sideways";
  }
  // Each frame it is relaunched with its present upward speed, 0.8 less each time, until a
  // relaunch no longer carries it above the line: -20 + 0.8 n > -0.4, so 25 frames.
  EXPECT_EQ(held, 25);
  EXPECT_GT(lastLaunch, -0.4L - 1e-9L);
  EXPECT_GT(b.y, 25);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(Motion, TheBallPassGivesEachBallInPlayItsTurnInSlotOrder) {
  stepSize = 0;
  for (int slot : {9, 3, 15}) {
    Ball& b = balls[slot];
    b.active = true;
    b.x = 150;
    b.dirX = 1;
    b.speedX = 1;
    b.dirY = 1;
    b.launchY = 197;  // below every floor line
    b.launchSpeed = 5;
  }
  ballIndex = 0;
  allCleared = true;
  UpdateBalls();
  EXPECT_FALSE(allCleared);
  EXPECT_EQ(ballIndex, 15);
  EXPECT_EQ(sounds(), (Sounds{"FireSound", "FireSound", "FireSound"}));
  EXPECT_EQ(balls[3].y, 176);
  EXPECT_EQ(balls[9].y, 190);
  EXPECT_EQ(balls[1].x, 0) << "a slot out of play has no turn";

  for (int slot : {9, 3, 15}) balls[slot].active = false;
  allCleared = true;
  UpdateBalls();
  EXPECT_TRUE(allCleared);
}

TEST_F(Motion, ASlotThatItsHitStepsTakeOutOfPlayStillMovesInThatTurn) {
  stepSize = 0;
  Ball& b = balls[8];
  b.active = true;
  b.x = 150;
  b.dirX = 1;
  b.speedX = 1;
  b.dirY = 1;
  b.launchY = 195;
  b.y = 195;
  b.launchSpeed = -5;
  b.speedY = -5;
  // The harpoon's tip at the ball's top edge, its centre line over the ball's centre.
  harpoonX = 144;
  harpoonY = 195;
  UpdateBalls();
  EXPECT_FALSE(b.active);
  EXPECT_EQ(b.x, 151);
  EXPECT_EQ(b.y, 190);
  EXPECT_EQ(sounds(), Sounds{"FireSound"}) << "the smallest ball vanishes without a sound";
}

}  // namespace
}  // namespace prog
