// A short text held in place, as the original's fixed-size strings are: no allocation.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace prog {

struct ShortText {
  static constexpr std::size_t kCapacity = 31;
  std::array<char, kCapacity> chars{};
  std::uint8_t length = 0;

  ShortText() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): reads like a string literal
  ShortText(std::string_view text) { Append(text); }
  // Characters past the capacity are cut off.
  ShortText& Append(std::string_view text) {
    const std::size_t n = std::min(text.size(), kCapacity - length);
    std::copy_n(text.data(), n, chars.data() + length);
    length = static_cast<std::uint8_t>(length + n);
    return *this;
  }
  std::string_view view() const { return {chars.data(), length}; }
  // NOLINTNEXTLINE(google-explicit-constructor): passes wherever a string is read
  operator std::string_view() const { return view(); }
};

}  // namespace prog
