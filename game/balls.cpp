#include "game/balls.h"

#include <cmath>

#include "game/hits.h"
#include "game/sounds.h"
#include "game/state.h"

namespace prog {

void UpdateBalls() {
  ForEachSlot(1, kBallSlots, [] {
    if (!balls[ballIndex].active) return;
    allCleared = false;
    CheckBallHits(ballIndex);
    // Also when the hit steps have just taken the slot out of play: its fields go on changing,
    // and a floor contact still sounds, though it is no longer drawn.
    MoveBall(ballIndex);
  });
}

void MoveBall(std::int16_t slot) {
  Ball& b = balls[slot];
  const int halfWidth = b.width / 2;
  const int halfHeight = b.height / 2;

  // The height comes from the closed formula over the time since the launch, not from speedY:
  // speedY is clamped, the fall itself is not.
  b.flightTime = b.flightTime + stepSize;
  b.speedY = b.launchSpeed * b.dirY + gravity * b.flightTime;
  if (b.speedY > maxVerticalSpeed) b.speedY = maxVerticalSpeed;
  if (b.speedY < -maxVerticalSpeed) b.speedY = -maxVerticalSpeed;
  b.y = b.launchY + b.dirY * b.launchSpeed * b.flightTime +
        gravity * 0.5L * b.flightTime * b.flightTime;
  b.x = b.x + b.speedX * b.dirX;

  // Left wall.
  if (b.x < 1) {
    b.dirX = +1;
    b.x = 1;
  }
  // The vertical bar, (100, 50) to (103, 100), while the ball's centre is level with it. From
  // the right it catches only a left edge within 95 to 105.
  if (b.dirX == -1 && b.x > 95 && b.x < 105 && b.y > 50 - halfHeight && b.y < 100 - halfHeight) {
    b.dirX = +1;
    b.x = 105;
    BounceSound();
  }
  if (b.dirX == +1 && b.x > 100 - b.width && b.x < 105 && b.y > 50 - halfHeight &&
      b.y < 100 - halfHeight) {
    b.dirX = -1;
    b.x = 100 - b.width;
    BounceSound();
  }
  // The horizontal bar, (200, 100) to (300, 103), while the ball's centre is over it: a falling
  // ball lands on top, a rising one is thrown back from underneath. It has no side faces.
  if (b.speedY > 0 && b.x > 200 - halfWidth && b.x < 300 - halfWidth && b.y > 100 - b.height &&
      b.y < 105) {
    b.launchY = 100 - b.height;
    b.y = 100 - b.height;
    b.dirY = -1;
    b.speedY = fabsl(b.speedY);
    b.launchSpeed = b.speedY;
    b.flightTime = 0;
    BounceSound();
  }
  if (b.speedY < 0 && b.x > 200 - halfWidth && b.x < 300 - halfWidth && b.y > 90 && b.y < 105) {
    b.launchY = 105;
    b.y = 105;
    b.dirY = +1;
    b.speedY = fabsl(b.speedY);
    b.launchSpeed = b.speedY;
    b.flightTime = 0;
    BounceSound();
  }
  // Right wall.
  if (b.x > 315 - b.width) {
    b.dirX = -1;
    b.x = 315 - b.width;
  }
  // The ceiling line relaunches with the present, signed velocity: a rising ball is held at the
  // line until gravity has used up its upward speed.
  if (b.y < 25) {
    b.launchY = 25;
    b.y = 25;
    b.dirY = +1;
    b.launchSpeed = b.speedY;
    b.flightTime = 0;
  }
  // The floor line reflects a falling ball upwards.
  if (b.y > 197 - b.height) {
    FireSound();
    b.launchY = 197 - b.height;
    b.y = 197 - b.height;
    b.dirY = -1;
    b.launchSpeed = b.speedY;
    b.flightTime = 0;
  }
}

}  // namespace prog
