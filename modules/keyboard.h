// Which keys are held down: the program's own keyboard interrupt handler keeps one flag for
// each of fifteen keys from the scan codes it sees.
#pragma once

#include "platform/pc.h"

namespace prog {

// The KeyFlags, one byte each, true while the key is held. Only the handler writes them.
extern bool keyLeft, keyRight, keyUp, keyDown, keyEscape, keyLeftShift, keyRightShift, keyCtrl,
    keyAlt, keySpace, keyEnter, keyW, keyA, keyS, keyD;

// The handler that was behind vector 9 before InstallKeyboard.
extern pc::InterruptHandler savedKeyboardVector;

// The module's start-up: every flag false.
void ClearKeyFlags();
// Puts KeyboardInterrupt behind vector 9, keeping the previous handler to chain to. From here
// on every end of the program, a run-time stop included, puts the previous handler back.
void InstallKeyboard();
// Puts the previous handler back behind vector 9.
void RestoreKeyboard();
// Entered on every key event while installed.
void KeyboardInterrupt();

// Zero state, as at program start (for tests and before each run).
void ResetKeyboardModule();

}  // namespace prog
