#include "host/replay/replay_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>

#include "host/replay/json_reader.h"

namespace host {

namespace {

constexpr std::array<std::string_view, 6> kSoundNames = {
    "FireSound", "ShieldBreakSound", "SplitSound", "LifeLostSound", "BounceSound", "Beep"};
constexpr std::array<std::string_view, kInputCount> kInputNames = {"left",  "right",  "space",
                                                                   "mouse", "rshift", "esc"};
constexpr std::array<std::string_view, 6> kEndNames = {"escape", "level",   "gameover",
                                                       "error",  "stopped", "exit"};

void AppendInt(std::string& out, std::int64_t v) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

bool ReadHeader(json::Reader& r, ReplayHeader& header) {
  bool sawMagic = false, sawVersion = false;
  std::string_view key;
  r.beginObject();
  while (r.nextKey(key)) {
    if (key == "splitshot") {
      std::string_view v;
      if (r.peek() != json::Kind::String || !r.readString(v) || v != "replay") {
        return r.fail("the header's \"splitshot\" must be \"replay\"");
      }
      sawMagic = true;
    } else if (key == "version") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, INT64_MIN, INT64_MAX) || v != 1) {
        return r.fail("unsupported \"version\" (this program reads version 1)");
      }
      sawVersion = true;
    } else if (key == "seed") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, 0, 0xFFFFFFFF)) {
        return r.fail("\"seed\" must be a whole number from 0 to 4294967295");
      }
      header.seed = static_cast<std::uint32_t>(v);
    } else if (key == "calibration") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, 1, INT32_MAX)) {
        return r.fail("\"calibration\" must be a whole number from 1 to 2147483647");
      }
      header.calibration = static_cast<std::int32_t>(v);
    } else if (!r.skipValue()) {
      return false;
    }
  }
  if (r.failed()) return false;
  if (!sawMagic) return r.fail("not a replay header: no \"splitshot\":\"replay\"");
  if (!sawVersion) return r.fail("the header has no \"version\"");
  return r.finish();
}

bool ReadFrame(json::Reader& r, FrameLine& frame) {
  std::string_view key;
  while (r.nextKey(key)) {
    if (key == "frame") {
      if (!r.tryInteger(frame.frame, 1, INT64_MAX)) {
        return r.fail("\"frame\" must be a whole number from 1");
      }
    } else if (key == "key") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, 0, 255)) {
        return r.fail("\"key\" must be a character code from 0 to 255");
      }
      frame.key = static_cast<std::uint8_t>(v);
    } else if (key == "clock") {
      if (r.peek() != json::Kind::Array || !r.beginArray())
        return r.fail("\"clock\" must be an array of hex strings");
      frame.hasClock = true;
      while (r.nextElement()) {
        std::string_view text;
        std::uint32_t bits = 0;
        if (r.peek() != json::Kind::String || !r.readString(text) || !ParseSingleHex(text, bits)) {
          return r.fail("\"clock\": expected a Single as 8 hex digits");
        }
        frame.clock.push_back(bits);
      }
      if (r.failed()) return false;
    } else if (key == "sounds") {
      if (r.peek() != json::Kind::Array || !r.beginArray())
        return r.fail("\"sounds\" must be an array of names");
      frame.hasSounds = true;
      while (r.nextElement()) {
        std::string_view text;
        if (r.peek() != json::Kind::String || !r.readString(text)) {
          return r.fail("\"sounds\": expected a sound's name");
        }
        const auto sound = SoundFromName(text);
        if (!sound) return r.fail("\"sounds\": unknown sound \"" + std::string(text) + "\"");
        frame.sounds.push_back(*sound);
      }
      if (r.failed()) return false;
    } else if (key == "state") {
      if (r.peek() != json::Kind::Object) return r.fail("\"state\" must be an object");
      if (!ReadStateJson(r, frame.state)) return false;
      frame.hasState = true;
    } else {
      const auto input = std::find(kInputNames.begin(), kInputNames.end(), key);
      if (input == kInputNames.end()) {
        if (!r.skipValue()) return false;
        continue;
      }
      bool v = false;
      if (r.peek() != json::Kind::Bool || !r.readBool(v)) {
        return r.fail(std::string("\"").append(key).append("\" must be true or false"));
      }
      frame.inputs[input - kInputNames.begin()] = v;
    }
  }
  return r.finish();
}

bool ReadEnd(json::Reader& r, EndLine& end) {
  std::string_view key;
  while (r.nextKey(key)) {
    if (key == "end") {
      std::string_view v;
      if (r.peek() != json::Kind::String || !r.readString(v)) {
        return r.fail("\"end\" must be a string");
      }
      const auto name = std::find(kEndNames.begin(), kEndNames.end(), v);
      if (name == kEndNames.end()) return r.fail("unknown end \"" + std::string(v) + "\"");
      end.kind = static_cast<EndKind>(name - kEndNames.begin());
    } else if (key == "error" || key == "exit") {
      std::int64_t v = 0;
      if (!r.tryInteger(v, INT32_MIN, INT32_MAX)) {
        return r.fail(std::string("\"").append(key).append("\" must be a whole number"));
      }
      (key == "error" ? end.error : end.exit) = static_cast<int>(v);
    } else if (!r.skipValue()) {
      return false;
    }
  }
  return r.finish();
}

// Which kind of line an object is: a look ahead at its member names.
enum class LineKind { Frame, End, Neither, Both };

LineKind Classify(std::string_view line) {
  json::Reader r(line);
  bool frame = false, end = false;
  std::string_view key;
  if (!r.beginObject()) return LineKind::Neither;
  while (r.nextKey(key)) {
    if (key == "frame") frame = true;
    if (key == "end") end = true;
    if (!r.skipValue()) break;
  }
  if (frame && end) return LineKind::Both;
  return frame ? LineKind::Frame : end ? LineKind::End : LineKind::Neither;
}

}  // namespace

std::optional<Sound> SoundFromName(std::string_view name) {
  for (std::size_t i = 0; i < kSoundNames.size(); ++i) {
    if (kSoundNames[i] == name) return static_cast<Sound>(i);
  }
  return std::nullopt;
}

std::string_view SoundName(Sound sound) {
  return kSoundNames[static_cast<int>(sound)];
}
std::string_view InputName(int input) {
  return kInputNames[input];
}
std::string_view EndName(EndKind kind) {
  return kEndNames[static_cast<int>(kind)];
}

const FrameLine* Replay::find(std::int64_t frame) const {
  const auto it = std::lower_bound(frames.begin(), frames.end(), frame,
                                   [](const FrameLine& f, std::int64_t n) { return f.frame < n; });
  return it != frames.end() && it->frame == frame ? &*it : nullptr;
}

namespace {

// Reads a file line by line, checking each as it comes.
class ReplayParser {
 public:
  // False on a mistake, with the message in error().
  bool line(std::string_view line) {
    ++lineNumber_;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
      return fail("empty line (a replay has one JSON object on every line)");
    }
    json::Reader r(line);
    if (r.peek() != json::Kind::Object) return fail("expected a JSON object");
    if (lineNumber_ == 1) return ReadHeader(r, replay_.header) || fail(r.error());
    if (replay_.end) return fail("a line after the end line");
    // Lines as the writers write them start with their kind's member; others are looked at whole.
    const LineKind kind = line.starts_with("{\"frame\":") ? LineKind::Frame : Classify(line);
    switch (kind) {
      case LineKind::Frame: {
        FrameLine& frame = replay_.frames.emplace_back();
        r.beginObject();
        if (!ReadFrame(r, frame)) return fail(r.error());
        if (replay_.frames.size() > 1) {
          const std::int64_t before = replay_.frames[replay_.frames.size() - 2].frame;
          if (frame.frame == before) {
            return fail("frame " + std::to_string(frame.frame) + " is repeated");
          }
          if (frame.frame < before) {
            return fail("frame " + std::to_string(frame.frame) + " comes after frame " +
                        std::to_string(before));
          }
        }
        return true;
      }
      case LineKind::End: {
        EndLine end;
        r.beginObject();
        if (!ReadEnd(r, end)) return fail(r.error());
        replay_.end = end;
        return true;
      }
      case LineKind::Both:
        return fail("a line cannot be both a frame and the end");
      case LineKind::Neither:
        // Either bad JSON (say where) or an object that is neither kind.
        if (!r.skipValue() || !r.finish()) return fail(r.error());
        return fail("neither a frame line (\"frame\") nor the end line (\"end\")");
    }
    return false;
  }

  std::optional<Replay> finish() {
    if (lineNumber_ == 0) {
      lineNumber_ = 1;
      fail("empty file: a replay starts with its header line");
      return std::nullopt;
    }
    return std::move(replay_);
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& message) {
    error_ = "line " + std::to_string(lineNumber_) + ": " + message;
    return false;
  }

  Replay replay_;
  std::size_t lineNumber_ = 0;
  std::string error_;
};

}  // namespace

std::optional<Replay> ParseReplay(std::string_view text, std::string& error) {
  ReplayParser parser;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    if (!parser.line(text.substr(pos, eol - pos))) {
      error = parser.error();
      return std::nullopt;
    }
    pos = eol + 1;
  }
  auto replay = parser.finish();
  if (!replay) error = parser.error();
  return replay;
}

std::optional<Replay> LoadReplay(const std::filesystem::path& file, std::string& error) {
  struct Closer {
    // Only read: nothing its closing could report matters.
    void operator()(std::FILE* f) const { static_cast<void>(std::fclose(f)); }
  };
  std::unique_ptr<std::FILE, Closer> in(std::fopen(file.c_str(), "rb"));
  if (!in) {
    const int code = errno;  // before the message is built, which may change it
    error = "cannot read " + file.string() + ": " + std::generic_category().message(code);
    return std::nullopt;
  }
  // In pieces, so that a long recording is never held as text all at once.
  ReplayParser parser;
  std::vector<char> chunk(1 << 20);
  std::string carry;  // the start of a line that goes on in the next piece
  bool ok = true;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get());
    if (got == 0) break;
    std::string_view piece(chunk.data(), got);
    std::size_t pos = 0;
    while (ok) {
      const std::size_t eol = piece.find('\n', pos);
      if (eol == std::string_view::npos) {
        carry.append(piece.substr(pos));
        break;
      }
      if (carry.empty()) {
        ok = parser.line(piece.substr(pos, eol - pos));
      } else {
        carry.append(piece.substr(pos, eol - pos));
        ok = parser.line(carry);
        carry.clear();
      }
      pos = eol + 1;
    }
    if (!ok) break;
  }
  if (ok && std::ferror(in.get())) {
    const int code = errno;  // before the message is built, which may change it
    error = "cannot read " + file.string() + ": " + std::generic_category().message(code);
    return std::nullopt;
  }
  if (ok && !carry.empty()) ok = parser.line(carry);
  std::optional<Replay> replay;
  if (ok) replay = parser.finish();
  if (!replay) error = file.string() + ": " + parser.error();
  return replay;
}

void AppendHeaderLine(std::string& out, const ReplayHeader& header) {
  out += "{\"splitshot\":\"replay\",\"version\":1";
  if (header.seed) {
    out += ",\"seed\":";
    AppendInt(out, *header.seed);
  }
  if (header.calibration) {
    out += ",\"calibration\":";
    AppendInt(out, *header.calibration);
  }
  out += "}\n";
}

void AppendFrameLine(std::string& out, const FrameLine& frame) {
  out += "{\"frame\":";
  AppendInt(out, frame.frame);
  if (frame.key) {
    out += ",\"key\":";
    AppendInt(out, *frame.key);
  }
  for (int i = 0; i < kInputCount; ++i) {
    if (!frame.inputs[i]) continue;
    out += ",\"";
    out += kInputNames[i];
    out += *frame.inputs[i] ? "\":true" : "\":false";
  }
  if (frame.hasClock) {
    out += ",\"clock\":[";
    for (std::size_t i = 0; i < frame.clock.size(); ++i) {
      out += i ? ",\"" : "\"";
      AppendSingleHex(out, frame.clock[i]);
      out += '"';
    }
    out += ']';
  }
  if (frame.hasSounds) {
    out += ",\"sounds\":";
    out += SoundsText(frame.sounds);
  }
  if (frame.hasState) {
    out += ",\"state\":";
    AppendStateJson(out, frame.state.values);
  }
  out += "}\n";
}

void AppendEndLine(std::string& out, const EndLine& end) {
  out += "{\"end\":\"";
  out += EndName(end.kind);
  out += '"';
  if (end.error) {
    out += ",\"error\":";
    AppendInt(out, *end.error);
  }
  if (end.exit) {
    out += ",\"exit\":";
    AppendInt(out, *end.exit);
  }
  out += "}\n";
}

std::string SoundsText(const std::vector<Sound>& sounds) {
  std::string text = "[";
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    text += i ? ",\"" : "\"";
    text += SoundName(sounds[i]);
    text += '"';
  }
  return text + "]";
}

}  // namespace host
