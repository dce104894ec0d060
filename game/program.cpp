#include "game/program.h"

#include "game/game_main.h"
#include "game/state.h"
#include "modules/keyboard.h"
#include "modules/mouse.h"

namespace prog {

void ProgramMain() {
  // The modules start in this order: clock and number text, graphics start-up and pictures,
  // keyboard state, range test, beep, mouse. Only the keyboard's start-up does any work.
  ClearKeyFlags();
  GameMain();
}

void ResetProgramState() {
  ResetGameState();
  ResetKeyboardModule();
  mouseRegisters = {};
}

}  // namespace prog
