// The PC keyboard as every backend drives it. A backend reports the host's keys by position (USB
// HID keyboard-page usages, the same numbers as SDL_Scancode) going down and up, and, where the
// host knows it, the character a key types on the host's layout; the feed sends what the PC's
// keyboard would: set-1 make and break codes, and the keyboard's own typematic repeat.
//
// The emulated keyboard is a US one, and the game reads "+" and "-" as characters: a key that
// types "+" or "-" on the host's layout sends the keypad's "+" or "-", which type those in every
// shift state; the main block's "=" key sends its own code when it types "=", and the main
// block's "-" and "=" keys, which type "-" and "+"/"=" on a US keyboard, send nothing when they
// type something else on the host's layout (the German "ß" key), so the game never sees a sign
// nobody typed. Such a silent key still ends the repeat of the key held before it, as every key
// press does on the PC. Every other key is sent where it is.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/machine.h"
#include "platform/scan_codes.h"

namespace pc {

class KeyboardFeed {
 public:
  // The keyboard repeats the key pressed last after it has been held for 500 ms, then 10.9
  // times a second, until it is released or another key is pressed: the AT keyboard's setting
  // after power-on (typematic byte 2Bh), which the program never changes.
  static constexpr std::int64_t kRepeatDelay = 500'000'000;
  static constexpr std::int64_t kRepeatPeriod = 10'000'000'000 / 109;

  // Receives each byte as a ScanCode event stamped -1 (the machine's wall-clock time).
  using Sink = std::function<void(const HostEvent&)>;
  explicit KeyboardFeed(Sink sink) : sink_(std::move(sink)) {}

  // A key went down at `now` (nanoseconds of any steady clock). It is sent once the character it
  // types is known: at typed(), or as it is at flush() or at the next down() or up(). A key
  // already held (the host's own repeat) and a key the PC keyboard lacks are ignored.
  void down(int usage, std::int64_t now);
  // The character the key that went down last types on the host's layout.
  void typed(char32_t character);
  void up(int usage);
  // The key still waiting for its character goes out as it is.
  void flush();
  // The host's keyboard went elsewhere (focus lost): every key held is released.
  void releaseAll();
  // The PC keys held, as the machine keeps them (bit extended << 7 | make code).
  HeldKeys heldPcKeys() const;

  // When the next repeat is due, if a key is repeating, and sending it. A host that fell behind
  // gets one repeat, not a burst: the keyboard sends no backlog.
  std::optional<std::int64_t> repeatDue() const;
  void repeat(std::int64_t now);
  // The host's clock went back (the machine was put back to a state): the repeat goes on as if
  // repeat() had last been called at `lastCall`, so that the repeats after it come again.
  void rewindRepeat(std::int64_t lastCall);

 private:
  struct Pending {
    int usage;
    PcKey key;
    std::int64_t time;
  };

  // The key at `usage` goes down as `key`, or, for one that must stay silent, sends nothing.
  void press(int usage, PcKey key, std::int64_t now);
  // The key goes down as `key`: its make code, and it is the one that repeats.
  void sendPress(int usage, PcKey key, std::int64_t now);
  void send(const ScanBytes& bytes);

  Sink sink_;
  std::optional<Pending> pending_;
  // Each key held, by usage, and the PC key it sent: none for a key that sends nothing.
  std::map<int, std::optional<PcKey>> held_;
  std::optional<int> repeating_;  // the usage of the key the keyboard repeats
  std::int64_t repeatStart_ = 0;  // when it went down
  std::int64_t repeatsSent_ = 0;
};

}  // namespace pc
