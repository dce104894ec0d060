// SDL's keyboard and mouse events turned into what the emulated PC's keyboard and mouse send.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "host/shared_keys.h"
#include "platform/keyboard_feed.h"
#include "platform/machine.h"

namespace host {

class Input {
 public:
  // The window's own keys, which the game never sees.
  enum class Action { None, ToggleFullscreen, Screenshot, SaveState, LoadState, Rewind, RewindEnd };
  using Sink = std::function<void(const pc::HostEvent&)>;

  explicit Input(const Sink& sink) : sink_(sink), keyboard_(sink), keys_(keyboard_) {}

  // One SDL event; `now` is a steady clock's nanoseconds. Call flush() after the last event of
  // each batch.
  Action handle(const SDL_Event& event, std::int64_t now);
  // A key press still waiting for the text it types goes out as it is.
  void flush() { keyboard_.flush(); }
  // The keyboard's typematic repeat: when the next one is due, and sending what is due.
  std::optional<std::int64_t> repeatDue() const { return keyboard_.repeatDue(); }
  void repeat(std::int64_t now) { keyboard_.repeat(now); }
  // The game controllers now hold exactly these keys (USB HID usages).
  void padHeld(const std::set<int>& usages, std::int64_t now) { keys_.hold(kPad, usages, now); }
  // The PC keys the host's keys and controllers hold now.
  pc::HeldKeys heldPcKeys() const { return keyboard_.heldPcKeys(); }

 private:
  static constexpr SharedKeys<pc::KeyboardFeed>::Source kPad = 2;

  Sink sink_;
  pc::KeyboardFeed keyboard_;
  SharedKeys<pc::KeyboardFeed> keys_;  // the keyboard's and the controllers' keys, as one
};

}  // namespace host
