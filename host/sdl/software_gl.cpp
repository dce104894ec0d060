/*
 * Settles the answer from one environment variable and the X server's extension list, and gives
 * none off X11.
 */
#include "host/sdl/software_gl.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

namespace host {

std::optional<bool> OpenGlIsSoftware(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo fails unless the caller's SDL version is filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  // Any value but "0", even an empty one, counts as set.
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
      soft && std::strcmp(soft, "0") != 0) {
    return true;
  }
  for (const char* direct : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(info.info.x11.display, direct, &opcode, &event, &error)) return false;
  }
  return true;
#else
  static_cast<void>(window);
  return std::nullopt;
#endif
}

}  // namespace host
