// The states a player can rewind through: the newest first, each kept deflated, the oldest
// dropped once the ring holds more than its budget of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace host {

class RewindRing {
 public:
  explicit RewindRing(std::size_t budget) : budget_(budget) {}

  // Keeps `state` as the newest; false, keeping nothing, if it cannot be deflated.
  bool push(std::span<const std::uint8_t> state);
  // Takes the newest state out of the ring; nullopt once it is empty.
  std::optional<std::vector<std::uint8_t>> pop();

  std::size_t size() const { return entries_.size(); }
  // The deflated bytes held.
  std::size_t bytes() const { return bytes_; }
  void clear();

 private:
  struct Entry {
    std::vector<std::uint8_t> deflated;
    std::size_t length = 0;  // the state's own
  };

  std::size_t budget_;
  std::deque<Entry> entries_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace host
