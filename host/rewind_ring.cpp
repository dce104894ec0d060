#include "host/rewind_ring.h"

#include <zlib.h>

namespace host {

bool RewindRing::push(std::span<const std::uint8_t> state) {
  Entry entry;
  entry.length = state.size();
  uLongf size = compressBound(static_cast<uLong>(state.size()));
  entry.deflated.resize(size);
  // The fastest level: a state is taken every game frame, and the picture, mostly one colour,
  // deflates to a small part of its size at any level.
  if (compress2(entry.deflated.data(), &size, state.data(), static_cast<uLong>(state.size()),
                Z_BEST_SPEED) != Z_OK) {
    return false;
  }
  entry.deflated.resize(size);
  entry.deflated.shrink_to_fit();
  bytes_ += entry.deflated.size();
  entries_.push_back(std::move(entry));
  while (bytes_ > budget_ && !entries_.empty()) {
    bytes_ -= entries_.front().deflated.size();
    entries_.pop_front();
  }
  return !entries_.empty();
}

std::optional<std::vector<std::uint8_t>> RewindRing::pop() {
  while (!entries_.empty()) {
    Entry entry = std::move(entries_.back());
    entries_.pop_back();
    bytes_ -= entry.deflated.size();
    std::vector<std::uint8_t> state(entry.length);
    uLongf size = static_cast<uLongf>(state.size());
    if (uncompress(state.data(), &size, entry.deflated.data(),
                   static_cast<uLong>(entry.deflated.size())) == Z_OK &&
        size == state.size()) {
      return state;
    }
  }
  return std::nullopt;
}

void RewindRing::clear() {
  entries_.clear();
  bytes_ = 0;
}

}  // namespace host
