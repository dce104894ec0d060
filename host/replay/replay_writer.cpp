#include "host/replay/replay_writer.h"

#include <algorithm>

namespace host {

namespace {

// Whole lines are buffered up to this much (about twenty frames) before a write.
constexpr std::size_t kFlushAt = 64 * 1024;
// A gzip member holds four times as much: each starts without the lines before it to refer to,
// so that longer members compress better (3 % of the lines' size instead of 4).
constexpr std::size_t kMemberAt = 4 * kFlushAt;
// Level 2, not zlib's default 6: it compresses twice as fast, and the lines of the frames, which
// repeat each other, still come to about 3 % of their size (2 % at level 6).
constexpr int kLevel = 2;
// At most this many buffers on their way to the file, besides the one being filled.
constexpr std::size_t kInFlight = 8;

// Compressors beside the run's own thread: a few, where the machine has the cores.
unsigned CompressorCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
}

}  // namespace

ReplayWriter::~ReplayWriter() {
  stopCompressors();
}

void ReplayWriter::stopCompressors() {
  if (compressors_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : compressors_) t.join();
  compressors_.clear();
}

bool ReplayWriter::open(const std::filesystem::path& file) {
  gzip_ = file.extension() == ".gz";
  if (!file_.open(file)) return false;
  flushAt_ = gzip_ ? kMemberAt : kFlushAt;
  buffer_.reserve(flushAt_ + 8192);
  if (gzip_) {
    try {
      for (unsigned i = CompressorCount(); i > 0; --i)
        compressors_.emplace_back([this] { compress(); });
    } catch (const std::system_error&) {
      stopCompressors();
      file_.remove();
      error_ = "cannot write " + file.string() + ": cannot start its compression";
      return false;
    }
  }
  return true;
}

void ReplayWriter::header(const ReplayHeader& header) {
  AppendHeaderLine(buffer_, header);
  // The header reaches the file at once (a gzip file: as a member of its own), and then the file
  // its name.
  bool written = false;
  if (gzip_) {
    handOver();
    waitIdle();
    written = !failed();
  } else {
    written = flush();
  }
  if (written) static_cast<void>(place_ ? place_() : file_.place());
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
  if (buffer_.size() < flushAt_) return;
  if (gzip_) {
    handOver();
  } else {
    flush();
  }
}

void ReplayWriter::handOver() {
  auto chunk = std::make_unique<Chunk>();
  chunk->lines.reserve(flushAt_ + 8192);
  chunk->lines.swap(buffer_);
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return chunks_.size() < kInFlight; });
    chunks_.push_back(std::move(chunk));
  }
  changed_.notify_all();
}

void ReplayWriter::waitIdle() {
  if (compressors_.empty()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return chunks_.empty() && !writing_; });
}

void ReplayWriter::compress() {
  // 15 + 16: a gzip member with the largest window.
  z_stream z{};
  const bool ready = deflateInit2(&z, kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto untaken = [this] {
      return std::find_if(chunks_.begin(), chunks_.end(), [](const auto& c) { return !c->taken; });
    };
    changed_.wait(lock, [&] { return quit_ || untaken() != chunks_.end(); });
    const auto next = untaken();
    if (next == chunks_.end()) break;
    Chunk& chunk = **next;
    chunk.taken = true;
    lock.unlock();
    // The member is compressed in one call into room for the worst case.
    bool compressed = false;
    if (writeFailed_.load(std::memory_order_acquire)) {
      compressed = true;  // nothing more is written
    } else if (ready && deflateReset(&z) == Z_OK) {
      chunk.member.resize(deflateBound(&z, chunk.lines.size()));
      chunk.memberSize = 0;
      z.next_in = reinterpret_cast<Bytef*>(chunk.lines.data());
      z.avail_in = static_cast<uInt>(chunk.lines.size());
      z.next_out = reinterpret_cast<Bytef*>(chunk.member.data());
      z.avail_out = static_cast<uInt>(chunk.member.size());
      compressed = deflate(&z, Z_FINISH) == Z_STREAM_END;
      chunk.memberSize = chunk.member.size() - z.avail_out;
    }
    lock.lock();
    if (!compressed && compressError_.empty()) {
      compressError_ = "cannot write " + file_.target().string() + ": cannot compress it";
      writeFailed_.store(true, std::memory_order_release);
    }
    chunk.done = true;
    // Whoever finds the front chunks compressed writes them, one thread at a time, in order.
    while (!writing_ && !chunks_.empty() && chunks_.front()->done) {
      writing_ = true;
      const std::unique_ptr<Chunk> front = std::move(chunks_.front());
      chunks_.pop_front();
      lock.unlock();
      writeMember({reinterpret_cast<const char*>(front->member.data()), front->memberSize});
      lock.lock();
      writing_ = false;
    }
    changed_.notify_all();
  }
  if (ready) deflateEnd(&z);
}

void ReplayWriter::writeMember(std::string_view member) {
  if (writeFailed_.load(std::memory_order_acquire) || file_.failed()) return;
  if (file_.write(member)) {
    whole_ = file_.size();
    return;
  }
  if (file_.seekable()) static_cast<void>(file_.truncate(whole_));
  writeFailed_.store(true, std::memory_order_release);
}

bool ReplayWriter::flush() {
  if (failed()) {
    buffer_.clear();
    return false;
  }
  std::size_t written = 0;
  const bool ok = file_.write(buffer_, written);
  if (!ok && file_.seekable()) {
    // Keep what ends with a line end of what reached the file.
    const std::size_t lf = std::string_view(buffer_.data(), written).rfind('\n');
    static_cast<void>(file_.truncate(whole_ + (lf == std::string_view::npos ? 0 : lf + 1)));
  }
  buffer_.clear();
  if (ok) whole_ = file_.size();
  return ok;
}

bool ReplayWriter::finish() {
  if (!compressors_.empty()) {
    // The last buffer, even an empty one: a file of no lines is still a gzip file.
    handOver();
    waitIdle();
    stopCompressors();
  } else if (file_.isOpen()) {
    flush();
  }
  if (!file_.isOpen()) return !failed();
  if (!file_.placed() && !failed()) file_.place();
  return file_.placed() && file_.close() && !failed();
}

}  // namespace host
