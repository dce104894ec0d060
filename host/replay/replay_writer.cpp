#include "host/replay/replay_writer.h"

#include <cstring>

namespace host {

namespace {

// Whole lines are buffered up to this much (about twenty frames) before a write.
constexpr std::size_t kFlushAt = 64 * 1024;
constexpr int kLevel = 2;

}  // namespace

ReplayWriter::~ReplayWriter() {
  if (compressor_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    compressor_.join();
  }
  if (zlib_) deflateEnd(zlib_.get());
}

bool ReplayWriter::open(const std::filesystem::path& file) {
  gzip_ = file.extension() == ".gz";
  if (!file_.open(file)) return false;
  buffer_.reserve(kFlushAt + 8192);
  if (gzip_) {
    zlib_ = std::make_unique<z_stream>();
    // 15 + 16: a gzip stream with the largest window. Level 2, not the default 6: it compresses
    // twice as fast, and the lines of the frames, which repeat each other, still to about 2.5 %
    // of their size (1.6 % at level 6).
    if (deflateInit2(zlib_.get(), kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      zlib_.reset();
      file_.remove();
      error_ = "cannot write " + file.string() + ": cannot compress it";
      return false;
    }
    compressed_.resize(kFlushAt);
    handed_.reserve(buffer_.capacity());
    compressor_ = std::thread([this] { compress(); });
  }
  return true;
}

bool ReplayWriter::place() {
  waitIdle();
  const bool placed = file_.place();
  if (!placed) writeFailed_.store(true, std::memory_order_release);
  return placed;
}

void ReplayWriter::header(const ReplayHeader& header) {
  AppendHeaderLine(buffer_, header);
  lineDone();
}

void ReplayWriter::frame(const FrameLine& frame) {
  AppendFrameLine(buffer_, frame);
  lineDone();
}

void ReplayWriter::end(const EndLine& end) {
  AppendEndLine(buffer_, end);
  lineDone();
}

void ReplayWriter::lineDone() {
  if (buffer_.size() < kFlushAt) return;
  if (compressor_.joinable()) {
    handOver(Z_SYNC_FLUSH);
  } else {
    flush(buffer_, Z_SYNC_FLUSH);
  }
}

void ReplayWriter::handOver(int zlibFlush) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return handedFlush_ == kNothingHanded; });
    handed_.swap(buffer_);
    handedFlush_ = zlibFlush;
  }
  changed_.notify_all();
}

void ReplayWriter::waitIdle() {
  if (!compressor_.joinable()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return handedFlush_ == kNothingHanded; });
}

void ReplayWriter::compress() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return handedFlush_ != kNothingHanded || quit_; });
    if (handedFlush_ == kNothingHanded) return;
    const int zlibFlush = handedFlush_;
    lock.unlock();
    flush(handed_, zlibFlush);
    lock.lock();
    handedFlush_ = kNothingHanded;
    changed_.notify_all();
  }
}

bool ReplayWriter::flush(std::string& lines, int zlibFlush) {
  if (writeFailed_.load(std::memory_order_acquire) || file_.failed() || !error_.empty()) {
    lines.clear();
    return false;
  }
  std::size_t written = 0;
  bool ok = true;
  if (!gzip_) {
    ok = file_.write(lines, written);
    if (!ok && file_.seekable()) {
      // Keep what ends with a line end of what reached the file.
      const std::size_t lf = std::string_view(lines.data(), written).rfind('\n');
      static_cast<void>(file_.truncate(whole_ + (lf == std::string_view::npos ? 0 : lf + 1)));
    }
  } else {
    // A sync flush ends every buffer on a byte boundary that a reader can decompress up to.
    z_stream& z = *zlib_;
    z.next_in = reinterpret_cast<Bytef*>(lines.data());
    z.avail_in = static_cast<uInt>(lines.size());
    do {
      z.next_out = compressed_.data();
      z.avail_out = static_cast<uInt>(compressed_.size());
      if (deflate(&z, zlibFlush) == Z_STREAM_ERROR) break;  // only for a broken stream
      const std::size_t have = compressed_.size() - z.avail_out;
      ok = file_.write({reinterpret_cast<const char*>(compressed_.data()), have}, written);
    } while (ok && z.avail_out == 0);
    if (!ok && file_.seekable()) static_cast<void>(file_.truncate(whole_));
  }
  lines.clear();
  if (ok) {
    whole_ = file_.size();
  } else {
    writeFailed_.store(true, std::memory_order_release);
  }
  return ok;
}

bool ReplayWriter::finish() {
  if (compressor_.joinable()) {
    handOver(Z_FINISH);
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    compressor_.join();
  } else if (file_.isOpen()) {
    flush(buffer_, Z_FINISH);
  }
  if (!file_.isOpen()) return !failed();
  return file_.close() && place();
}

}  // namespace host
