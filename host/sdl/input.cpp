#include "host/sdl/input.h"

#include <cstring>

namespace host {

namespace {

// A key whose character depends on the layout: what it types has to be seen first.
bool TypesText(const SDL_Keysym& keysym) {
  return keysym.sym >= 32 && keysym.sym != 127 && (keysym.sym & SDLK_SCANCODE_MASK) == 0;
}

}  // namespace

void Input::send(const ScanBytes& bytes) {
  for (std::uint8_t b : bytes) {
    sink_(pc::HostEvent{-1, pc::HostEvent::Kind::ScanCode, b, (b & 0x80) == 0});
  }
}

Input::Action Input::handle(const SDL_Event& event, std::int64_t now) {
  if (event.type != SDL_TEXTINPUT) flush();
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = event.key.keysym;
      if (event.key.repeat) return Action::None;  // the emulated keyboard repeats by itself
      const bool alt = (k.mod & KMOD_ALT) != 0;
      Action action = Action::None;
      if (k.scancode == SDL_SCANCODE_F11 ||
          (alt && (k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER))) {
        action = Action::ToggleFullscreen;
      } else if (k.scancode == SDL_SCANCODE_F12) {
        action = Action::Screenshot;
      }
      if (action != Action::None) {
        kept_.insert(k.scancode);
        return action;
      }
      keyDown(event.key, now);
      return Action::None;
    }
    case SDL_KEYUP:
      keyUp(event.key);
      return Action::None;
    case SDL_TEXTINPUT:
      text(event.text.text);
      return Action::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        sink_(pc::HostEvent{-1, pc::HostEvent::Kind::MouseLeft, 0,
                            event.type == SDL_MOUSEBUTTONDOWN});
      }
      return Action::None;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      return Action::None;
    default:
      return Action::None;
  }
}

void Input::keyDown(const SDL_KeyboardEvent& event, std::int64_t now) {
  const SDL_Scancode scancode = event.keysym.scancode;
  if (held_.contains(scancode) || kept_.contains(scancode)) return;
  const auto key = PcKeyForUsage(scancode);
  if (!key) return;
  if (TypesText(event.keysym)) {
    // Sent once its text is known, which SDL reports right after the key.
    pending_ = Pending{scancode, *key, now};
    return;
  }
  press(scancode, *key, now);
}

void Input::text(const char* text) {
  if (!pending_) return;
  const Pending p = *pending_;
  pending_.reset();
  // "+" and "-" reach the game as typed, whatever key types them on this layout: the keypad's
  // keys type them on the emulated keyboard in every shift state.
  if (std::strcmp(text, "+") == 0) return press(p.scancode, kKeypadPlus, p.time);
  if (std::strcmp(text, "-") == 0) return press(p.scancode, kKeypadMinus, p.time);
  press(p.scancode, p.key, p.time);
}

void Input::flush() {
  if (!pending_) return;
  const Pending p = *pending_;
  pending_.reset();
  press(p.scancode, p.key, p.time);
}

void Input::press(SDL_Scancode scancode, PcKey key, std::int64_t now) {
  // The main block's "-" and "=" keys type "-" and "+" on the emulated US keyboard. Where they
  // did not type those on the host's layout they would give the game a sign nobody typed, and
  // where they did, the keypad's code has been put in their place.
  if (TypesPlusOrMinus(key) && key != kKeypadPlus && key != kKeypadMinus) {
    kept_.insert(scancode);
    return;
  }
  held_[scancode] = key;
  send(MakeBytes(key));
  typematic_.press(scancode, now);
}

void Input::keyUp(const SDL_KeyboardEvent& event) {
  const SDL_Scancode scancode = event.keysym.scancode;
  if (kept_.erase(scancode)) return;
  const auto it = held_.find(scancode);
  if (it == held_.end()) return;
  send(BreakBytes(it->second));
  held_.erase(it);
  typematic_.release(scancode);
}

void Input::releaseAll() {
  pending_.reset();
  for (const auto& [scancode, key] : held_) send(BreakBytes(key));
  held_.clear();
  kept_.clear();
  typematic_.clear();
}

void Input::repeat(std::int64_t now) {
  if (const auto scancode = typematic_.poll(now)) {
    const auto it = held_.find(static_cast<SDL_Scancode>(*scancode));
    if (it != held_.end()) send(MakeBytes(it->second));
  }
}

}  // namespace host
