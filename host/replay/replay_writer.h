// Writes a replay file as the run goes, gzip-compressed when its name ends in ".gz". Lines are
// gathered in a buffer that holds whole lines only and reaches the file a buffer at a time, so
// that a kill or a full disk leaves whole frames: after a failed write the file is cut back to
// its last whole line (its last complete gzip flush), and nothing more is written. A gzip file's
// buffers are compressed and written on a thread of their own while the run fills the next one;
// a failure there is seen by failed() from the frame after.
#pragma once

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
  // Gives the file its name: from here on, a kill leaves the recording of the frames written.
  bool place();

  void header(const ReplayHeader& header);
  void frame(const FrameLine& frame);
  void end(const EndLine& end);
  // Writes what is buffered and closes the file; false if any write failed.
  bool finish();

  bool failed() const {
    return writeFailed_.load(std::memory_order_acquire) || !error_.empty() ||
           (!compressor_.joinable() && file_.failed());
  }
  // Once failed() says so.
  const std::string& error() const { return error_.empty() ? file_.error() : error_; }
  const std::filesystem::path& path() const { return file_.target(); }

 private:
  void lineDone();
  // Writes `lines` to the file (compressed and ended with `zlibFlush` for gzip) and empties it.
  bool flush(std::string& lines, int zlibFlush);
  // gzip: gives the buffered lines to the compressor, first waiting until it is done with the
  // ones before.
  void handOver(int zlibFlush);
  void waitIdle();
  void compress();  // the compressor's thread

  OutputFile file_;
  std::string buffer_;
  bool gzip_ = false;
  std::unique_ptr<z_stream> zlib_;
  std::vector<unsigned char> compressed_;
  std::uint64_t whole_ = 0;  // bytes of the file that end with a whole line
  std::string error_;        // a failure that is not the file's
  std::atomic<bool> writeFailed_{false};

  // The compressor's work: `handed_` with its flush, or none.
  static constexpr int kNothingHanded = -1;
  std::string handed_;
  int handedFlush_ = kNothingHanded;
  bool quit_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread compressor_;
};

}  // namespace host
