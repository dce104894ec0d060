// The end of a program that stopped with an error of its own ("BGI Error: ...", "Runtime error
// ..."): the window stays on the text screen with that line until the player has read it.
#pragma once

#include "host/sdl/video.h"
#include "host/sdl/window_seam.h"
#include "platform/machine.h"

namespace host {

// Whether the program's end is one the window holds: an exit code other than 0 that the
// program itself ended with.
bool HoldsEndScreen(const pc::ProgramEnd& end);

// Shows the seam's last screen until a key, a click or the close button (or Ctrl+C).
void HoldEndScreen(Video& video, const WindowSeam& seam, ShownScreen& screen, int exitCode);

}  // namespace host
