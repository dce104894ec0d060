// The states a player can rewind through: the newest first, the oldest dropped once the ring
// holds more than its budget of bytes. The newest is kept as it is; each older one as its
// difference from the state after it (their bytes exclusive-or'ed, the runs of zeros left out),
// deflated: from one game frame to the next little of a state changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace host {

class RewindRing {
 public:
  explicit RewindRing(std::size_t budget);
  ~RewindRing();
  RewindRing(const RewindRing&) = delete;
  RewindRing& operator=(const RewindRing&) = delete;

  // Keeps `state` as the newest; false, keeping nothing new, if the one before it cannot be
  // deflated.
  bool push(std::span<const std::uint8_t> state);
  // Takes the newest state out of the ring; nullopt once it is empty.
  std::optional<std::vector<std::uint8_t>> pop();

  std::size_t size() const { return entries_.size() + (newest_ ? 1 : 0); }
  // The bytes held: the newest state's and the deflated differences'.
  std::size_t bytes() const { return bytes_; }
  void clear();

 private:
  struct Entry {
    std::vector<std::uint8_t> deflated;  // the difference from the state after it
    std::size_t packed = 0;              // the difference's length before deflating
    std::size_t length = 0;              // the state's own
  };

  struct Deflater;  // one raw deflate stream for every difference: nothing set up per state

  std::size_t budget_;
  std::unique_ptr<Deflater> deflater_;
  std::optional<std::vector<std::uint8_t>> newest_;
  std::deque<Entry> entries_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace host
