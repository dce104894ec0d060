// A replay file read as the run goes: its header when it is opened, then one line at a time, so
// that memory stays flat at any length. A line is checked when it is reached: an invalid line
// ends the reading there with a message that names it ("line 7: ..."). The last line of a file
// that has no line end and does not read whole (a recording cut short while it was written) is
// ignored with a warning.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/replay/line_reader.h"
#include "host/replay/replay_file.h"

namespace host {

class ReplayReader {
 public:
  explicit ReplayReader(const std::filesystem::path& file);
  explicit ReplayReader(std::string_view text);

  // The file could not be read, or a line is invalid: the message, without the file's name.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // The reading was ended by a signal that stops the program (error() says "interrupted").
  bool interrupted() const { return lines_.interrupted(); }
  // A cut last line that was ignored, as a message; empty when there was none.
  const std::string& warning() const { return warning_; }

  const ReplayHeader& header() const { return header_; }

  enum class Next { Frame, End, Failed };
  // Reads on to the next frame line (frame() then holds it until the next call), or to the end
  // of the frames: the end line (end()) or the end of the file.
  Next next();
  const FrameLine& frame() const { return frame_; }
  const std::optional<EndLine>& end() const { return end_; }
  // The number of the last frame line read, 0 before the first.
  std::int64_t lastFrame() const { return lastFrame_; }

 private:
  enum class Got { Line, End, Failed };
  Got readLine(std::string_view& line, bool& last);
  void readHeader();
  bool fail(const std::string& message);
  // The warning for a last line that has no line end and is not whole: it is ignored.
  void warnCutLine();

  LineReader lines_;
  ReplayHeader header_;
  FrameLine frame_;
  std::optional<EndLine> end_;
  bool done_ = false;
  std::int64_t lastFrame_ = 0;
  std::size_t lineNumber_ = 0;
  std::string error_;
  std::string warning_;
};

}  // namespace host
