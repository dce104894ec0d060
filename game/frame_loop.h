// The frame loop: the rest of GameMain after start-up, one pass a frame.
#pragma once

namespace prog {

// Runs frames until Esc, a completed level or the last life lost ends the program.
[[noreturn]] void FrameLoop();

// The caption "Bölüm 1 : BITTI" in the middle of the screen, then a wait until a character is
// waiting in the keyboard buffer (which is left there).
void ShowLevelComplete();

}  // namespace prog
