// Writes a replay file as the run goes, gzip-compressed when its name ends in ".gz". Lines are
// gathered in a buffer that holds whole lines only and reaches the file a buffer at a time, so
// that a kill or a full disk leaves whole frames: after a failed write the file is cut back to
// its last whole line (its last complete gzip flush), and nothing more is written. The file
// takes its name only once its header line has reached it, so that a kill at any moment leaves
// under the name either what was there before or a recording that plays.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "host/replay/replay_file.h"

namespace host {

class ReplayWriter {
 public:
  ReplayWriter() = default;
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  // Opens the file under a temporary name beside it; false (with error()) if it cannot be.
  bool open(const std::filesystem::path& file);
  // How the file takes its name once the header is in it (with the run's other outputs, all or
  // none); by default it takes it alone.
  void placeWith(std::function<bool()> place) { place_ = std::move(place); }
  OutputFile& file() { return file_; }

  void header(const ReplayHeader& header);
  void frame(const FrameLine& frame);
  void end(const EndLine& end);
  // Writes what is buffered and closes the file; false if any write failed.
  bool finish();

  bool failed() const { return file_.failed() || !error_.empty(); }
  const std::string& error() const { return error_.empty() ? file_.error() : error_; }
  const std::filesystem::path& path() const { return file_.target(); }

 private:
  void lineDone();
  bool flush(int zlibFlush);

  OutputFile file_;
  std::string buffer_;
  bool gzip_ = false;
  std::unique_ptr<z_stream> zlib_;
  std::vector<unsigned char> compressed_;
  std::uint64_t whole_ = 0;  // bytes of the file that end with a whole line
  std::string error_;        // a failure that is not the file's
  std::function<bool()> place_;
};

}  // namespace host
