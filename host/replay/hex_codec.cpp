#include "host/replay/hex_codec.h"

#include <cmath>

namespace host {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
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
  for (int i = 0; i < 6; ++i) {
    const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

bool ParseSingleHex(std::string_view text, std::uint32_t& bits) {
  if (text.size() != 8) return false;
  std::uint32_t v = 0;
  for (char c : text) {
    const int d = HexValue(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  bits = v;
  return true;
}

long double RealValue(const RealBytes& bytes) {
  if (bytes[0] == 0) return 0.0L;
  std::uint64_t fraction = bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = fraction << 8 | bytes[i];
  const long double mantissa = 1.0L + std::ldexp(static_cast<long double>(fraction), -39);
  const long double value = std::ldexp(mantissa, bytes[0] - 129);
  return bytes[5] & 0x80 ? -value : value;
}

}  // namespace host
