// The machine stands still while the window has lost the keyboard focus or is minimised, and
// goes on when both are back; with --no-pause it goes on whatever the window does.
#include "host/sdl/away_pause.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/machine_link.h"
#include "platform/machine.h"

namespace host {
namespace {

TEST(AwayPause, TheMachineStandsStillOnlyWhileThePlayerIsAway) {
  constexpr auto kLost = SDL_WINDOWEVENT_FOCUS_LOST, kGained = SDL_WINDOWEVENT_FOCUS_GAINED,
                 kMinimised = SDL_WINDOWEVENT_MINIMIZED, kRestored = SDL_WINDOWEVENT_RESTORED,
                 kMaximised = SDL_WINDOWEVENT_MAXIMIZED;
  struct Case {
    const char* what;
    bool pauseEnabled;  // false: --no-pause
    std::vector<SDL_WindowEventID> events;
    bool paused;  // after the events
  };
  const Case cases[] = {
      {"focus lost", true, {kLost}, true},
      {"focus lost and back", true, {kLost, kGained}, false},
      {"minimised", true, {kMinimised}, true},
      {"minimised and restored", true, {kMinimised, kRestored}, false},
      {"minimised and maximised", true, {kMinimised, kMaximised}, false},
      {"restored without the focus", true, {kLost, kMinimised, kRestored}, true},
      {"focus back while minimised", true, {kMinimised, kLost, kGained}, true},
      {"both back", true, {kMinimised, kLost, kRestored, kGained}, false},
      {"--no-pause, focus lost", false, {kLost}, false},
      {"--no-pause, minimised", false, {kMinimised}, false},
      {"--no-pause, both", false, {kMinimised, kLost}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Machine machine{pc::MachineConfig{}};
    MachineLink link;
    link.attach(machine);
    AwayPause away(link, c.pauseEnabled);
    for (const SDL_WindowEventID id : c.events) {
      SDL_WindowEvent event{};
      event.type = SDL_WINDOWEVENT;
      event.event = static_cast<Uint8>(id);
      away.handle(event);
    }
    EXPECT_EQ(machine.paused(), c.paused);
    EXPECT_EQ(away.paused(), c.paused) << "what the title shows";
    link.detach();
  }
}

}  // namespace
}  // namespace host
