// The harpoon, the bonus item and the shield, once per frame after the ball pass.
#pragma once

namespace prog {

// The bonus pickup, the end of the harpoon's flight, its rise and the firing, in that order.
void UpdateHarpoon();

// The bonus item's appearance at random and its time-out on the clock.
void UpdateBonus();

}  // namespace prog
