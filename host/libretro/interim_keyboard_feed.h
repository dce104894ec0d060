// Stands in for the platform's keyboard feed until it is there; deleted then.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "host/scan_codes.h"
#include "platform/machine.h"

namespace host::interim {

// Turns presses and releases of keys, given by usage, into scan-code events for the sink. held_
// keeps the PC key sent for each usage, so the release and the repeats use that same key.
class KeyboardFeed {
 public:
  explicit KeyboardFeed(std::function<void(const pc::HostEvent&)> sink) : sink_(std::move(sink)) {}

  void down(int usage, std::int64_t now) {
    // A second press of a held key is dropped; repeats come from typematic_ through repeat()
    // alone.
    if (held_.contains(usage)) return;
    const auto key = PcKeyForUsage(usage);
    if (!key) return;
    held_[usage] = *key;
    send(MakeBytes(*key), now);
    typematic_.press(usage, now);
  }
  void typed(char32_t) {}
  void up(int usage, std::int64_t now) {
    const auto it = held_.find(usage);
    if (it == held_.end()) return;
    // The codes are sent before the erase, which invalidates the iterator.
    send(BreakBytes(it->second), now);
    held_.erase(it);
    typematic_.release(usage);
  }
  void flush() {}
  void releaseAll() {
    for (const auto& [usage, key] : held_) send(BreakBytes(key), 0);
    held_.clear();
    typematic_.clear();
  }
  std::optional<std::int64_t> repeatDue() const { return typematic_.due(); }
  void repeat(std::int64_t now) {
    if (const auto usage = typematic_.poll(now)) {
      const auto it = held_.find(*usage);
      if (it != held_.end()) send(MakeBytes(it->second), now);
    }
  }

 private:
  void send(const ScanBytes& bytes, std::int64_t now) {
    for (std::uint8_t b : bytes) {
      // Each byte is an event of its own with the same time; the last field is bit 7 inverted:
      // 0x1E gives true, 0x9E false.
      sink_(pc::HostEvent{now, pc::HostEvent::Kind::ScanCode, b, (b & 0x80) == 0});
    }
  }

  std::function<void(const pc::HostEvent&)> sink_;
  std::map<int, PcKey> held_;
  Typematic typematic_;
};

}  // namespace host::interim
