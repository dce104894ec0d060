#include "host/replay/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "host/files/file_errors.h"

namespace host {

namespace {

// Read this much at a time. An inflating thread keeps up to kAhead blocks (8 MiB of text) ready,
// so that a moment without a processor core for it costs the reader nothing.
constexpr std::size_t kBlock = std::size_t{1} << 18;
constexpr std::size_t kAhead = 32;

LineReader::Block NewBlock() {
  LineReader::Block b;
  b.bytes.resize(kBlock);
  return b;
}

}  // namespace

// Where blocks come from: the file read as it is, or a thread that inflates it.
class LineReader::Source {
 public:
  Source(int fd, std::filesystem::path name, bool gzip) : fd_(fd), name_(std::move(name)) {
    if (!gzip) return;
    gz_ = gzdopen(fd_, "rb");
    fd_ = -1;  // the gzFile closes it
    if (!gz_) return;
    gzbuffer(gz_, 256 * 1024);
    for (std::size_t i = 0; i < kAhead + 1; ++i) free_.push_back(NewBlock());
    inflater_ = std::thread([this] { inflate(); });
  }
  ~Source() {
    if (inflater_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stop_ = true;
      }
      changed_.notify_all();
      inflater_.join();
    }
    // Only read: nothing closing could report matters.
    // cppcheck-suppress doubleFree ; closed once, here: cppcheck follows gzclose into the loop
    if (gz_) static_cast<void>(gzclose(gz_));
    if (fd_ >= 0) ::close(fd_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool opened() const { return fd_ >= 0 || gz_; }

  // Fills `into` with the next block; the block it held goes back to be filled again.
  void next(Block& into) {
    if (!gz_) {
      if (into.bytes.empty()) into = NewBlock();
      read(into);
      return;
    }
    std::unique_lock lock(mutex_);
    if (!into.bytes.empty()) free_.push_back(std::move(into));
    changed_.notify_all();
    changed_.wait(lock, [&] { return !filled_.empty(); });
    into = std::move(filled_.front());
    filled_.pop_front();
  }

 private:
  void read(Block& b) {
    b.size = 0;
    while (b.size < kBlock) {
      const ssize_t got = ::read(fd_, b.bytes.data() + b.size, kBlock - b.size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) b.error = CannotOpenText("cannot read", name_, errno);
      if (got <= 0) {
        b.last = true;
        return;
      }
      b.size += static_cast<std::size_t>(got);
    }
  }

  void inflate() {
    for (;;) {
      Block b;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || !free_.empty(); });
        if (stop_) return;
        b = std::move(free_.back());
        free_.pop_back();
      }
      b.size = 0;
      b.last = false;
      while (b.size < kBlock) {
        const int got =
            gzread(gz_, b.bytes.data() + b.size, static_cast<unsigned>(kBlock - b.size));
        if (got < 0) {
          int code = 0;
          // zlib's message starts with the name it was given, "<fd:3>: ".
          std::string_view why = gzerror(gz_, &code);
          if (const auto colon = why.find(": ");
              why.starts_with("<fd:") && colon != std::string_view::npos) {
            why.remove_prefix(colon + 2);
          }
          b.error = code == Z_ERRNO ? CannotOpenText("cannot read", name_, errno)
                                    : "cannot read " + name_.string() + ": " + std::string(why);
        }
        // A gzip stream that stops short (a recording killed while it was written) gives what
        // it holds and then ends, as a plain file cut short would.
        if (got <= 0) {
          b.last = true;
          break;
        }
        b.size += static_cast<std::size_t>(got);
      }
      const bool last = b.last;
      {
        std::lock_guard lock(mutex_);
        filled_.push_back(std::move(b));
      }
      changed_.notify_all();
      if (last) return;
    }
  }

  int fd_;
  std::filesystem::path name_;
  gzFile gz_ = nullptr;
  std::thread inflater_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> filled_;
  std::vector<Block> free_;
  bool stop_ = false;
};

LineReader::LineReader(std::string_view text) : text_(text), atEnd_(true) {}

LineReader::LineReader(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    error_ = CannotOpenText("cannot read", file, errno);
    if (fd >= 0) ::close(fd);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    error_ = "cannot read " + file.string() + ": it is a folder";
    return;
  }
  // gzip's magic bytes, read where they are so that a pipe loses nothing: a file that is not
  // seekable is read as it is.
  unsigned char magic[2] = {0, 0};
  const bool gzip = ::pread(fd, magic, 2, 0) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
  source_ = std::make_unique<Source>(fd, file, gzip);
  if (!source_->opened()) error_ = "cannot read " + file.string() + ": cannot decompress it";
}

LineReader::~LineReader() = default;

bool LineReader::refill() {
  source_->next(block_);
  if (!block_.error.empty()) {
    error_ = block_.error;
    return false;
  }
  text_ = std::string_view(block_.bytes.data(), block_.size);
  atEnd_ = block_.last;
  return true;
}

LineReader::Result LineReader::next(std::string_view& line) {
  if (!error_.empty()) return Result::Error;
  if (tooLong_) return Result::TooLong;
  if (carryHandedOut_) {
    carry_.clear();
    carryHandedOut_ = false;
  }
  // A line that begins in one block and ends in another is gathered in carry_; every other line
  // is handed out where it lies.
  for (;;) {
    const void* lf = text_.empty() ? nullptr : std::memchr(text_.data(), '\n', text_.size());
    const std::size_t length =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) : text_.size();
    if (carry_.size() + length > kLongestLine) break;
    if (lf) {
      if (carry_.empty()) {
        line = text_.substr(0, length);
      } else {
        carry_.append(text_.data(), length);
        line = carry_;
        carryHandedOut_ = true;
      }
      text_.remove_prefix(length + 1);
      return Result::Line;
    }
    carry_.append(text_);
    text_ = {};
    if (atEnd_) {
      if (carry_.empty()) return Result::End;
      line = carry_;
      carryHandedOut_ = true;
      return Result::CutLine;
    }
    if (!refill()) return Result::Error;
  }
  tooLong_ = true;
  return Result::TooLong;
}

}  // namespace host
