/*
 * Converts replays between JSON lines and their structures in memory. Loading, from a text or a
 * file, drains a ReplayReader into one Replay, which can then be searched by frame number. Writing
 * goes the other way, with one function each for the header, a frame and the end, which append a
 * complete line to the caller's string. Optional fields are left out when they are not set, so
 * that absent stays distinct from zero, false or empty.
 */
#include "host/replay/replay_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "host/replay/base64.h"
#include "host/replay/replay_reader.h"

namespace host {

namespace {

// Indexed by the value of Sound, and SoundFromName casts the index back, so the order must follow
// the enumerators.
constexpr std::array<std::string_view, 6> kSoundNames = {
    "FireSound", "ShieldBreakSound", "SplitSound", "LifeLostSound", "BounceSound", "Beep"};
constexpr std::array<std::string_view, kInputCount> kInputNames = {"left",  "right",  "space",
                                                                   "mouse", "rshift", "esc"};
constexpr std::array<std::string_view, 6> kEndNames = {"escape", "level",   "gameover",
                                                       "error",  "stopped", "exit"};

// The longest 64-bit value takes 20 characters, a sign and 19 digits, so the buffer always
// suffices and the result's error code needs no check.
void AppendInt(std::string& out, std::int64_t v) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

}  // namespace

std::optional<Sound> SoundFromName(std::string_view name) {
  for (std::size_t i = 0; i < kSoundNames.size(); ++i) {
    if (kSoundNames[i] == name) return static_cast<Sound>(i);
  }
  return std::nullopt;
}

// The value is used as an index without a range check, so it must be one of the enumerators that
// have a name.
std::string_view SoundName(Sound sound) {
  return kSoundNames[static_cast<int>(sound)];
}
std::string_view InputName(int input) {
  return kInputNames[input];
}
std::string_view EndName(EndKind kind) {
  return kEndNames[static_cast<int>(kind)];
}

// The binary search relies on frames being in ascending order of number. With frames 1 and 3,
// looking for 2 lands on 3, and the comparison turns that into null. The pointer goes into the
// vector and is valid only until that changes.
const FrameLine* Replay::find(std::int64_t frame) const {
  const auto it = std::lower_bound(frames.begin(), frames.end(), frame,
                                   [](const FrameLine& f, std::int64_t n) { return f.frame < n; });
  return it != frames.end() && it->frame == frame ? &*it : nullptr;
}

namespace {

// Reads until the answer is something other than a frame. A failure discards the frames gathered
// so far and gives only the error; otherwise the end and the warning are taken once the reader has
// stopped.
std::optional<Replay> ReadWhole(ReplayReader& reader, std::string& error) {
  Replay replay;
  replay.header = reader.header();
  ReplayReader::Next next;
  while ((next = reader.next()) == ReplayReader::Next::Frame)
    replay.frames.push_back(reader.frame());
  if (next == ReplayReader::Next::Failed) {
    error = reader.error();
    return std::nullopt;
  }
  replay.end = reader.end();
  replay.warning = reader.warning();
  return replay;
}

}  // namespace

std::optional<Replay> ParseReplay(std::string_view text, std::string& error) {
  ReplayReader reader(text);
  return ReadWhole(reader, error);
}

std::optional<Replay> LoadReplay(const std::filesystem::path& file, std::string& error) {
  ReplayReader reader(file);
  auto replay = ReadWhole(reader, error);
  if (!replay && error.starts_with("line ")) error = file.string() + ": " + error;
  return replay;
}

void AppendHeaderLine(std::string& out, const ReplayHeader& header) {
  // A recording from a state is of version 2, which a reader of version 1 refuses.
  out += header.state ? "{\"splitshot\":\"replay\",\"version\":2"
                      : "{\"splitshot\":\"replay\",\"version\":1";
  if (header.seed) {
    out += ",\"seed\":";
    AppendInt(out, *header.seed);
  }
  if (header.calibration) {
    out += ",\"calibration\":";
    AppendInt(out, *header.calibration);
  }
  if (header.state) {
    out += ",\"state\":\"";
    AppendBase64(out, *header.state);
    out += '"';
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
    // An input without a value is skipped, while one that is set to false is written as false.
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
    // SoundsText gives the whole array with its brackets, so a frame with hasSounds and no sounds
    // is written as [], not left out.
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

// Two sounds give, for example, ["FireSound","Beep"]; the names are plain letters, so they need no
// JSON escaping.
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
