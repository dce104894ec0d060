#include "host/replay/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/files/file_errors.h"

namespace host {

namespace {

// Reads this much at a time; the buffer holds one more block beside the longest line.
constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

struct LineReader::Source {
  gzFile file = nullptr;
  struct stat info {};
  std::filesystem::path name;
  ~Source() {
    // Only read: nothing its closing could report matters.
    if (file) static_cast<void>(gzclose(file));
  }
};

LineReader::LineReader(std::string_view text) : text_(text), atEnd_(true) {}

LineReader::LineReader(const std::filesystem::path& file) : source_(std::make_unique<Source>()) {
  source_->name = file;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &source_->info) != 0) {
    error_ = CannotOpenText("cannot read", file, errno);
    if (fd >= 0) ::close(fd);
    return;
  }
  if (S_ISDIR(source_->info.st_mode)) {
    ::close(fd);
    error_ = "cannot read " + file.string() + ": it is a folder";
    return;
  }
  // zlib reads a file without gzip's magic bytes as it is, straight into the buffer given.
  source_->file = gzdopen(fd, "rb");
  if (!source_->file) {
    ::close(fd);
    error_ = "cannot read " + file.string() + ": out of memory";
    return;
  }
  gzbuffer(source_->file, 256 * 1024);
  buffer_.resize(kLongestLine + 1 + kBlock);
}

LineReader::~LineReader() = default;

bool LineReader::identity(unsigned long& device, unsigned long& inode) const {
  if (!source_ || !source_->file) return false;
  device = source_->info.st_dev;
  inode = source_->info.st_ino;
  return true;
}

bool LineReader::refill() {
  // What is left is the start of a line: it moves to the front, the rest is filled.
  if (!text_.empty() && text_.data() != buffer_.data()) {
    std::memmove(buffer_.data(), text_.data(), text_.size());
  }
  filled_ = text_.size();
  while (filled_ < buffer_.size()) {
    const std::size_t room = std::min<std::size_t>(buffer_.size() - filled_, kBlock);
    const int got = gzread(source_->file, buffer_.data() + filled_, static_cast<unsigned>(room));
    if (got < 0) {
      int code = 0;
      const char* why = gzerror(source_->file, &code);
      error_ = "cannot read " + source_->name.string() + ": " +
               (code == Z_ERRNO ? std::string(std::strerror(errno)) : std::string(why));
      return false;
    }
    if (got == 0) {
      // A gzip stream that stops short (a recording killed while it was written) gives what it
      // holds, and then ends as a plain file cut short would.
      atEnd_ = true;
      break;
    }
    filled_ += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < room || filled_ > kLongestLine) break;
  }
  text_ = std::string_view(buffer_.data(), filled_);
  return true;
}

LineReader::Result LineReader::next(std::string_view& line) {
  if (!error_.empty()) return Result::Error;
  if (tooLong_) return Result::TooLong;
  for (;;) {
    const void* lf = std::memchr(text_.data(), '\n', text_.size());
    if (lf) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data());
      if (length > kLongestLine) break;
      line = text_.substr(0, length);
      text_.remove_prefix(length + 1);
      return Result::Line;
    }
    if (text_.size() > kLongestLine) break;
    if (atEnd_) {
      if (text_.empty()) return Result::End;
      line = text_;
      text_ = {};
      return Result::CutLine;
    }
    if (!refill()) return Result::Error;
  }
  tooLong_ = true;
  return Result::TooLong;
}

}  // namespace host
