#include "game/harpoon.h"

#include "game/render.h"
#include "game/sounds.h"
#include "game/state.h"
#include "modules/beep.h"
#include "modules/clock.h"
#include "modules/keyboard.h"
#include "modules/mouse.h"
#include "modules/range.h"
#include "modules/run_observer.h"
#include "platform/pc.h"

namespace prog {

void UpdateHarpoon() {
  // The pickup band lies around the bonus item in row 100; it is tested at the harpoon's
  // position before this frame's rise, and a parked harpoon (row -100) never meets it. The
  // harpoon flies on.
  if (bonusActive && Between(harpoonX, bonusX - 5, bonusX + 15) && Between(harpoonY, 100, 130)) {
    EraseSprite(bonusX, 100, bonusImage);
    shieldActive = true;
    bonusActive = false;
  }

  // The end of the flight: at the top, or parked by a hit in this frame's ball pass.
  if (harpoonY <= 25) {
    harpoonActive = false;
    harpoonY = -100;
  }

  if (harpoonActive) harpoonY = Low16(std::int64_t{harpoonY} - Round(stepSize * 50));

  // The mouse is asked only while Space is not held.
  if ((Observed(Input::Space, keySpace) || MouseLeftButton()) && !harpoonActive) {
    harpoonActive = true;
    harpoonY = 160;
    harpoonX = Low16(playerX + 20);
    FireSound();
  }
}

void UpdateBonus() {
  // One draw every frame, whatever the state.
  if (pc::Random() < 0.01L && !bonusActive && !shieldActive) {
    bonusX = Low16(Round(pc::Random() * 300 + 20));  // 20 to 320
    DrawSprite(bonusX, 100, bonusImage);
    bonusClock = Clock();
    Beep();
    bonusActive = true;
  }

  // The clock is read every frame. The allowance follows stepSize while the item is shown; after
  // midnight the difference is negative and the item stays until the time of day has passed
  // bonusClock again.
  if (Clock() - bonusClock > Divide(2.0L, stepSize) && bonusActive) {
    EraseSprite(bonusX, 100, bonusImage);
    bonusActive = false;
    Beep();
  }
}

}  // namespace prog
