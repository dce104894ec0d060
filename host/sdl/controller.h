// Game controllers through SDL's game controller API, plugged in and out while the game runs:
// the buttons by position as the keys of host/game_pad.h (the same as the libretro core's
// RetroPad), all controllers together as one pad.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <set>

#include "host/game_pad.h"

namespace host {

class Controllers {
 public:
  // `held` is told the keys the controllers hold whenever that changes, `rewind` whether a left
  // trigger is held (the window's rewind, no key of the game).
  explicit Controllers(std::function<void(const std::set<int>& usages)> held,
                       std::function<void(bool)> rewind = {});
  ~Controllers();
  Controllers(const Controllers&) = delete;
  Controllers& operator=(const Controllers&) = delete;

  // Whether SDL's game controller subsystem could start.
  bool available() const { return started_; }
  // Takes the controller events (and ignores the rest).
  void handle(const SDL_Event& event);
  // The pad state of an SDL controller's buttons and axes.
  static PadState StateOf(SDL_GameController* controller);

 private:
  void update();

  std::function<void(const std::set<int>&)> held_;
  bool started_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> open_;
  std::set<int> usages_;
  std::function<void(bool)> rewind_;
  bool rewinding_ = false;
};

}  // namespace host
