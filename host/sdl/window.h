// The game in a window: the emulated machine on a thread of its own, the picture, sound,
// keyboard and mouse through SDL on the main thread.
#pragma once

#include "host/options.h"

namespace host {

// Runs the program in a window until it ends or the window is closed; returns the exit code
// (1 when no window can be opened).
int RunWindowed(const Options& options);

}  // namespace host
