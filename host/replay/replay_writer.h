// Writes a replay file as the run goes, gzip-compressed when its name ends in ".gz". Lines are
// gathered in a buffer that holds whole lines only and reaches the file a buffer at a time, so
// that a kill or a full disk leaves whole frames: after a failed write the file is cut back to
// its last whole line, and nothing more is written. A gzip file is written as a gzip member for
// each buffer (gzip readers take the members one after another as one text): a few threads
// compress the buffers while the run fills the next ones, and they reach the file in order, so
// that a failure cuts the file back to its last whole member. A failure there is seen by failed()
// a few buffers later. The file takes its name only once its header line has reached it, so that
// a kill at any moment leaves under the name either what was there before or a recording that
// plays.
#pragma once

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
  // How the file takes its name once the header is in it (with the run's other outputs, all or
  // none); by default it takes it alone.
  void placeWith(std::function<bool()> place) { place_ = std::move(place); }
  OutputFile& file() { return file_; }

  void header(const ReplayHeader& header);
  void frame(const FrameLine& frame);
  void end(const EndLine& end);
  // Writes what is buffered and closes the file; false if any write failed.
  bool finish();

  bool failed() const {
    return writeFailed_.load(std::memory_order_acquire) || !error_.empty() ||
           (compressors_.empty() && file_.failed());
  }
  // Once failed() says so.
  const std::string& error() const {
    if (!error_.empty()) return error_;
    return compressError_.empty() ? file_.error() : compressError_;
  }
  const std::filesystem::path& path() const { return file_.target(); }

 private:
  // A buffer of lines on its way to the file as a gzip member.
  struct Chunk {
    std::string lines;
    std::vector<unsigned char> member;  // room for the worst case
    std::size_t memberSize = 0;
    bool taken = false;  // by a compressor
    bool done = false;   // compressed
  };

  void lineDone();
  // Plain: writes the buffered lines to the file.
  bool flush();
  // gzip: gives the buffered lines to the compressors, first waiting while too many are on
  // their way.
  void handOver();
  void waitIdle();
  void compress();  // a compressor's thread
  // Writes one whole member, or on a failure cuts the file back to the members before it.
  void writeMember(std::string_view member);
  void stopCompressors();

  OutputFile file_;
  std::string buffer_;
  bool gzip_ = false;
  std::size_t flushAt_ = 0;  // the buffer's size at which it is written
  std::uint64_t whole_ = 0;  // bytes of the file that end with a whole line
  std::string error_;        // a failure that is not the file's, on the run's thread
  // A failure on a compressor's thread: its message set before writeFailed_.
  std::string compressError_;
  std::atomic<bool> writeFailed_{false};

  // The compressors' work, in file order; all under mutex_.
  std::deque<std::unique_ptr<Chunk>> chunks_;
  bool writing_ = false;  // a compressor is writing the front chunks
  bool quit_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> compressors_;
  std::function<bool()> place_;
};

}  // namespace host
