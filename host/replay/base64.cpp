/*
 * Turns bytes into Base64 text and back, with one digit string behind both directions: the encoder
 * indexes it and the decoder uses its inverse, built at compile time. Three bytes pass through a
 * 24-bit number to four digits of 6 bits each.
 */
#include "host/replay/base64.h"

#include <array>

namespace host {

namespace {

constexpr std::string_view kDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeValues() {
  std::array<std::int8_t, 256> values{};
  // -1 marks a byte that is no digit. '=' keeps it too, so padding in the wrong place fails the
  // decoder's digit test.
  values.fill(-1);
  for (std::size_t i = 0; i < kDigits.size(); ++i) {
    values[static_cast<std::uint8_t>(kDigits[i])] = static_cast<std::int8_t>(i);
  }
  return values;
}
constexpr std::array<std::int8_t, 256> kValues = MakeValues();

}  // namespace

void AppendBase64(std::string& out, std::span<const std::uint8_t> bytes) {
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[v >> shift & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  // One byte left gives two digits and "==", two give three digits and "="; the unused low bits
  // are zero.
  const std::uint32_t v = bytes[i] << 16 | (left == 2 ? bytes[i + 1] << 8 : 0);
  out += kDigits[v >> 18 & 63];
  out += kDigits[v >> 12 & 63];
  out += left == 2 ? kDigits[v >> 6 & 63] : '=';
  out += '=';
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last group may be padded.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (pad == 1 && text[i + 2] == '=') return std::nullopt;  // "x=" then a digit
    std::uint32_t v = 0;
    for (int j = 0; j < 4 - pad; ++j) {
      const std::int8_t d = kValues[static_cast<std::uint8_t>(text[i + j])];
      if (d < 0) return std::nullopt;
      v |= static_cast<std::uint32_t>(d) << (18 - 6 * j);
    }
    bytes.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
    if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    // Bits past the last byte must be zero: a text has one encoding only.
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) return std::nullopt;
  }
  return bytes;
}

}  // namespace host
