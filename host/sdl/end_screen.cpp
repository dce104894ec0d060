#include "host/sdl/end_screen.h"

#include <SDL.h>

#include <string>

#include "host/stop_signals.h"

namespace host {

bool HoldsEndScreen(const pc::ProgramEnd& end) {
  return end.kind != pc::ProgramEnd::Kind::Stopped && end.exitCode != 0;
}

void HoldEndScreen(Video& video, const WindowSeam& seam, ShownScreen& screen, int exitCode) {
  if (seam.take(screen, WindowSeam::Clock::now())) video.show(screen.picture);
  video.setTitle("splitshot (ended with exit code " + std::to_string(exitCode) +
                 ": a key or a click closes the window)");
  // Keys and clicks made while the game still ran do not count.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  SDL_Event event;
  // A signal that stops the program ends the wait too: it is looked at every 100 ms.
  while (!*StopSignals::caught()) {
    if (!SDL_WaitEventTimeout(&event, 100)) continue;
    switch (event.type) {
      case SDL_QUIT:
      case SDL_MOUSEBUTTONDOWN:
        return;
      case SDL_KEYDOWN:
        if (!event.key.repeat) return;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        video.windowEvent(event.window);
        break;
      default:
        break;
    }
  }
}

}  // namespace host
