// Whether a window manager runs on a window's display: without one, nobody acts on a window's
// request to fill the screen, and the program has to place the window itself.
#pragma once

#include <SDL.h>

#include <optional>

namespace host {

// True when an EWMH window manager has announced itself on the window's X display (the root
// window's _NET_SUPPORTING_WM_CHECK), false when none has; nothing when the display is not an X
// display.
std::optional<bool> HasWindowManager(SDL_Window* window);

}  // namespace host
