// The command line of splitshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScreenAt {
  std::int64_t frame = 0;
  std::filesystem::path file;
  bool operator==(const ScreenAt&) const = default;
};

struct Options {
  // Run and machine
  bool headless = false;
  std::optional<std::int64_t> frames;        // stop after this many frames (exit code 0)
  std::optional<std::uint32_t> seed;         // the generator's state right after seeding
  std::optional<std::int64_t> timeOfDay;     // start time, hundredths of a second since midnight
  std::optional<std::filesystem::path> dir;  // the emulated current directory
  // Replays
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;
  std::optional<std::filesystem::path> trace;
  std::vector<ScreenAt> screens;
  // States (docs/state-format.md): written at chosen frames, and one to start from.
  std::vector<ScreenAt> saveStates;
  std::optional<std::filesystem::path> loadState;
  bool noCheck = false;  // play a replay's inputs back without comparing its outputs
  // Window
  bool fullscreen = false;
  std::optional<int> scale;
  bool noAspect = false;
  bool integerScaling = false;
  bool noPause = false;  // the window does not pause the game when it loses the focus
  int volume = 50;       // 0..100
  bool mute = false;
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> screenshots;
  bool help = false;
  bool operator==(const Options&) const = default;
};

// Reads the arguments that follow the program's name. On a mistake returns nothing and sets
// `error` to one line that names the option (the caller exits with code 2).
std::optional<Options> ParseOptions(std::span<const std::string_view> args, std::string& error);

// The --help text: every option on a line of its own.
std::string HelpText(std::string_view program);

// "HH:MM:SS.hh" (the hundredths may be left out) as hundredths of a second since midnight.
std::optional<std::int64_t> ParseTimeOfDay(std::string_view text);

}  // namespace host
