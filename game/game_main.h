// The program's main procedure and its ways out.
#pragma once

namespace prog {

// Start-up, then the frame loop. Returns only by ending the program.
[[noreturn]] void GameMain();

// Closes graphics, puts the keyboard handler back and ends the program with exit code 0.
[[noreturn]] void ShutDown();

// The last life is lost: waits for a line on the console (Enter), then ShutDown.
[[noreturn]] void GameOverExit();

// Measures the machine's speed: counts Clock readings for one second and sets stepSize to 150
// divided by the count, at least 0.1.
void CalibrateStepSize();

}  // namespace prog
