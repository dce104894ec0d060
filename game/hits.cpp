#include "game/hits.h"

#include "game/game_main.h"
#include "game/render.h"
#include "game/sounds.h"
#include "game/state.h"
#include "modules/range.h"

namespace prog {

void CheckBallHits(std::int16_t slot) {
  Ball& b = balls[slot];

  // The player: a falling ball whose bottom edge is below the player's top row, row 160, and
  // whose centre (with the real half width, 16.5 for the largest ball) is within the player's
  // 60 columns.
  if (b.speedY > 0 && b.y > 160 - b.height &&
      Between(ToSingle(b.x + b.width / 2.0L), playerX, playerX + 60)) {
    // Sent back to the top: the same turn's motion puts it near row 10, and the ceiling line
    // holds it there.
    b.launchY = 10;
    b.flightTime = 0;
    if (shieldActive) {
      shieldActive = false;
      ShieldBreakSound();
    } else {
      LoseLife();
      if (lives == 0) GameOverExit();
    }
  }

  // The harpoon: its tip, row harpoonY, between height + 10 rows above the ball's top edge and
  // its bottom edge, and its centre line, harpoonX + 10, within the integer half width of the
  // ball's centre. A parked harpoon, at row -100, is out of every ball's reach.
  const int halfWidth = b.width / 2;
  if (Between(ToSingle(b.y), harpoonY - b.height, harpoonY + b.height + 10) &&
      Between(ToSingle(b.x + halfWidth), harpoonX + 10 - halfWidth, harpoonX + 10 + halfWidth)) {
    EraseSprite(Low16(Round(b.x)), Low16(Round(b.y)), b.image);
    EraseSprite(harpoonX, harpoonY, harpoonImage);
    // Parked here; the harpoon steps of this frame end its flight.
    harpoonX = 300;
    harpoonY = -100;
    if (slot <= 7) {
      SplitBall(static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(2 * slot),
                static_cast<std::uint8_t>(2 * slot + 1));
    } else {
      b.active = false;  // the smallest size vanishes, without a sound
    }
  }
}

void SplitBall(std::uint8_t parent, std::uint8_t first, std::uint8_t second) {
  SplitSound();
  Ball& p = balls[parent];
  Ball& c1 = balls[first];
  Ball& c2 = balls[second];
  p.active = false;
  c1.active = true;
  c2.active = true;

  // Both children start a new flight at the parent's height, with the launch velocity of the
  // parent's last launch, not its present one. Sprite and size stay those of their own slots.
  c1.x = p.x;
  c1.y = p.y;
  c1.launchY = p.y;
  c1.dirX = p.dirX;
  c1.dirY = p.dirY;
  c1.speedX = p.speedX;
  c1.speedY = p.speedY;
  c1.launchSpeed = p.launchSpeed;
  c1.flightTime = 0;

  c2.x = p.x;
  c2.y = p.y;
  c2.launchY = p.y;
  c2.dirX = static_cast<std::int8_t>(-p.dirX);
  c2.dirY = p.dirY;
  c2.speedX = p.speedX;
  c2.speedY = p.speedY - 10;
  c2.launchSpeed = p.launchSpeed - 10;
  c2.flightTime = 0;
}

void LoseLife() {
  LifeLostSound();
  EraseSprite(static_cast<std::int16_t>(lives * 35), 1, lifeImage);
  lives = static_cast<std::uint8_t>(lives - 1);
}

}  // namespace prog
