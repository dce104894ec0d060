/*
 * Folds the window's focus and minimise events into two flags and tells the link only when their
 * combined result changes.
 */
#include "host/sdl/away_pause.h"

namespace host {

void AwayPause::handle(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      unfocused_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      unfocused_ = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      minimised_ = false;
      break;
    default:
      return;
  }
  // Minimised, then focus lost and regained: `minimised_` still holds, so the pause stays.
  const bool away = enabled_ && (unfocused_ || minimised_);
  if (away == paused_) return;
  paused_ = away;
  link_.setPaused(away);
}

}  // namespace host
