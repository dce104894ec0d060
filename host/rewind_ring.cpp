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

// Word `i` (8 bytes) of `s`, zeros past its end.
std::uint64_t Word(std::span<const std::uint8_t> s, std::size_t i) {
  std::uint64_t w = 0;
  const std::size_t at = i * 8;
  if (at + 8 <= s.size()) {
    std::memcpy(&w, s.data() + at, 8);
  } else if (at < s.size()) {
    std::memcpy(&w, s.data() + at, s.size() - at);
  }
  return w;
}

void PutCount(std::vector<std::uint8_t>& out, std::size_t n) {
  for (; n >= 0x80; n >>= 7) out.push_back(static_cast<std::uint8_t>(n | 0x80));
  out.push_back(static_cast<std::uint8_t>(n));
}

bool GetCount(std::span<const std::uint8_t> in, std::size_t& at, std::size_t& n) {
  n = 0;
  for (int shift = 0; at < in.size() && shift < 35; shift += 7) {
    const std::uint8_t b = in[at++];
    n |= static_cast<std::size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

std::size_t WordsOf(std::size_t bytes) {
  return (bytes + 7) / 8;
}

// The bytes of `a` exclusive-or'ed with those of `b` (the shorter one counted as zeros past its
// end), 8 bytes a word, as runs: a count of words of zeros, a count of words that follow as they
// are, those words, and again. From one game frame to the next a state's difference is mostly
// zeros: passed over here a word at a time, deflate has little left to do.
std::vector<std::uint8_t> PackedDifference(std::span<const std::uint8_t> a,
                                           std::span<const std::uint8_t> b) {
  const std::size_t words = WordsOf(std::max(a.size(), b.size()));
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < words;) {
    std::size_t zeros = i;
    while (zeros < words && Word(a, zeros) == Word(b, zeros)) ++zeros;
    std::size_t end = zeros;
    while (end < words && Word(a, end) != Word(b, end)) ++end;
    PutCount(out, zeros - i);
    PutCount(out, end - zeros);
    for (std::size_t k = zeros; k < end; ++k) {
      const std::uint64_t w = Word(a, k) ^ Word(b, k);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&w);
      out.insert(out.end(), bytes, bytes + 8);
    }
    i = end;
  }
  return out;
}

// The difference `packed` holds exclusive-or'ed into `out`, whole words of it; false if it does
// not fit them.
bool ApplyDifference(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& out) {
  const std::size_t words = out.size() / 8;
  std::size_t at = 0, word = 0;
  while (at < packed.size()) {
    std::size_t zeros = 0, changed = 0;
    if (!GetCount(packed, at, zeros) || !GetCount(packed, at, changed)) return false;
    if (zeros > words - word || changed > words - word - zeros ||
        changed * 8 > packed.size() - at) {
      return false;
    }
    word += zeros;
    for (std::size_t k = 0; k < changed; ++k, ++word, at += 8) {
      std::uint64_t x, d;
      std::memcpy(&x, out.data() + word * 8, 8);
      std::memcpy(&d, packed.data() + at, 8);
      x ^= d;
      std::memcpy(out.data() + word * 8, &x, 8);
    }
  }
  return true;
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
    const std::vector<std::uint8_t> difference = PackedDifference(*newest_, state);
    Entry entry;
    entry.packed = difference.size();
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
  std::vector<std::uint8_t> difference(entry.packed);
  std::vector<std::uint8_t> older(state.begin(), state.end());
  older.resize(8 * WordsOf(std::max(entry.length, state.size())), 0);
  if (!Inflate(entry.deflated, difference) || !ApplyDifference(difference, older)) {
    // The states before it come from this one: none can be given back.
    clear();
    return state;
  }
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
