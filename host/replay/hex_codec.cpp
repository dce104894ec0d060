#include "host/replay/hex_codec.h"

#include <array>
#include <bit>

namespace host {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// A digit's value, or kNotHex: parsing ORs every digit's entry together and tests kNotHex once,
// so that a run of digits is read without a branch per digit.
constexpr std::uint8_t kNotHex = 0x10;

constexpr std::array<std::uint8_t, 256> kHexValues = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kNotHex;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return t;
}();

std::uint8_t HexValue(char c) {
  return kHexValues[static_cast<unsigned char>(c)];
}

}  // namespace

void AppendRealHex(std::string& out, const RealBytes& bytes) {
  char text[12];
  for (int i = 0; i < 6; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  out.append(text, sizeof text);
}

void AppendSingleHex(std::string& out, std::uint32_t bits) {
  char text[8];
  for (int i = 0; i < 8; ++i) text[i] = kDigits[bits >> (28 - 4 * i) & 15];
  out.append(text, sizeof text);
}

bool ParseRealHex(std::string_view text, RealBytes& bytes) {
  if (text.size() != 12) return false;
  std::uint8_t seen = 0;
  RealBytes read{};
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    seen |= hi | lo;
    read[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  if (seen & kNotHex) return false;
  bytes = read;
  return true;
}

bool ParseSingleHex(std::string_view text, std::uint32_t& bits) {
  if (text.size() != 8) return false;
  std::uint8_t seen = 0;
  std::uint32_t v = 0;
  for (char c : text) {
    const std::uint8_t d = HexValue(c);
    seen |= d;
    v = v << 4 | (d & 15U);
  }
  if (seen & kNotHex) return false;
  bits = v;
  return true;
}

long double RealValue(const RealBytes& bytes) {
  if (bytes[0] == 0) return 0.0L;
  std::uint64_t fraction = bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = fraction << 8 | bytes[i];
  // Every such number (40 significand bits, binary exponents -128 to 126) is a double: its bits
  // put together as a double's, and widened exactly.
  const std::uint64_t exponent = bytes[0] + std::uint64_t{1023 - 129};
  const auto value =
      static_cast<long double>(std::bit_cast<double>(exponent << 52 | fraction << 13));
  return bytes[5] & 0x80 ? -value : value;
}

}  // namespace host
