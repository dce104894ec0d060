#include "game/program.h"

#include "game/game_main.h"
#include "game/state.h"
#include "modules/keyboard.h"
#include "modules/mouse.h"

namespace prog {

namespace {

// Puts the observer in place for the run and takes it away on every way out.
struct ObserverScope {
  explicit ObserverScope(RunObserver* observer) { runObserver = observer; }
  ~ObserverScope() { runObserver = nullptr; }
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;
};

}  // namespace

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

pc::ProgramEnd RunProgram(RunObserver* observer) {
  ResetProgramState();
  ObserverScope watching(observer);
  try {
    ProgramMain();
  } catch (const pc::Termination& termination) {
    return termination.end;
  }
}

}  // namespace prog
