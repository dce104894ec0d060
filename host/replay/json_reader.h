// A reader of one JSON text (a replay line), value by value, without building a tree: the caller
// walks objects and arrays and takes the values it knows, and skips the others. The first
// mistake is kept as a message with its column; every call after it returns false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::json {

enum class Kind { Object, Array, String, Number, Bool, Null, End, Invalid };

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Records a mistake at the cursor (only the first one is kept). Always returns false.
  bool fail(std::string_view message);

  // The kind of the next value, after white space.
  Kind peek();

  bool beginObject();
  // Inside an object: the next member's key, positioned at its value; false at the closing
  // brace or on a mistake. The key stays valid until the next call that reads a string.
  bool nextKey(std::string_view& key);
  bool beginArray();
  // Inside an array: true when another element follows, false at the closing bracket.
  bool nextElement();

  bool readString(std::string_view& value);
  bool readBool(bool& value);
  // A number written without fraction or exponent, within [min, max].
  bool readInteger(std::int64_t& value, std::int64_t min, std::int64_t max);
  // The same, but when the next value is anything else nothing is read and no mistake is
  // recorded, so that the caller can say what it expected.
  bool tryInteger(std::int64_t& value, std::int64_t min, std::int64_t max);
  // Any value, checked and passed over.
  bool skipValue();
  // Only white space is left.
  bool finish();

  // The text from the cursor on, and a step over `n` of its bytes: for a caller that reads a
  // value of a known layout faster itself.
  std::string_view rest() const { return text_.substr(pos_); }
  void advance(std::size_t n) { pos_ += n; }

 private:
  void skipSpace();
  bool expect(char c);
  bool scanNumber(bool& integral);
  bool skipValue(int depth);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
  std::string scratch_;      // a string that held escapes, unescaped
  std::vector<bool> first_;  // per open object or array: nothing read in it yet
};

}  // namespace host::json
