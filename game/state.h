// All state of the game: global variables that every part of the game reads and writes by name.
// Before start-up everything here is zero; GameMain gives it its start values.
#pragma once

#include <array>
#include <cstdint>

#include "game/real.h"

namespace prog {

// An Image: 16-bit width - 1, 16-bit height - 1 (low byte first), then the pixels row by row,
// in a buffer of fixed capacity.
template <std::size_t Capacity>
using ImageBuffer = std::array<std::uint8_t, Capacity>;

inline constexpr std::size_t kBallImageCapacity = 2800;

struct Ball {
  bool active;   // in play: tested, moved and drawn
  Real x;        // left edge of the box
  Real y;        // top edge, growing downwards
  Real launchY;  // y at the start of the current flight
  Real speedX;   // horizontal distance per frame, a magnitude
  Real speedY;   // vertical velocity of this frame, positive downwards, within +-maxVerticalSpeed
  Real launchSpeed;  // vertical velocity at the start of the flight, before dirY
  ImageBuffer<kBallImageCapacity> image;
  std::int8_t dirX;    // +1 right, -1 left
  std::int8_t dirY;    // +1 or -1, the factor on launchSpeed
  Real flightTime;     // game time since the flight started
  std::uint8_t width;  // the box every contact and bounce test uses
  std::uint8_t height;
};

// The fifteen ball slots, numbered 1 to 15: the children of slot i are 2i and 2i + 1, so the
// slot number fixes the ball's size and sprite.
inline constexpr std::int16_t kBallSlots = 15;
struct BallTable {
  std::array<Ball, kBallSlots> slots;
  Ball& operator[](int slot) { return slots[slot - 1]; }
  const Ball& operator[](int slot) const { return slots[slot - 1]; }
};

extern BallTable balls;

extern Real stepSize;          // game time that passes per frame
extern Real gravity;           // pixels per game-time unit squared, downwards
extern Real maxVerticalSpeed;  // bound on every ball's speedY
extern std::int16_t playerX;   // the player's left edge; its top row is 160
extern std::uint8_t lives;
extern bool shieldActive;
extern bool harpoonActive;
extern std::int16_t harpoonX;  // the harpoon sprite's left edge
extern std::int16_t harpoonY;  // its top row, the tip; -100 while it does not fly
extern bool bonusActive;
extern std::int16_t bonusX;  // the bonus item's left edge; its top row is 100
extern Real bonusClock;      // Clock when the bonus item appeared
extern std::int16_t frameCount;
extern Real fpsClock;         // Clock when the last frame-rate caption was drawn
extern std::uint8_t lastKey;  // the character this frame took, 0 for none
extern bool allCleared;
// The one loop variable of every loop over the ball slots; the ball pass reads it to know which
// slot was hit. The calibration counts in it too.
extern std::int16_t ballIndex;

extern ImageBuffer<1900> playerImage;
extern ImageBuffer<370> harpoonImage;
extern ImageBuffer<370> lifeImage;
extern ImageBuffer<380> bonusImage;
extern ImageBuffer<2800> shieldImage;

// Puts every variable above back to zero, as the program finds them when it starts.
void ResetGameState();

// Counts ballIndex from `first` to `last` as the original's counting loops do, leaving it at
// `last` afterwards (after RenderFrame, for one, it holds 15).
template <typename Body>
void ForEachSlot(std::int16_t first, std::int16_t last, Body&& body) {
  if (first > last) return;
  for (ballIndex = first;; ++ballIndex) {
    body();
    if (ballIndex == last) return;
  }
}

}  // namespace prog
