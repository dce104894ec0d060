/*
 * Decides which program ends are held on the window, and holds them: the loop redraws the text
 * screen when the cursor changes and otherwise waits for an event. The blink is worked out from
 * the time since its start instead of being counted, so a late wake-up does not shift the later
 * changes.
 */
#include "host/sdl/end_screen.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "host/stop_signals.h"
#include "platform/monitor.h"
#include "platform/vga.h"

namespace host {

namespace {

// 16 retraces: 16 frames of the mode's 800 x 449 dots at 25.175 MHz.
const std::chrono::nanoseconds kBlinkPhase{
    pc::RetraceTiming::timeOfDots(16 * pc::RetraceTiming::kDotsPerFrame)};

}  // namespace

bool HoldsEndScreen(const pc::ProgramEnd& end) {
  return end.kind != pc::ProgramEnd::Kind::Stopped && end.exitCode != 0;
}

std::int64_t EndScreenBlink::phaseAt(Clock::time_point now) const {
  // A `now` before the start counts as phase 0. The division rounds down: 300 ms at 228.29 ms a
  // phase is phase 1, cursor hidden.
  return std::max<Clock::duration>(now - start_, {}) / kBlinkPhase;
}

bool EndScreenBlink::cursorShownAt(Clock::time_point now) const {
  return phaseAt(now) % 2 == 0;
}

EndScreenBlink::Clock::time_point EndScreenBlink::nextChangeAfter(Clock::time_point now) const {
  return start_ + std::chrono::duration_cast<Clock::duration>(kBlinkPhase * (phaseAt(now) + 1));
}

void HoldEndScreen(Video& video, const WindowSeam& seam, ShownScreen& screen, int exitCode) {
  if (seam.take(screen, WindowSeam::Clock::now())) video.show(screen.picture);
  video.setTitle("splitshot (ended with exit code " + std::to_string(exitCode) +
                 ": a key or a click closes the window)");
  const std::optional<pc::TextScreen> text = seam.endText();
  const EndScreenBlink blink(EndScreenBlink::Clock::now());
  bool shown = true;
  // Keys and clicks made while the game still ran do not count.
  SDL_PumpEvents();
  // Quit and window events lie outside this range of types and stay queued, so a close asked for
  // earlier still counts.
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  // A signal that stops the program ends the wait too: it is looked at at least every 100 ms.
  while (!*StopSignals::caught()) {
    const auto now = EndScreenBlink::Clock::now();
    if (text && blink.cursorShownAt(now) != shown) {
      shown = !shown;
      pc::DrawTextMode(*text, shown, screen.picture);
      video.show(screen.picture);
    }
    // Rounded up so as not to wake just short of the change: 0.4 ms left waits 1 ms, while 228.29
    // ms becomes 229 and is cut to 100.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(blink.nextChangeAfter(now) - now);
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event,
                              static_cast<int>(std::clamp<std::int64_t>(wait.count(), 1, 100)))) {
      continue;
    }
    switch (event.type) {
      case SDL_QUIT:
      case SDL_MOUSEBUTTONDOWN:
        return;
      case SDL_KEYDOWN:
        // A key held down since the game ran goes on repeating, and must not close the screen.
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
