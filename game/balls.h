// The ball pass: each ball in play gets its turn, its hit steps and then its motion.
#pragma once

#include <cstdint>

namespace prog {

// Slots 1 to 15 in order, on ballIndex; clears allCleared for every slot in play.
void UpdateBalls();

// One frame of a ball's flight: the parabola from its launch in game time, the sideways step,
// then the bounces off the walls, the bars, the ceiling line and the floor line.
void MoveBall(std::int16_t slot);

}  // namespace prog
