// Whether OpenGL on a window's display would be drawn by the CPU, told from what the display
// offers, without loading a driver: creating a context only to find a software rasterizer
// behind it costs a tenth of a second and leaves the rasterizer's threads behind.
#pragma once

#include <SDL.h>

#include <optional>

namespace host {

// True when only a software rasterizer can draw on the window's X display (it offers no direct
// rendering, DRI2 or DRI3, nor NVIDIA's GLX), or LIBGL_ALWAYS_SOFTWARE asks for one; false when
// a driver of the graphics processor can; nothing when the display is not an X display.
std::optional<bool> OpenGlIsSoftware(SDL_Window* window);

}  // namespace host
