// The whole program as the host runs it.
#pragma once

namespace prog {

// The modules' start-ups in their order, then GameMain. Never returns normally: every end of
// the program throws pc::Termination from pc::Halt, pc::RunError or a stop.
[[noreturn]] void ProgramMain();

// Zero in every variable of the game and its modules, as the program finds them when it starts.
void ResetProgramState();

}  // namespace prog
