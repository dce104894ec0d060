// A ball's motion and bounces as MoveBall computes them, in doubles: close enough for a scripted
// player (the tests', the host's) to foresee where the balls go. Not used by the game itself.
#pragma once

#include <algorithm>
#include <cmath>

#include "game/state.h"

namespace prog {

struct BallForecast {
  double x, y, launchY, speedX, speedY, launchSpeed, flightTime;
  int dirX, dirY, width, height;
  double gravity = 0, maxSpeed = 0;  // the game's, when the forecast was made

  static BallForecast Of(const Ball& b) {
    auto d = [](const Real& r) { return static_cast<double>(static_cast<long double>(r)); };
    BallForecast f{d(b.x),      d(b.y),           d(b.launchY),    d(b.speedX),
                   d(b.speedY), d(b.launchSpeed), d(b.flightTime), b.dirX,
                   b.dirY,      b.width,          b.height};
    f.gravity = d(prog::gravity);
    f.maxSpeed = d(prog::maxVerticalSpeed);
    return f;
  }

  void step(double stepSize) {
    flightTime += stepSize;
    speedY = std::clamp(launchSpeed * dirY + gravity * flightTime, -maxSpeed, maxSpeed);
    y = launchY + dirY * launchSpeed * flightTime + gravity * 0.5 * flightTime * flightTime;
    x += speedX * dirX;
    const int hw = width / 2, hh = height / 2;
    if (x < 1) dirX = 1, x = 1;
    if (dirX == -1 && x > 95 && x < 105 && y > 50 - hh && y < 100 - hh) dirX = 1, x = 105;
    if (dirX == 1 && x > 100 - width && x < 105 && y > 50 - hh && y < 100 - hh) {
      dirX = -1, x = 100 - width;
    }
    if (speedY > 0 && x > 200 - hw && x < 300 - hw && y > 100 - height && y < 105) {
      relaunch(100 - height, -1, std::fabs(speedY));
    }
    if (speedY < 0 && x > 200 - hw && x < 300 - hw && y > 90 && y < 105) {
      relaunch(105, 1, std::fabs(speedY));
    }
    if (x > 315 - width) dirX = -1, x = 315 - width;
    if (y < 25) relaunch(25, 1, speedY);
    if (y > 197 - height) relaunch(197 - height, -1, speedY);
  }
  void relaunch(double line, int dir, double speed) {
    launchY = y = line;
    dirY = dir;
    launchSpeed = speed;
    flightTime = 0;
  }
  double centre() const { return x + width / 2.0; }
  // The player contact of the ball's next turn, against a player at column `player`, widened by
  // `margin` on both sides.
  bool meets(double player, double margin) const {
    const double c = centre();
    return speedY > 0 && y > 160 - height && c >= player - margin && c <= player + 60 + margin;
  }
  // The harpoon contact, with the harpoon's tip at row `tip` and its sprite's left edge at
  // `harpoonLeft`; the integer half width, as the game's harpoon test takes it.
  bool hitBy(int harpoonLeft, int tip) const {
    const int hw = width / 2;
    const double c = x + hw;
    return y >= tip - height && y <= tip + height + 10 && c >= harpoonLeft + 10 - hw &&
           c <= harpoonLeft + 10 + hw;
  }
};

}  // namespace prog
