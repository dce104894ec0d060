// A ball's hit steps: the player, the shield and the lives; the harpoon and the split.
#pragma once

#include <cstdint>

namespace prog {

// The player contact, then the harpoon contact, on the ball's values at the start of its turn.
void CheckBallHits(std::int16_t slot);

// Slot `parent` leaves play and its two children, of the next smaller size, start from where
// it is: `first` on in its direction, `second` back the other way and 10 slower upwards.
void SplitBall(std::uint8_t parent, std::uint8_t first, std::uint8_t second);

// One life less: its icon, the highest-numbered, is erased.
void LoseLife();

}  // namespace prog
