/*
 * Writes a game state as JSON, reads it back, and names the first field where a recorded state and
 * a produced one differ. Two tables, one for the globals and one for a ball, give each word its
 * name, type and range, and a field's place in its table fixes its place in StateWords. Reading
 * first tries to match the writer's exact text and falls back to the general JSON reader, which
 * takes fields in any order and may find some missing. Both readers apply the same ranges, so a
 * change to a table reaches writer and readers together.
 */
#include "host/replay/game_state_record.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "host/replay/quoted_value.h"

namespace host {

namespace {

constexpr std::int64_t kInt16Min = -32768, kInt16Max = 32767;

// The order here is the order of the words that CaptureGameState fills and of the members in the
// written line. Moving an entry means moving its index there too.
constexpr std::array<StateField, kGlobalFieldCount> kGlobals = {{
    {"stepSize", FieldType::Real},
    {"playerX", FieldType::Int, kInt16Min, kInt16Max},
    {"lives", FieldType::Int, 0, 255},
    {"shieldActive", FieldType::Bool},
    {"harpoonActive", FieldType::Bool},
    {"harpoonX", FieldType::Int, kInt16Min, kInt16Max},
    {"harpoonY", FieldType::Int, kInt16Min, kInt16Max},
    {"bonusActive", FieldType::Bool},
    {"bonusX", FieldType::Int, kInt16Min, kInt16Max},
    {"bonusClock", FieldType::Real},
    {"frameCount", FieldType::Int, kInt16Min, kInt16Max},
    {"fpsClock", FieldType::Real},
    {"lastKey", FieldType::Int, 0, 255},
    {"allCleared", FieldType::Bool},
}};

// Same rule as kGlobals: the position is the offset within a ball's ten words, matching w[0] to
// w[9] in CaptureGameState.
constexpr std::array<StateField, kBallFieldCount> kBallFields = {{
    {"active", FieldType::Bool},
    {"x", FieldType::Real},
    {"y", FieldType::Real},
    {"launchY", FieldType::Real},
    {"speedX", FieldType::Real},
    {"speedY", FieldType::Real},
    {"launchSpeed", FieldType::Real},
    {"dirX", FieldType::Int, -128, 127},
    {"dirY", FieldType::Int, -128, 127},
    {"flightTime", FieldType::Real},
}};

void AppendValue(std::string& out, const StateField& field, std::uint64_t word) {
  switch (field.type) {
    case FieldType::Real:
      out += '"';
      AppendRealHex(out, WordReal(word));
      out += '"';
      break;
    case FieldType::Int: {
      // The longest 64-bit integer, the minimum with its sign, takes 20 characters, so to_chars
      // cannot run out of room.
      char text[24];
      const auto r = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(word));
      out.append(text, r.ptr);
      break;
    }
    case FieldType::Bool:
      out += word ? "true" : "false";
      break;
  }
}

// `"name":` for every global and ball field, so that writing a state is appending.
// And the text of a slot whose every field is 0 (false): an inactive ball the game never used,
// which most slots of most frames are, written and read as one piece.
struct KeyTexts {
  std::array<std::string, kGlobalFieldCount> globals;
  std::array<std::string, kBallFieldCount> balls;
  std::string emptySlot;
  KeyTexts() {
    for (int i = 0; i < kGlobalFieldCount; ++i) {
      // The comma belongs to the key that follows it, so the first key has none: "stepSize": and
      // then ,"playerX":.
      globals[i] = (i ? ",\"" : "\"") + std::string(kGlobals[i].name) + "\":";
    }
    for (int i = 0; i < kBallFieldCount; ++i) {
      balls[i] = (i ? ",\"" : "\"") + std::string(kBallFields[i].name) + "\":";
    }
    emptySlot.push_back('{');
    for (int i = 0; i < kBallFieldCount; ++i) {
      emptySlot.append(balls[i]);
      // Made with AppendValue itself, so the text is the same as writing ten zero words one by
      // one: false, 0 or twelve zero digits in quotes.
      AppendValue(emptySlot, kBallFields[i], 0);
    }
    emptySlot.push_back('}');
  }
};

// The texts are built on the first call and then shared by the writer and ExactState, which keeps
// the two in step.
const KeyTexts& Keys() {
  static const KeyTexts keys;
  return keys;
}

// Reads one value of the type that the field at index has. The word is written only on success; a
// failure leaves a message naming the field, such as lives or balls[3].x.
bool ReadValue(json::Reader& reader, int index, std::uint64_t& word) {
  const StateField& field = FieldAt(index);
  switch (field.type) {
    case FieldType::Real: {
      std::string_view text;
      RealBytes bytes{};
      // The kind is tested before readString, because fail keeps only the first message and the
      // reader's own would hide the one with the field's name.
      if (reader.peek() != json::Kind::String || !reader.readString(text) ||
          !ParseRealHex(text, bytes)) {
        return reader.fail(FieldName(index) + ": expected a Real as 12 hex digits");
      }
      word = RealWord(bytes);
      return true;
    }
    case FieldType::Int: {
      std::int64_t v = 0;
      // The whole 64-bit range is asked for, so that a number such as 300 for lives gets past this
      // and is refused below with the field's own limits.
      if (!reader.tryInteger(v, INT64_MIN, INT64_MAX)) {
        return reader.fail(FieldName(index) + ": expected a whole number");
      }
      if (v < field.min || v > field.max) {
        return reader.fail(FieldName(index) + ": " + std::to_string(v) + " is out of range (" +
                           std::to_string(field.min) + " to " + std::to_string(field.max) + ")");
      }
      word = static_cast<std::uint64_t>(v);
      return true;
    }
    case FieldType::Bool: {
      bool b = false;
      if (reader.peek() != json::Kind::Bool) {
        return reader.fail(FieldName(index) + ": expected true or false");
      }
      if (!reader.readBool(b)) return false;
      word = b;
      return true;
    }
  }
  return false;
}

// Index of the field in its table, or -1 when no name matches. The search is linear, over 14
// entries at most.
template <std::size_t N>
int FindField(const std::array<StateField, N>& fields, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Reads a state written exactly as AppendStateJson writes it, without white space, every field
// in its place; false (and nothing consumed) for anything else, which the general reader then
// reads or refuses. Nearly every state of a recording takes this way.
class ExactState {
 public:
  explicit ExactState(std::string_view text) : s_(text) {}
  std::size_t used() const { return i_; }

  // On false the values may be partly overwritten, so the caller passes a copy it can throw away.
  bool read(StateWords& values) {
    const KeyTexts& keys = Keys();
    if (!literal("{")) return false;
    for (int g = 0; g < kGlobalFieldCount; ++g) {
      if (!literal(keys.globals[g]) || !value(kGlobals[g], values[g])) return false;
    }
    if (!literal(",\"balls\":[")) return false;
    for (int slot = 0; slot < kBallSlots; ++slot) {
      if (slot && !literal(",")) return false;
      std::uint64_t* w = &values[kGlobalFieldCount + slot * kBallFieldCount];
      // A literal that does not match leaves i_ where it was, so a slot that is not all zero is
      // read again from its opening brace, field by field.
      if (literal(keys.emptySlot)) {
        std::fill_n(w, kBallFieldCount, 0);
        continue;
      }
      if (!literal("{")) return false;
      for (int f = 0; f < kBallFieldCount; ++f) {
        if (!literal(keys.balls[f]) || !value(kBallFields[f], w[f])) return false;
      }
      if (!literal("}")) return false;
    }
    return literal("]}");
  }

 private:
  bool literal(std::string_view text) {
    // substr throws when its start lies past the end. That cannot happen, as i_ moves only over
    // text already matched or parsed.
    if (s_.substr(i_, text.size()) != text) return false;
    i_ += text.size();
    return true;
  }
  bool value(const StateField& field, std::uint64_t& word) {
    switch (field.type) {
      case FieldType::Real: {
        RealBytes bytes{};
        // A Real takes 14 characters: a quote at i_, twelve digits, and a quote at i_ + 13. The
        // length test must come first, as it guards both index reads.
        if (i_ + 14 > s_.size() || s_[i_] != '"' || s_[i_ + 13] != '"' ||
            !ParseRealHex(s_.substr(i_ + 1, 12), bytes)) {
          return false;
        }
        i_ += 14;
        word = RealWord(bytes);
        return true;
      }
      case FieldType::Int: {
        // JSON's integers: no plus sign, no leading zero.
        const std::size_t start = i_;
        std::size_t d = s_.size() > i_ && s_[i_] == '-' ? i_ + 1 : i_;
        // from_chars would read 007 as 7, so a zero followed by another digit is turned away here;
        // a lone 0 passes.
        if (d >= s_.size() ||
            (s_[d] == '0' && d + 1 < s_.size() && s_[d + 1] >= '0' && s_[d + 1] <= '9')) {
          return false;
        }
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + s_.size(), v);
        if (ec != std::errc() || v < field.min || v > field.max) return false;
        const std::size_t next = static_cast<std::size_t>(end - s_.data());
        // from_chars stops at the point in 12.5 and reports 12. Refusing here leaves such a number
        // to the general reader, which gives a proper message.
        if (next < s_.size() && (s_[next] == '.' || s_[next] == 'e' || s_[next] == 'E')) {
          return false;
        }
        i_ = next;
        word = static_cast<std::uint64_t>(v);
        return true;
      }
      case FieldType::Bool:
        if (literal("true")) {
          word = 1;
          return true;
        }
        if (literal("false")) {
          word = 0;
          return true;
        }
        return false;
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// Slots share one table, so the remainder picks the ball field: index 37 is 23 past the globals,
// and 23 % 10 = 3 gives launchY.
const StateField& FieldAt(int index) {
  if (index < kGlobalFieldCount) return kGlobals[index];
  return kBallFields[(index - kGlobalFieldCount) % kBallFieldCount];
}

std::string FieldName(int index) {
  if (index < kGlobalFieldCount) return std::string(kGlobals[index].name);
  // For index 37, 23 / 10 + 1 = 3, so the name is balls[3].launchY.
  const int slot = (index - kGlobalFieldCount) / kBallFieldCount + 1;
  return "balls[" + std::to_string(slot) + "]." + std::string(FieldAt(index).name);
}

std::uint64_t RealWord(const RealBytes& bytes) {
  std::uint64_t w = 0;
  // Starting from byte 5 leaves byte 0 in the lowest eight bits: 820000000000 becomes the word
  // 0x82. The top 16 bits stay zero, so equal bytes give equal words.
  for (int i = 5; i >= 0; --i) w = w << 8 | bytes[i];
  return w;
}

RealBytes WordReal(std::uint64_t word) {
  RealBytes bytes{};
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  return bytes;
}

void AppendStateJson(std::string& out, const StateWords& values) {
  const KeyTexts& keys = Keys();
  out += '{';
  for (int i = 0; i < kGlobalFieldCount; ++i) {
    out += keys.globals[i];
    AppendValue(out, kGlobals[i], values[i]);
  }
  out += ",\"balls\":[";
  for (int slot = 0; slot < kBallSlots; ++slot) {
    if (slot) out += ',';
    const int base = kGlobalFieldCount + slot * kBallFieldCount;
    const auto* w = &values[base];
    // The test is on the words and not on the active flag. An inactive ball with values left from
    // an earlier flight is written in full, so nothing is lost.
    if (std::all_of(w, w + kBallFieldCount, [](std::uint64_t v) { return v == 0; })) {
      out += keys.emptySlot;
      continue;
    }
    out += '{';
    for (int f = 0; f < kBallFieldCount; ++f) {
      out += keys.balls[f];
      AppendValue(out, kBallFields[f], values[base + f]);
    }
    out += '}';
  }
  out += "]}";
}

// Tries the exact form first, then reads member by member. The second way only adds values and
// present bits and clears none, so state should come in empty. A field given twice keeps its last
// value.
bool ReadStateJson(json::Reader& reader, RecordedState& state) {
  // peek also moves the cursor past white space, which ExactState does not accept, so it must run
  // before rest is taken.
  if (reader.peek() == json::Kind::Object) {
    ExactState exact(reader.rest());
    // A separate state takes the attempt, so that a match failing halfway leaves no values in the
    // caller's state.
    RecordedState read;
    if (exact.read(read.values)) {
      // The exact form has every field, so all the bits are set at once.
      read.present.set();
      state = read;
      reader.advance(exact.used());
      return true;
    }
  }
  if (!reader.beginObject()) return false;
  std::string_view key;
  while (reader.nextKey(key)) {
    if (key == "balls") {
      if (reader.peek() != json::Kind::Array || !reader.beginArray()) {
        return reader.fail("balls: expected an array of balls");
      }
      int slot = 0;
      while (reader.nextElement()) {
        // Tested before the element is read, so that a sixteenth ball never yields an index past
        // the end of values.
        if (slot == kBallSlots) return reader.fail("balls: more than 15 slots");
        if (reader.peek() != json::Kind::Object) {
          return reader.fail("balls: expected an object for slot " + std::to_string(slot + 1));
        }
        reader.beginObject();
        const int base = kGlobalFieldCount + slot * kBallFieldCount;
        std::string_view field;
        while (reader.nextKey(field)) {
          const int f = FindField(kBallFields, field);
          if (f < 0) {
            return reader.fail("balls[" + std::to_string(slot + 1) + "]: unknown field " +
                               QuotedValue(field) + " (a check of a field that is not there)");
          }
          if (!ReadValue(reader, base + f, state.values[base + f])) return false;
          state.present.set(base + f);
        }
        // nextKey returns false both at the closing brace and on an error; only failed tells them
        // apart.
        if (reader.failed()) return false;
        ++slot;
      }
      if (reader.failed()) return false;
      if (slot != kBallSlots) {
        return reader.fail("balls: " + std::to_string(slot) + " slots, where there are 15");
      }
      continue;
    }
    const int g = FindField(kGlobals, key);
    if (g < 0) {
      return reader.fail("state: unknown field " + QuotedValue(key) +
                         " (a check of a field that is not there)");
    }
    if (!ReadValue(reader, g, state.values[g])) return false;
    state.present.set(g);
  }
  return !reader.failed();
}

int FirstDifference(const RecordedState& recorded, const StateWords& produced) {
  for (int i = 0; i < kStateFieldCount; ++i) {
    // Fields the recording left out are skipped. Words are compared whole, so two Reals with
    // exponent byte 0 but different other bytes count as different, though RealValue gives 0 for
    // both.
    if (recorded.present.test(i) && recorded.values[i] != produced[i]) return i;
  }
  return -1;
}

std::string FieldValueText(int index, std::uint64_t value) {
  const StateField& field = FieldAt(index);
  std::string text;
  AppendValue(text, field, value);
  if (field.type == FieldType::Real) {
    char decimal[48];
    // RealValue returns a long double, which is why the format needs the L; 17 significant digits
    // with sign, exponent and brackets fit well within 48 characters.
    std::snprintf(decimal, sizeof decimal, " (%.17Lg)", RealValue(WordReal(value)));
    text += decimal;
  }
  return text;
}

}  // namespace host
