// The byte coding of a state's parts: fixed-size integers in little-endian order, booleans as one
// byte 0 or 1, byte arrays as they are, strings with a 32-bit length. Every layer writes its part
// through one function template of both directions,
//
//   template <class Io> void Fields(Io& io, Part& part) { io.item(part.a); io.item(part.b); }
//
// called with a StateWriter to encode and a StateReader to decode, so that the two can never
// disagree on the order. A check of a decoded value (io.fail when it is out of range) runs on
// the writer too, where it never fires for a value the program made. A reader never reads past its
// bytes: a shortfall, a boolean that is neither 0 nor 1, or a value a part refuses (fail()) leaves
// it failed with a message, its values zero from then on.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pc {

class StateWriter {
 public:
  StateWriter() = default;
  // Room for `expected` bytes from the start.
  explicit StateWriter(std::size_t expected) { bytes_.reserve(expected); }
  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  void item(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      bytes_.push_back(value ? 1 : 0);
    } else {
      auto v = static_cast<std::make_unsigned_t<Underlying<T>>>(value);
      for (std::size_t i = 0; i < sizeof v; ++i) {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        if constexpr (sizeof v > 1) v = static_cast<decltype(v)>(v >> 8);
      }
    }
  }
  void item(const std::string& text, std::size_t /*longest*/ = 0) {
    item(static_cast<std::uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  template <std::size_t N>
  void item(const std::array<std::uint8_t, N>& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
  }
  template <typename T, std::size_t N>
  requires(!std::is_same_v<T, std::uint8_t>) void item(const std::array<T, N>& values) {
    for (const T& v : values) item(v);
  }
  void raw(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  // A part that cannot be written (code without a name): the first message is kept. The checks
  // a reader makes of the values it decodes pass here, for values the program made.
  void fail(std::string_view message) {
    if (error_.empty()) error_ = message;
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  static constexpr bool kReading = false;

  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::string error_;
  template <typename T>
  using Underlying = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                 std::type_identity<T>>::type;
  std::vector<std::uint8_t> bytes_;
};

class StateReader {
 public:
  explicit StateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  void item(T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      const std::uint8_t b = byte();
      if (b > 1) fail("a flag is neither 0 nor 1");
      value = b == 1;
    } else {
      using U = std::make_unsigned_t<Underlying<T>>;
      U v = 0;
      if (!take(sizeof(U))) {
        value = T{};
        return;
      }
      for (std::size_t i = sizeof(U); i-- > 0;) {
        if constexpr (sizeof(U) > 1) v = static_cast<U>(v << 8);
        v = static_cast<U>(v | bytes_[at_ - sizeof(U) + i]);
      }
      value = static_cast<T>(v);
    }
  }
  void item(std::string& text, std::size_t longest = 255) {
    std::uint32_t size = 0;
    item(size);
    text.clear();
    if (size > longest) {
      fail("a name is too long");
      return;
    }
    if (!take(size)) return;
    text.assign(reinterpret_cast<const char*>(bytes_.data() + at_ - size), size);
  }
  template <std::size_t N>
  void item(std::array<std::uint8_t, N>& raw) {
    if (!take(N)) {
      raw.fill(0);
      return;
    }
    std::copy_n(bytes_.data() + at_ - N, N, raw.begin());
  }
  template <typename T, std::size_t N>
  requires(!std::is_same_v<T, std::uint8_t>) void item(std::array<T, N>& values) {
    for (T& v : values) item(v);
  }
  // The next `size` bytes as they are; empty when fewer are left.
  std::span<const std::uint8_t> raw(std::size_t size) {
    if (!take(size)) return {};
    return bytes_.subspan(at_ - size, size);
  }
  // Refuses what was read: the first message is kept.
  void fail(std::string_view message) {
    if (error_.empty()) error_ = message;
    failed_ = true;
  }
  // Refuses a state that is whole but needs what is not there (a file it names).
  void failOutside(std::string_view message) {
    if (error_.empty()) outside_ = true;
    fail(message);
  }
  // The failure is none of the bytes' own.
  bool outside() const { return outside_; }
  static constexpr bool kReading = true;

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  std::size_t left() const { return failed_ ? 0 : bytes_.size() - at_; }

 private:
  template <typename T>
  using Underlying = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                 std::type_identity<T>>::type;
  std::uint8_t byte() {
    if (!take(1)) return 0;
    return bytes_[at_ - 1];
  }
  bool take(std::size_t size) {
    if (failed_ || bytes_.size() - at_ < size) {
      fail("the state ends inside its data");
      return false;
    }
    at_ += size;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
  bool outside_ = false;
  std::string error_;
};

}  // namespace pc
