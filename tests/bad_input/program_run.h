// Running the program on a case: the built program as a person runs it, and the same command
// line in this process with a watcher on the machine, which sees what the screen showed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/replay/run_monitor.h"
#include "platform/monitor_picture.h"

namespace bad_input {

struct ProgramOutcome {
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;
  bool hung = false;  // killed because it did not end
  std::string out, err;
};

// Runs the built program with `args`, standard input from /dev/null; its output is kept in
// files in `work`.
ProgramOutcome RunBuiltProgram(const std::vector<std::string>& args,
                               const std::filesystem::path& work);

using Screen = std::array<std::uint8_t, 64000>;

struct WatchedRun {
  int exitCode = -1;
  std::vector<std::string> console;   // every console line
  std::optional<Screen> firstScreen;  // shown at the first retrace after graphics started
  pc::RgbPalette firstPalette{};      // the colours it was shown in
  std::optional<Screen> lastScreen;   // as graphics was closed
  // At the run-time error line: whether graphics was still on and the keyboard vector was not
  // the one the machine started with.
  bool errorLineSeen = false;
  bool graphicsOnAtErrorLine = false;
  bool keyboardVectorChangedAtErrorLine = false;
};

// Runs the command line (which must parse) in this process. `player` supplies inputs where no
// replay does.
WatchedRun RunWatched(const std::vector<std::string>& args, host::InputSource* player = nullptr);

// Standard output or error as lines.
std::vector<std::string> Lines(const std::string& text);

}  // namespace bad_input
