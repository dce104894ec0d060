/*
 * Keeps the open SDL controllers by instance id and turns them into one set of held keys and one
 * rewind flag. A button or axis event is only a prompt: update() reads the state of every open
 * controller afresh, so handle() never applies an event's own value. What was last told is kept,
 * and the callbacks run only when the new result differs from it.
 */
#include "host/sdl/controller.h"

#include <array>
#include <utility>

namespace host {

namespace {

constexpr std::array<std::pair<SDL_GameControllerButton, PadButton>, 8> kButtons = {{
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::Left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::Right},
    {SDL_CONTROLLER_BUTTON_A, PadButton::South},
    {SDL_CONTROLLER_BUTTON_B, PadButton::East},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
}};

// The right trigger (0 to 32767) counts as held half-way down.
constexpr Sint16 kTriggerThreshold = 16384;

}  // namespace

Controllers::Controllers(std::function<void(const std::set<int>&)> held,
                         std::function<void(bool)> rewind)
    : held_(std::move(held)),
      started_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0),
      rewind_(std::move(rewind)) {}

// The controllers are closed while the subsystem still runs, and it is quit only if this object's
// own start succeeded, since SDL counts the starts.
Controllers::~Controllers() {
  for (const auto& [id, controller] : open_) SDL_GameControllerClose(controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

PadState Controllers::StateOf(SDL_GameController* controller) {
  PadState pad;
  for (const auto& [sdl, button] : kButtons) {
    pad.set(button, SDL_GameControllerGetButton(controller, sdl) != 0);
  }
  pad.set(
      PadButton::RightTrigger,
      SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kTriggerThreshold);
  pad.leftX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
  return pad;
}

void Controllers::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // SDL reports the controllers already plugged in when the subsystem starts, too.
      if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) {
        // `which` is a device index here but an instance id in the removal event, so the map is
        // keyed by the id that the removal will bring.
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // Opening an open controller again only raises SDL's reference count; this close gives the
        // extra reference back and the map's pointer stays valid.
        if (!open_.emplace(id, c).second) SDL_GameControllerClose(c);  // opened already
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (const auto it = open_.find(event.cdevice.which); it != open_.end()) {
        SDL_GameControllerClose(it->second);
        // With the entry gone, update() lets go of the keys that only this controller held.
        open_.erase(it);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      break;
    default:
      return;
  }
  update();
}

void Controllers::update() {
  std::set<int> usages;
  bool rewind = false;
  for (const auto& [id, controller] : open_) {
    usages.merge(PadUsages(StateOf(controller)));
    rewind = rewind || SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >=
                           kTriggerThreshold;
  }
  if (rewind != rewinding_) {
    rewinding_ = rewind;
    if (rewind_) rewind_(rewind);
  }
  if (usages == usages_) return;
  usages_ = std::move(usages);
  // Must not be empty: unlike `rewind_`, it is called without a check.
  held_(usages_);
}

}  // namespace host
