// Writes a replay file as the run goes: every line reaches the file as soon as it is complete,
// so that a run that is killed leaves all the frames it finished.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/replay/replay_file.h"

namespace host {

class ReplayWriter {
 public:
  // Opens (and empties) the file; check ok() and error().
  explicit ReplayWriter(const std::filesystem::path& file);

  bool ok() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }

  void header(const ReplayHeader& header);
  void frame(const FrameLine& frame);
  void end(const EndLine& end);

 private:
  void flushLine();

  struct Closer {
    // Every line was flushed and checked as it was written.
    void operator()(std::FILE* f) const { static_cast<void>(std::fclose(f)); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::filesystem::path path_;
  std::string error_;
  std::string line_;
  bool writeFailed_ = false;
};

}  // namespace host
