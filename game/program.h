// The whole program as the host runs it.
#pragma once

#include <memory>

#include "game/states.h"
#include "modules/run_observer.h"
#include "platform/machine.h"

namespace prog {

// The modules' start-ups in their order, then GameMain. Never returns normally: every end of
// the program throws pc::Termination from pc::Halt, pc::RunError or a stop.
[[noreturn]] void ProgramMain();

// Zero in every variable of the game and its modules, as the program finds them when it starts.
void ResetProgramState();

// Runs the program from its start to its end on the current machine, `observer` watching (null:
// nobody), and says how it ended. With `states`, the run keeps its checkpoints, so that states
// can be taken and restored (game/states.h), and starts from `start` where one is given.
pc::ProgramEnd RunProgram(RunObserver* observer, RunStates* states = nullptr,
                          std::shared_ptr<const State> start = nullptr);

}  // namespace prog
