// Replay files: a header line, one line per frame, an end line (JSON Lines, LF). The same types
// hold a file that was read (where any field may be absent) and a run being recorded (where
// every field is there); the writers put the fields in their fixed order, so that two traces of
// one run are the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/replay/game_state_record.h"

namespace host {

enum class Sound : std::uint8_t {
  FireSound,
  ShieldBreakSound,
  SplitSound,
  LifeLostSound,
  BounceSound,
  Beep
};
std::optional<Sound> SoundFromName(std::string_view name);
std::string_view SoundName(Sound sound);

// The key flags and the mouse button in the order of prog::Input: left, right, space, mouse,
// rshift, esc.
inline constexpr int kInputCount = 6;
std::string_view InputName(int input);

struct ReplayHeader {
  std::optional<std::uint32_t> seed;
  std::optional<std::int32_t> calibration;
  // Version 2: the state the recording starts from (docs/state-format.md), not checked here.
  std::optional<std::vector<std::uint8_t>> state = std::nullopt;
};

struct FrameLine {
  std::int64_t frame = 0;
  std::optional<std::uint8_t> key;
  std::array<std::optional<bool>, kInputCount> inputs;
  bool hasClock = false;
  std::vector<std::uint32_t> clock;  // Single bit patterns
  bool hasSounds = false;
  std::vector<Sound> sounds;
  bool hasState = false;
  RecordedState state;
};

// "exit" is the end of a program that stopped itself with an exit code before its game began
// (the graphics driver could not be started): none of the others describes it.
enum class EndKind { Escape, Level, GameOver, Error, Stopped, Exit };
std::string_view EndName(EndKind kind);

struct EndLine {
  EndKind kind = EndKind::Stopped;
  std::optional<int> error;
  std::optional<int> exit;
  bool operator==(const EndLine&) const = default;
};

struct Replay {
  ReplayHeader header;
  std::deque<FrameLine> frames;  // in increasing frame order
  std::optional<EndLine> end;
  std::string warning;  // a cut last line that was ignored
  // The frame line for frame n, or null.
  const FrameLine* find(std::int64_t frame) const;
};

// Reads and checks a whole file into memory (for tests and tools: a run reads its replay with a
// ReplayReader as it goes). On a mistake returns nothing and sets `error` to a message that names
// the line ("line 7: ...").
std::optional<Replay> ParseReplay(std::string_view text, std::string& error);
std::optional<Replay> LoadReplay(const std::filesystem::path& file, std::string& error);

// One line each, with its LF.
void AppendHeaderLine(std::string& out, const ReplayHeader& header);
void AppendFrameLine(std::string& out, const FrameLine& frame);
void AppendEndLine(std::string& out, const EndLine& end);

// A value list as the file writes it, for messages: ["FireSound","Beep"].
std::string SoundsText(const std::vector<Sound>& sounds);

}  // namespace host
