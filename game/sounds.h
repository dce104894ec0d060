// The game's sound effects on the PC speaker. Each plays to its end before it returns, holding
// up the frame, and leaves the speaker off.
#pragma once

namespace prog {

void FireSound();         // the harpoon is fired; a ball reaches the floor
void ShieldBreakSound();  // a ball touches the shielded player
void SplitSound();        // a ball splits
void LifeLostSound();     // a ball touches the player
void BounceSound();       // a ball bounces off a bar

}  // namespace prog
