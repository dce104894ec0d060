#include "host/rewind_ring.h"

// zlib's streams then take what they read as const.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// Raw deflate, without zlib's header and checksum: the ring's own bytes, never a file.
constexpr int kRawWindowBits = -15;

// The bytes of `a` exclusive-or'ed with those of `b`, over the longer of the two (the shorter
// one counted as zeros after its end).
std::vector<std::uint8_t> Difference(std::span<const std::uint8_t> a,
                                     std::span<const std::uint8_t> b) {
  std::vector<std::uint8_t> d(std::max(a.size(), b.size()), 0);
  std::copy(a.begin(), a.end(), d.begin());
  // Eight bytes at a time: a state is over a hundred kilobytes, and one is taken every frame.
  std::size_t i = 0;
  for (; i + 8 <= b.size(); i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, d.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    x ^= y;
    std::memcpy(d.data() + i, &x, 8);
  }
  for (; i < b.size(); ++i) d[i] ^= b[i];
  return d;
}

}  // namespace

struct RewindRing::Deflater {
  z_stream stream{};
  bool ready = false;
  Deflater() {
    // The fastest level: a state is taken every game frame. (Runs only, Z_RLE, keeps a
    // difference a little faster but gives it back three times slower: inflating runs of a
    // byte's distance goes a byte at a time.)
    ready = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kRawWindowBits, 8,
                         Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ready) deflateEnd(&stream);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // `in` deflated whole into `out`; false if it could not be.
  bool deflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    if (!ready || deflateReset(&stream) != Z_OK) return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(in.size())));
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (::deflate(&stream, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(out.size() - stream.avail_out);
    return true;
  }
};

namespace {

// `in`, deflated raw, inflated into exactly `out.size()` bytes.
bool Inflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  z_stream stream{};
  if (inflateInit2(&stream, kRawWindowBits) != Z_OK) return false;
  stream.next_in = in.data();
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_out == 0;
  inflateEnd(&stream);
  return whole;
}

}  // namespace

RewindRing::RewindRing(std::size_t budget)
    : budget_(budget), deflater_(std::make_unique<Deflater>()) {}

RewindRing::~RewindRing() = default;

bool RewindRing::push(std::span<const std::uint8_t> state) {
  if (newest_) {
    const std::vector<std::uint8_t> difference = Difference(*newest_, state);
    Entry entry;
    entry.span = difference.size();
    entry.length = newest_->size();
    if (!deflater_->deflate(difference, entry.deflated)) return false;
    entry.deflated.shrink_to_fit();
    bytes_ += entry.deflated.size();
    bytes_ -= newest_->size();
    entries_.push_back(std::move(entry));
  }
  newest_.emplace(state.begin(), state.end());
  bytes_ += newest_->size();
  while (bytes_ > budget_ && !entries_.empty()) {
    bytes_ -= entries_.front().deflated.size();
    entries_.pop_front();
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> RewindRing::pop() {
  if (!newest_) return std::nullopt;
  std::vector<std::uint8_t> state = std::move(*newest_);
  newest_.reset();
  bytes_ -= state.size();
  if (entries_.empty()) return state;
  Entry entry = std::move(entries_.back());
  entries_.pop_back();
  bytes_ -= entry.deflated.size();
  std::vector<std::uint8_t> before(entry.span);
  if (!Inflate(entry.deflated, before) || entry.length > before.size() ||
      state.size() > before.size()) {
    // The states before it come from this one: none can be given back.
    clear();
    return state;
  }
  std::vector<std::uint8_t> older = Difference(before, state);
  older.resize(entry.length);
  bytes_ += older.size();
  newest_ = std::move(older);
  return state;
}

void RewindRing::clear() {
  newest_.reset();
  entries_.clear();
  bytes_ = 0;
}

}  // namespace host
