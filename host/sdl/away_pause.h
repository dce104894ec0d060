// The game stands still while the player is away from the window: while it has lost the
// keyboard focus or is minimised, the machine is paused (and the window's title says so).
#pragma once

#include <SDL.h>

#include "host/sdl/machine_link.h"

namespace host {

class AwayPause {
 public:
  // `enabled` false (--no-pause): the game runs on whatever the window does.
  AwayPause(MachineLink& link, bool enabled) : link_(link), enabled_(enabled) {}

  void handle(const SDL_WindowEvent& event);
  bool paused() const { return paused_; }

 private:
  MachineLink& link_;
  bool enabled_;
  // The window counts as having the focus until it is told otherwise: without a window manager
  // it may never be told that it has it.
  bool unfocused_ = false;
  bool minimised_ = false;
  bool paused_ = false;
};

}  // namespace host
