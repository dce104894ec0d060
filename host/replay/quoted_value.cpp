/*
 * Turns arbitrary bytes into one quoted, printable text by walking the value a character at a
 * time: a well-formed printable sequence is copied whole, and any other byte is escaped alone.
 */
#include "host/replay/quoted_value.h"

#include <cstdint>

namespace host {

namespace {

constexpr std::size_t kLongest = 80;

// The length of the UTF-8 sequence at `at` if it is a well-formed one of a printable character
// (not C1), else 0.
std::size_t PrintableUtf8(std::string_view s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t c = b(at);
  if (c >= 0x20 && c < 0x7F) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b(at + i) & 0x3F);
  }
  // The least code point per length refuses overlong forms: E0 80 AF decodes to 0x2F, below the
  // 0x800 that three bytes need.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  if (cp < 0xA0) return 0;  // C1 controls
  return n;
}

}  // namespace

std::string QuotedValue(std::string_view value) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\"";
  std::size_t characters = 0;
  for (std::size_t i = 0; i < value.size();) {
    // Tested only while input remains, so exactly 80 characters get no ellipsis. An escaped byte
    // counts as one character, though it prints as four.
    if (characters == kLongest) {
      text += "…";
      break;
    }
    const std::size_t n = PrintableUtf8(value, i);
    if (n == 0) {
      const auto c = static_cast<std::uint8_t>(value[i]);
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
      ++i;
    } else {
      // A backslash is doubled so that a literal \x41 in the value cannot be mistaken for an
      // escaped byte.
      if (value[i] == '"' || value[i] == '\\') text += '\\';
      text.append(value.substr(i, n));
      i += n;
    }
    ++characters;
  }
  return text + "\"";
}

}  // namespace host
