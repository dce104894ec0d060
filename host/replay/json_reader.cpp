/*
 * Reads JSON from a text piece by piece, with the caller asking for each value in turn, and builds
 * no tree. All methods share the cursor pos_, the stack first_ with one entry for each open object
 * or array, and error_, which holds the first failure. Once an error is set, the reading calls
 * return false, so a caller may loop on nextKey or nextElement and check failed afterwards. After
 * each key or element the caller must read or skip its value before asking for the next.
 */
#include "host/replay/json_reader.h"

#include <charconv>

namespace host::json {

namespace {

// Deep enough for any replay line; a deeper unknown value is refused rather than recursed into.
constexpr int kMaxDepth = 64;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one code point as one to four bytes: 0xE9 becomes C3 A9. Surrogate halves must be dealt
// with before the call, as readString does.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool Reader::fail(std::string_view message) {
  // Later failures are mostly consequences of the first, so they do not replace it. The column
  // counts bytes from 1 at the current cursor, which is why some callers move pos_ back before
  // failing. The result is false so that callers can return it directly.
  if (error_.empty()) {
    error_ = std::string(message) + " at column " + std::to_string(pos_ + 1);
  }
  return false;
}

void Reader::skipSpace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    ++pos_;
  }
}

bool Reader::expect(char c) {
  skipSpace();
  if (pos_ < text_.size() && text_[pos_] == c) {
    ++pos_;
    return true;
  }
  return fail(std::string("expected '") + c + "'");
}

// Judges by the first character alone and consumes only white space. A text such as tru is still
// called Bool here, and readBool refuses it.
Kind Reader::peek() {
  if (failed()) return Kind::Invalid;
  skipSpace();
  if (pos_ >= text_.size()) return Kind::End;
  switch (text_[pos_]) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
    case 'f':
      return Kind::Bool;
    case 'n':
      return Kind::Null;
    default:
      if (text_[pos_] == '-' || (text_[pos_] >= '0' && text_[pos_] <= '9')) return Kind::Number;
      return Kind::Invalid;
  }
}

bool Reader::beginObject() {
  if (failed()) return false;
  if (peek() != Kind::Object) return fail("expected an object");
  ++pos_;
  // True means no member has been read yet, so the next one needs no comma before it.
  first_.push_back(true);
  return true;
}

bool Reader::beginArray() {
  if (failed()) return false;
  if (peek() != Kind::Array) return fail("expected an array");
  ++pos_;
  first_.push_back(true);
  return true;
}

// False means either the end of the object, whose brace is then consumed, or an error. A key with
// escapes lies in scratch_ and lasts only until the next string with escapes is read.
bool Reader::nextKey(std::string_view& key) {
  if (failed() || first_.empty()) return false;
  skipSpace();
  // The brace is looked for before the comma. In {"a":1,} the comma is taken first, and the brace
  // then fails as a member name.
  if (pos_ < text_.size() && text_[pos_] == '}') {
    ++pos_;
    first_.pop_back();
    return false;
  }
  if (!first_.back()) {
    if (!expect(',')) return false;
    skipSpace();
  }
  first_.back() = false;
  if (peek() != Kind::String) return fail("expected a member name in quotes");
  if (!readString(key)) return false;
  return expect(':');
}

bool Reader::nextElement() {
  if (failed() || first_.empty()) return false;
  skipSpace();
  if (pos_ < text_.size() && text_[pos_] == ']') {
    ++pos_;
    first_.pop_back();
    return false;
  }
  // A comma before the closing bracket is not noticed here: for [1,] this returns true, and the
  // read of the missing element fails.
  if (!first_.back() && !expect(',')) return false;
  first_.back() = false;
  return true;
}

bool Reader::readString(std::string_view& value) {
  if (failed()) return false;
  if (peek() != Kind::String) return fail("expected a string");
  const std::size_t start = ++pos_;
  bool escaped = false;
  for (;;) {
    if (pos_ >= text_.size()) return fail("unterminated string");
    const char c = text_[pos_];
    if (c == '"') break;
    if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
    if (c == '\\') {
      escaped = true;
      // Steps over the backslash and the character after it, so that \" does not end the string.
      // This can pass the end of the text, which the test at the top of the loop catches.
      pos_ += 2;
    } else {
      ++pos_;
    }
  }
  if (!escaped) {
    // Without escapes the value is a view into the text itself, and nothing is copied.
    value = text_.substr(start, pos_ - start);
    ++pos_;
    return true;
  }
  // Unescape into scratch_.
  scratch_.clear();
  std::size_t i = start;
  // pos_ now stands on the closing quote and marks the end of the contents.
  while (i < pos_) {
    const char c = text_[i];
    if (c != '\\') {
      scratch_ += c;
      ++i;
      continue;
    }
    // In range, because the scan above took each backslash together with its next character before
    // it found the quote.
    const char e = text_[i + 1];
    i += 2;
    switch (e) {
      case '"':
      case '\\':
      case '/':
        scratch_ += e;
        break;
      case 'b':
        scratch_ += '\b';
        break;
      case 'f':
        scratch_ += '\f';
        break;
      case 'n':
        scratch_ += '\n';
        break;
      case 'r':
        scratch_ += '\r';
        break;
      case 't':
        scratch_ += '\t';
        break;
      case 'u': {
        auto hex4 = [&](std::size_t at, std::uint32_t& out) {
          if (at + 4 > text_.size()) return false;
          out = 0;
          for (std::size_t k = at; k < at + 4; ++k) {
            const int d = HexDigit(text_[k]);
            if (d < 0) return false;
            out = out << 4 | static_cast<std::uint32_t>(d);
          }
          return true;
        };
        std::uint32_t cp = 0;
        if (!hex4(i, cp)) {
          pos_ = i;
          return fail("bad \\u escape");
        }
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00) {
          std::uint32_t low = 0;
          if (i + 1 < text_.size() && text_[i] == '\\' && text_[i + 1] == 'u' && hex4(i + 2, low) &&
              low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          } else {
            pos_ = i;
            return fail("unpaired surrogate in a \\u escape");
          }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
          pos_ = i;
          return fail("unpaired surrogate in a \\u escape");
        }
        // The escape may have run past the closing quote found above ("\u00" + '"'): rescan.
        if (i > pos_) {
          pos_ = i;
          return fail("bad \\u escape");
        }
        AppendUtf8(scratch_, cp);
        break;
      }
      default:
        // Puts the reported column on the character after the backslash.
        pos_ = i - 1;
        return fail("bad escape in a string");
    }
  }
  // The view is into scratch_, so the caller must use or copy it before the next string with
  // escapes.
  value = scratch_;
  ++pos_;
  return true;
}

bool Reader::readBool(bool& value) {
  if (failed()) return false;
  skipSpace();
  // Only the word itself is matched. In truex the x stays for the next call, which refuses it.
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    value = true;
    return true;
  }
  if (text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    value = false;
    return true;
  }
  return fail("expected true or false");
}

// Moves the cursor over one number and reports whether it had neither fraction nor exponent; 1e3
// therefore counts as not integral. It does not work out the value.
bool Reader::scanNumber(bool& integral) {
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  integral = true;
  auto digit = [&] { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
  if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
  if (!digit()) return fail("bad number");
  // A leading zero ends the whole part, so 012 stops after the 0 and the remaining 12 is refused
  // by whatever reads next.
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (digit()) ++pos_;
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    integral = false;
    ++pos_;
    if (!digit()) return fail("bad number");
    while (digit()) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digit()) return fail("bad number");
    while (digit()) ++pos_;
  }
  return true;
}

bool Reader::readInteger(std::int64_t& value, std::int64_t min, std::int64_t max) {
  if (failed()) return false;
  if (peek() != Kind::Number) return fail("expected a number");
  const std::size_t start = pos_;
  bool integral = false;
  if (!scanNumber(integral)) return false;
  if (!integral) {
    // Back to the first character, so that the message gives the column where the number starts.
    pos_ = start;
    return fail("expected a whole number");
  }
  const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
  // from_chars reports values beyond 64 bits through ec, and the caller's limits are tested only
  // after that.
  if (ec != std::errc() || end != text_.data() + pos_ || value < min || value > max) {
    pos_ = start;
    return fail("number out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  }
  return true;
}

// Unlike readInteger, a fraction or a number out of range sets no error and leaves the cursor at
// the number, so the caller can read it another way or give its own message. A malformed number
// such as a lone minus does set an error.
bool Reader::tryInteger(std::int64_t& value, std::int64_t min, std::int64_t max) {
  if (failed() || peek() != Kind::Number) return false;
  const std::size_t start = pos_;
  bool integral = false;
  if (!scanNumber(integral)) return false;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, v);
  if (!integral || ec != std::errc() || end != text_.data() + pos_ || v < min || v > max) {
    pos_ = start;
    return false;
  }
  value = v;
  return true;
}

bool Reader::skipValue() {
  return skipValue(0);
}

// NOLINTNEXTLINE(misc-no-recursion): the depth is capped at kMaxDepth, so the stack is bounded
bool Reader::skipValue(int depth) {
  // The outermost value has depth 0, so 64 levels of nesting below it are read and the next is
  // refused.
  if (depth > kMaxDepth) return fail("values nested too deeply");
  switch (peek()) {
    case Kind::Object: {
      beginObject();
      std::string_view key;
      while (nextKey(key)) {
        if (!skipValue(depth + 1)) return false;
      }
      // The loop also ends when nextKey fails, so a finished object and a broken one are told
      // apart here.
      return !failed();
    }
    case Kind::Array:
      beginArray();
      while (nextElement()) {
        if (!skipValue(depth + 1)) return false;
      }
      return !failed();
    case Kind::String: {
      std::string_view s;
      return readString(s);
    }
    case Kind::Number: {
      bool integral = false;
      return scanNumber(integral);
    }
    case Kind::Bool: {
      bool b = false;
      return readBool(b);
    }
    case Kind::Null:
      // peek saw only the n, so the whole word is checked here.
      if (text_.substr(pos_, 4) == "null") {
        pos_ += 4;
        return true;
      }
      return fail("bad value");
    case Kind::End:
      return fail("expected a value");
    case Kind::Invalid:
      return fail("bad value");
  }
  return false;
}

bool Reader::finish() {
  if (failed()) return false;
  skipSpace();
  // White space may follow the value, but anything else, such as a second value on the line, is an
  // error.
  if (pos_ != text_.size()) return fail("unexpected text after the value");
  return true;
}

}  // namespace host::json
