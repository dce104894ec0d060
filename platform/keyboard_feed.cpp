#include "platform/keyboard_feed.h"

namespace pc {

namespace {

constexpr PcKey kKeypadPlus{0x4E, false};
constexpr PcKey kKeypadMinus{0x4A, false};
// The main block's keys that type "-" and "=" (and "+" with Shift) on a US keyboard.
constexpr PcKey kMinusKey{0x0C, false};
constexpr PcKey kEqualsKey{0x0D, false};

}  // namespace

void KeyboardFeed::send(const ScanBytes& bytes) {
  for (std::uint8_t b : bytes) sink_(HostEvent{-1, HostEvent::Kind::ScanCode, b, (b & 0x80) == 0});
}

void KeyboardFeed::down(int usage, std::int64_t now) {
  flush();
  if (held_.contains(usage)) return;
  if (const auto key = PcKeyForUsage(usage)) pending_ = Pending{usage, *key, now};
}

void KeyboardFeed::typed(char32_t character) {
  if (!pending_) return;
  const Pending p = *pending_;
  pending_.reset();
  if (character == U'+') return press(p.usage, kKeypadPlus, p.time);
  if (character == U'-') return press(p.usage, kKeypadMinus, p.time);
  // Typing "=" the key is unshifted, and the US keyboard's key types "=" too.
  if (character == U'=' && p.key == kEqualsKey) return sendPress(p.usage, kEqualsKey, p.time);
  press(p.usage, p.key, p.time);
}

void KeyboardFeed::flush() {
  if (!pending_) return;
  const Pending p = *pending_;
  pending_.reset();
  press(p.usage, p.key, p.time);
}

void KeyboardFeed::press(int usage, PcKey key, std::int64_t now) {
  // Here the main block's "-" and "=" keys typed neither "+" nor "-" (or they would have become
  // the keypad's) nor, for "=", "=": on the US keyboard they would give the game a sign nobody
  // typed. The key goes down all the same, and the key repeating before it stops.
  if (key == kMinusKey || key == kEqualsKey) {
    held_[usage] = std::nullopt;
    repeating_.reset();
    return;
  }
  sendPress(usage, key, now);
}

void KeyboardFeed::sendPress(int usage, PcKey key, std::int64_t now) {
  held_[usage] = key;
  send(MakeBytes(key));
  repeating_ = usage;
  repeatStart_ = now;
  repeatsSent_ = 0;
}

void KeyboardFeed::up(int usage) {
  flush();
  const auto it = held_.find(usage);
  if (it == held_.end()) return;
  if (it->second) send(BreakBytes(*it->second));
  held_.erase(it);
  if (repeating_ == usage) repeating_.reset();
}

void KeyboardFeed::releaseAll() {
  pending_.reset();
  for (const auto& [usage, key] : held_) {
    if (key) send(BreakBytes(*key));
  }
  held_.clear();
  repeating_.reset();
}

std::optional<std::int64_t> KeyboardFeed::repeatDue() const {
  if (!repeating_) return std::nullopt;
  return repeatStart_ + kRepeatDelay + repeatsSent_ * kRepeatPeriod;
}

void KeyboardFeed::repeat(std::int64_t now) {
  const auto due = repeatDue();
  if (!due || now < *due) return;
  // The next repeat is the first on the schedule after `now`.
  repeatsSent_ = (now - repeatStart_ - kRepeatDelay) / kRepeatPeriod + 1;
  send(MakeBytes(*held_.at(*repeating_)));
}

void KeyboardFeed::rewindRepeat(std::int64_t lastCall) {
  if (!repeating_ || repeatStart_ > lastCall) return;  // held since: the key is the host's
  const std::int64_t since = lastCall - repeatStart_ - kRepeatDelay;
  repeatsSent_ = since < 0 ? 0 : since / kRepeatPeriod + 1;
}

HeldKeys KeyboardFeed::heldPcKeys() const {
  HeldKeys keys{};
  for (const auto& [usage, key] : held_) {
    if (!key) continue;
    const int bit = (key->extended ? 0x80 : 0) | (key->code & 0x7F);
    keys[static_cast<std::size_t>(bit) / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  return keys;
}

}  // namespace pc
