// SDL's keyboard and mouse events turned into what the emulated PC's keyboard and mouse send.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/keyboard_feed.h"
#include "platform/machine.h"

namespace host {

class Input {
 public:
  // The window's own keys, which the game never sees.
  enum class Action { None, ToggleFullscreen, Screenshot };
  using Sink = std::function<void(const pc::HostEvent&)>;

  explicit Input(const Sink& sink) : sink_(sink), keyboard_(sink) {}

  // One SDL event; `now` is a steady clock's nanoseconds. Call flush() after the last event of
  // each batch.
  Action handle(const SDL_Event& event, std::int64_t now);
  // A key press still waiting for the text it types goes out as it is.
  void flush() { keyboard_.flush(); }
  // The keyboard's typematic repeat: when the next one is due, and sending what is due.
  std::optional<std::int64_t> repeatDue() const { return keyboard_.repeatDue(); }
  void repeat(std::int64_t now) { keyboard_.repeat(now); }

 private:
  Sink sink_;
  pc::KeyboardFeed keyboard_;
};

}  // namespace host
