// SDL's keyboard and mouse events turned into what the emulated PC's keyboard and mouse send.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "host/scan_codes.h"
#include "platform/machine.h"

namespace host {

class Input {
 public:
  // The window's own keys, which the game never sees.
  enum class Action { None, ToggleFullscreen, Screenshot };
  using Sink = std::function<void(const pc::HostEvent&)>;

  explicit Input(Sink sink) : sink_(std::move(sink)) {}

  // One SDL event; `now` is a steady clock's nanoseconds. Call flush() after the last event of
  // each batch.
  Action handle(const SDL_Event& event, std::int64_t now);
  // A key press still waiting for the text it types goes out as it is.
  void flush();
  // The window lost the keyboard: every key held is released.
  void releaseAll();
  // The keyboard's typematic repeat: when the next one is due, and sending what is due.
  std::optional<std::int64_t> repeatDue() const { return typematic_.due(); }
  void repeat(std::int64_t now);

 private:
  struct Pending {
    SDL_Scancode scancode;
    PcKey key;
    std::int64_t time;
  };

  void keyDown(const SDL_KeyboardEvent& event, std::int64_t now);
  void keyUp(const SDL_KeyboardEvent& event);
  void text(const char* text);
  void press(SDL_Scancode scancode, PcKey key, std::int64_t now);
  void send(const ScanBytes& bytes);

  Sink sink_;
  std::optional<Pending> pending_;
  std::map<SDL_Scancode, PcKey> held_;  // what each held key sent
  std::set<SDL_Scancode> kept_;         // held keys the game does not see
  Typematic typematic_;
};

}  // namespace host
