// For tests: a game controller that exists only in SDL, with the buttons and axes of SDL's
// layout, attached while the object lives (SDL's joystick subsystem must be running).
#pragma once

#include <SDL.h>

class VirtualController {
 public:
  explicit VirtualController(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    // The triggers at rest (their axes start in the middle).
    axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }
  ~VirtualController() { unplug(); }
  VirtualController(const VirtualController&) = delete;
  VirtualController& operator=(const VirtualController&) = delete;

  // False when SDL could not attach it (SDL_GetError says why).
  bool ok() const { return joystick_ != nullptr; }
  // An SDL_CONTROLLER_BUTTON_* pressed or released.
  void button(int button, bool down) {
    if (joystick_)
      SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
  }
  // An SDL_CONTROLLER_AXIS_* set.
  void axis(int axis, Sint16 value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
  }
  void unplug() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};
