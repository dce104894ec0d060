#include "host/replay/line_reader.h"

#include <fcntl.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "game/crc32.h"
#include "host/files/file_errors.h"
#include "host/files/interruption.h"

namespace host {

namespace {

// Read and inflate this much at a time. Once the inflating thread runs, it keeps up to kAhead
// blocks (8 MiB of text) ready, so that a moment without a processor core for it costs the
// reader nothing; it starts after kInline blocks, so that a short file costs no thread.
constexpr std::size_t kBlock = std::size_t{1} << 18;
constexpr std::size_t kAhead = 32;
constexpr int kInline = 4;

// A block's bytes, not cleared; null when there is no memory for them.
std::unique_ptr<char[]> NewBytes() {
  return std::unique_ptr<char[]>(new (std::nothrow) char[kBlock]);
}

std::string OutOfMemory(const std::filesystem::path& name) {
  return CannotOpenText("cannot read", name, ENOMEM);
}

// The POSIX reads, in functions of their own: what one read(2) gives (-1 with errno).
long ReadSome(int fd, char* into, std::size_t size) {
  return static_cast<long>(::read(fd, into, size));
}

void CloseFile(int fd) {
  ::close(fd);
}

// The process may run on one processor only (taskset, a container's quota of one): a thread
// inflating ahead would take its turns from the reader's and switch with it, for nothing
// (a sixth more time for a gzip play-back).
bool OneProcessor() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed) == 1;
#endif
  return std::thread::hardware_concurrency() == 1;
}

}  // namespace

// Where blocks come from: the file read as it is, or inflated (at first on the reader's thread,
// then on one of its own).
class LineReader::Source {
 public:
  Source(int fd, std::filesystem::path name) : fd_(fd), name_(std::move(name)) {}
  ~Source() {
    if (inflater_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stop_ = true;
      }
      changed_.notify_all();
      inflater_.join();
    }
    if (zlibStarted_) inflateEnd(&z_);
    if (fd_ >= 0) CloseFile(fd_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Fills `into` with the next block; the bytes it held are used again.
  void next(Block& into) {
    if (!into.bytes) into.bytes = NewBytes();
    if (!into.bytes) {
      into.error = OutOfMemory(name_);
      into.last = true;
      return;
    }
    if (!started_) {
      start(into);
      return;
    }
    if (!gzip_) {
      read(into);
      return;
    }
    if (!inflater_.joinable()) {
      inflateInto(into);
      if (!into.last && ++inlineBlocks_ == kInline) startThread();
      return;
    }
    std::unique_lock lock(mutex_);
    free_.push_back(std::move(into.bytes));
    changed_.notify_all();
    changed_.wait(lock, [&] { return !filled_.empty(); });
    into = std::move(filled_.front());
    filled_.pop_front();
  }

 private:
  // The first read: gzip's magic bytes, or the first bytes of a plain file.
  void start(Block& into) {
    started_ = true;
    into.size = 0;
    into.last = false;
    // Two bytes at least tell gzip, whatever a pipe gives at a time.
    while (into.size < 2 && !into.last) {
      readMore(into, into.bytes.get() + into.size, kBlock - into.size);
    }
    if (into.size < 2 || static_cast<unsigned char>(into.bytes[0]) != 0x1F ||
        static_cast<unsigned char>(into.bytes[1]) != 0x8B) {
      return;
    }
    gzip_ = true;
    if (!into.error.empty()) return;
    input_ = NewBytes();
    if (!input_) {
      into.error = OutOfMemory(name_);
      into.last = true;
      return;
    }
    std::memcpy(input_.get(), into.bytes.get(), into.size);
    z_.next_in = reinterpret_cast<Bytef*>(input_.get());
    z_.avail_in = static_cast<uInt>(into.size);
    inputEnd_ = into.last;
    // 15 + 16: gzip, with any window.
    if (inflateInit2(&z_, 15 + 16) != Z_OK) {
      into.error = OutOfMemory(name_);
      into.last = true;
      return;
    }
    zlibStarted_ = true;
    CheckOurselves(z_);
    inflateInto(into);
  }

  // Reads once more into `at` (at most `room` bytes) for `b`: its size grows, or it ends.
  void readMore(Block& b, char* at, std::size_t room) {
    for (;;) {
      const long got = ReadSome(fd_, at, room);
      if (got < 0 && errno == EINTR && !Interrupted()) continue;
      if (got < 0) {
        b.interrupted = errno == EINTR;
        b.error = b.interrupted ? "interrupted" : CannotOpenText("cannot read", name_, errno);
      }
      if (got <= 0) {
        b.last = true;
        return;
      }
      b.size += static_cast<std::size_t>(got);
      return;
    }
  }

  // A plain file: whatever one read gives, so that a pipe's lines are seen as they come.
  void read(Block& b) {
    b.size = 0;
    b.last = false;
    readMore(b, b.bytes.get(), kBlock);
  }

  // More compressed bytes, when all before have been inflated: false at the end or a failure.
  bool refillInput(Block& b) {
    if (inputEnd_) return false;
    keepTail(z_.next_in, static_cast<std::size_t>(z_.next_in - Input()));
    Block raw;
    readMore(raw, input_.get(), kBlock);
    if (!raw.error.empty()) {
      b.error = raw.error;
      b.interrupted = raw.interrupted;
      b.last = true;
      return false;
    }
    inputEnd_ = raw.last;
    z_.next_in = reinterpret_cast<Bytef*>(input_.get());
    z_.avail_in = static_cast<uInt>(raw.size);
    return raw.size > 0;
  }

  // Inflates into `b` until it is full, the input waits (a pipe) or the stream ends.
  void inflateInto(Block& b) {
    b.size = 0;
    b.last = false;
    while (b.size < kBlock) {
      if (z_.avail_in == 0) {
        // What a pipe has given so far is handed out before waiting for more.
        if (b.size > 0 && !inputEnd_) return;
        if (!refillInput(b)) {
          // Cut short (a recording killed while it was written): what it holds, then the end.
          b.last = true;
          return;
        }
      }
      z_.next_out = reinterpret_cast<Bytef*>(b.bytes.get() + b.size);
      z_.avail_out = static_cast<uInt>(kBlock - b.size);
      const int result = inflate(&z_, Z_NO_FLUSH);
      const std::size_t before = b.size;
      b.size = kBlock - z_.avail_out;
      crc_ = prog::Crc32(
          {reinterpret_cast<const std::uint8_t*>(b.bytes.get()) + before, b.size - before}, crc_);
      if (result == Z_STREAM_END) {
        if (const char* wrong = checkTrailer()) {
          b.error = "cannot read " + name_.string() + ": " + wrong + " (after " +
                    std::to_string(z_.total_out + produced_) + " bytes of text)";
          b.last = true;
          return;
        }
        if (!nextMember(b)) return;
      } else if (result == Z_MEM_ERROR) {
        b.error = OutOfMemory(name_);
        b.last = true;
        return;
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        b.error = "cannot read " + name_.string() + ": " + (z_.msg ? z_.msg : "not gzip data") +
                  " (after " + std::to_string(z_.total_out + produced_) + " bytes of text)";
        b.last = true;
        return;
      }
    }
  }

  // After a gzip member: another one goes on, the end of the file ends; anything else is an
  // error. False when nothing follows.
  bool nextMember(Block& b) {
    produced_ += z_.total_out;
    consumed_ += z_.total_in;
    if (z_.avail_in == 0 && !refillInput(b)) {
      b.last = true;
      return false;
    }
    if (z_.avail_in == 1 && z_.next_in[0] == 0x1F) {
      // The second magic byte may come in the next read: keep the first at the start.
      input_[0] = 0x1F;
      Block raw;
      if (!inputEnd_) readMore(raw, input_.get() + 1, kBlock - 1);
      inputEnd_ = inputEnd_ || raw.last;
      z_.next_in = reinterpret_cast<Bytef*>(input_.get());
      z_.avail_in = static_cast<uInt>(1 + raw.size);
    }
    if (z_.avail_in < 2 || z_.next_in[0] != 0x1F || z_.next_in[1] != 0x8B) {
      b.error = "cannot read " + name_.string() + ": data after the end of its gzip stream (at " +
                "byte " + std::to_string(consumed_) + ")";
      b.last = true;
      return false;
    }
    inflateReset(&z_);
    CheckOurselves(z_);
    crc_ = 0;
    return true;
  }

  // zlib's own CRC-32 of the text is left out (it is most of inflating's cost); the member's
  // trailer is checked against prog::Crc32's instead, as zlib would: its CRC, then its length.
  // False where zlib cannot leave it out; it then checks as well, which costs time, not exactness.
  static bool CheckOurselves(z_stream& z) { return inflateValidate(&z, 0) == Z_OK; }

  const Bytef* Input() const { return reinterpret_cast<const Bytef*>(input_.get()); }

  // The last 8 bytes inflate has taken, with `consumed` more taken from `end` back.
  std::array<std::uint8_t, 8> lastTaken(const Bytef* end, std::size_t consumed) const {
    std::array<std::uint8_t, 8> last = tail_;
    const std::size_t take = std::min<std::size_t>(consumed, last.size());
    std::memmove(last.data(), last.data() + take, last.size() - take);
    std::memcpy(last.data() + last.size() - take, end - take, take);
    return last;
  }
  void keepTail(const Bytef* end, std::size_t consumed) { tail_ = lastTaken(end, consumed); }

  // At a member's end, the 8 bytes just taken are its CRC-32 and length (little-endian): why
  // they are wrong, or null.
  const char* checkTrailer() const {
    const std::array<std::uint8_t, 8> trailer =
        lastTaken(z_.next_in, static_cast<std::size_t>(z_.next_in - Input()));
    const auto word = [&](int at) {
      return static_cast<std::uint32_t>(trailer[at]) | trailer[at + 1] << 8 |
             trailer[at + 2] << 16 | static_cast<std::uint32_t>(trailer[at + 3]) << 24;
    };
    if (word(0) != crc_) return "incorrect data check";
    if (word(4) != static_cast<std::uint32_t>(z_.total_out)) return "incorrect length check";
    return nullptr;
  }

  // From here on blocks are inflated ahead on a thread; where none can start or there is one
  // processor, here as before.
  void startThread() {
    if (OneProcessor()) return;
    try {
      inflater_ = std::thread([this] { inflateAhead(); });
    } catch (const std::system_error&) {
    }
  }

  void inflateAhead() {
    std::size_t made = 0;
    for (;;) {
      Block b;
      {
        std::unique_lock lock(mutex_);
        // A new block while there are fewer than kAhead, else the next one given back.
        changed_.wait(lock, [&] { return stop_ || !free_.empty() || made < kAhead; });
        if (stop_) return;
        if (!free_.empty()) {
          b.bytes = std::move(free_.back());
          free_.pop_back();
        }
      }
      if (!b.bytes) {
        b.bytes = NewBytes();
        ++made;
      }
      if (!b.bytes) {
        b.bytes.reset();
        b.error = OutOfMemory(name_);
        b.last = true;
      } else {
        inflateInto(b);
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
  bool started_ = false;
  bool gzip_ = false;
  // The inflating, once gzip_.
  z_stream z_{};
  bool zlibStarted_ = false;
  std::unique_ptr<char[]> input_;
  bool inputEnd_ = false;
  std::uint64_t produced_ = 0, consumed_ = 0;  // by the members before this one
  std::uint32_t crc_ = 0;                      // of this member's text so far
  std::array<std::uint8_t, 8> tail_{};         // the last bytes taken of the inputs before
  int inlineBlocks_ = 0;
  // The thread, once started.
  std::thread inflater_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> filled_;
  std::vector<std::unique_ptr<char[]>> free_;
  bool stop_ = false;
};

LineReader::LineReader(std::string_view text) : text_(text), atEnd_(true) {}

LineReader::LineReader(const std::filesystem::path& file) {
  int fd = -1;
  // A FIFO without a writer waits here: a signal that asks the program to stop ends the wait.
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR && !Interrupted());
  struct stat info {};
  if (fd < 0 && errno == EINTR) {
    interrupted_ = true;
    error_ = "interrupted";
    return;
  }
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
  source_ = std::make_unique<Source>(fd, file);
}

LineReader::~LineReader() = default;

bool LineReader::refill() {
  source_->next(block_);
  if (!block_.error.empty()) {
    error_ = block_.error;
    interrupted_ = block_.interrupted;
    return false;
  }
  text_ = std::string_view(block_.bytes.get(), block_.size);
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
