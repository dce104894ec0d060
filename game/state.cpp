/*
 * Holds the storage for the game's global variables and the function that assigns each of them its
 * zero value, so that a run can start from the same blank state.
 */
#include "game/state.h"

namespace prog {

BallTable balls;

Real stepSize;
Real gravity;
Real maxVerticalSpeed;
std::int16_t playerX;
std::uint8_t lives;
bool shieldActive;
bool harpoonActive;
std::int16_t harpoonX;
std::int16_t harpoonY;
bool bonusActive;
std::int16_t bonusX;
Real bonusClock;
std::int16_t frameCount;
Real fpsClock;
std::uint8_t lastKey;
bool allCleared;
std::int16_t ballIndex;

ImageBuffer<1900> playerImage;
ImageBuffer<370> harpoonImage;
ImageBuffer<370> lifeImage;
ImageBuffer<380> bonusImage;
ImageBuffer<2800> shieldImage;

void ResetGameState() {
  // An empty table clears all fifteen slots with their images, so dirX and dirY become 0, neither
  // of their values in play.
  balls = {};
  stepSize = Real{};
  gravity = Real{};
  maxVerticalSpeed = Real{};
  playerX = 0;
  lives = 0;
  shieldActive = false;
  harpoonActive = false;
  harpoonX = 0;
  harpoonY = 0;
  bonusActive = false;
  bonusX = 0;
  bonusClock = Real{};
  frameCount = 0;
  fpsClock = Real{};
  lastKey = 0;
  allCleared = false;
  ballIndex = 0;
  playerImage = {};
  harpoonImage = {};
  lifeImage = {};
  bonusImage = {};
  shieldImage = {};
}

}  // namespace prog
