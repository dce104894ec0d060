#include "host/sdl/input.h"

namespace host {

namespace {

// A key whose character depends on the layout: what it types comes in the next SDL_TEXTINPUT.
bool TypesText(const SDL_Keysym& keysym) {
  return keysym.sym >= 32 && keysym.sym != 127 && (keysym.sym & SDLK_SCANCODE_MASK) == 0;
}

// The first character of SDL's UTF-8 text; U+FFFD where it is not UTF-8.
char32_t FirstCharacter(const char* text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return lead;
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead > 0xF4) return U'\uFFFD';
  char32_t c = lead & (0x3F >> more);
  for (int i = 1; i <= more; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return U'\uFFFD';  // also stops at the terminating NUL
    c = c << 6 | (next & 0x3F);
  }
  return c;
}

}  // namespace

Input::Action Input::handle(const SDL_Event& event, std::int64_t now) {
  if (event.type != SDL_TEXTINPUT) flush();
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = event.key.keysym;
      if (event.key.repeat) return Action::None;  // the emulated keyboard repeats by itself
      const bool alt = (k.mod & KMOD_ALT) != 0;
      if (k.scancode == SDL_SCANCODE_F11 ||
          (alt && (k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER))) {
        return Action::ToggleFullscreen;
      }
      if (k.scancode == SDL_SCANCODE_F12) return Action::Screenshot;
      if (k.scancode == SDL_SCANCODE_F5) return Action::SaveState;
      if (k.scancode == SDL_SCANCODE_F7) return Action::LoadState;
      if (k.scancode == SDL_SCANCODE_BACKSPACE) return Action::Rewind;
      keys_.down(SharedKeys<pc::KeyboardFeed>::kKeyboard, k.scancode, now);
      if (!TypesText(k)) flush();
      return Action::None;
    }
    case SDL_KEYUP:
      if (event.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) return Action::RewindEnd;
      keys_.up(SharedKeys<pc::KeyboardFeed>::kKeyboard, event.key.keysym.scancode);
      return Action::None;
    case SDL_TEXTINPUT:
      keyboard_.typed(FirstCharacter(event.text.text));
      return Action::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        sink_(pc::HostEvent{-1, pc::HostEvent::Kind::MouseLeft, 0,
                            event.type == SDL_MOUSEBUTTONDOWN});
      }
      return Action::None;
    case SDL_WINDOWEVENT:
      // The releases of keys held meanwhile would never come.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        keyboard_.releaseAll();
        keys_.clear();
      }
      return Action::None;
    default:
      return Action::None;
  }
}

}  // namespace host
