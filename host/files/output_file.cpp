#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/files/file_errors.h"

namespace host {

namespace fs = std::filesystem;

OutputFile::~OutputFile() {
  if (!placed_) {
    remove();
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool OutputFile::fail(std::string_view doing, int code) {
  if (error_.empty()) error_ = CannotOpenText(doing, target_, code);
  return false;
}

bool OutputFile::open(const fs::path& target) {
  target_ = target;
  std::error_code ec;
  resolved_ = fs::weakly_canonical(target, ec);
  if (ec) resolved_ = target;
  struct stat info {};
  const bool exists = ::stat(resolved_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    error_ = "cannot write " + target.string() + ": it is a folder";
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    fd_ = ::open(resolved_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return fail("cannot write", errno);
    placed_ = true;
    return true;
  }
  // ".name.XXXXXX" beside the file: the same file system, so that the rename is one step.
  std::string hidden(".");
  hidden.append(resolved_.filename().string()).append(".XXXXXX");
  std::string name = (resolved_.parent_path() / hidden).string();
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return fail("cannot write", errno);
  temporary_ = name;
  seekable_ = true;
  // mkstemp's file is private to its owner; the output gets the mode a new file would, or the
  // mode of the file it replaces.
  mode_t mode = 0;
  if (exists) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Its owner can always read and write it (a umask of 0777 would leave the file unreadable).
    mode = (0666 & ~mask) | 0600;
  }
  if (::fchmod(fd_, mode) != 0) return fail("cannot write", errno);
  return true;
}

bool OutputFile::write(std::string_view data, std::size_t& written) {
  written = 0;
  if (fd_ < 0 || failed()) return false;
  while (written < data.size()) {
    const ssize_t n = ::write(fd_, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      size_ += written;
      return fail("cannot write", n < 0 ? errno : ENOSPC);
    }
    written += static_cast<std::size_t>(n);
  }
  size_ += written;
  return true;
}

bool OutputFile::writeAt(std::uint64_t offset, std::string_view data) {
  if (fd_ < 0 || failed()) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n =
        ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::truncate(std::uint64_t size) {
  if (fd_ < 0 || !seekable_) return false;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
    return fail("cannot write", errno);
  }
  size_ = size;
  return true;
}

bool OutputFile::place() {
  if (placed_) return true;
  if (temporary_.empty() || failed()) return false;
  if (::rename(temporary_.c_str(), resolved_.c_str()) != 0) return fail("cannot write", errno);
  placed_ = true;
  return true;
}

bool OutputFile::close() {
  if (fd_ < 0) return !failed();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return fail("cannot write", errno);
  return !failed();
}

void OutputFile::remove() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!placed_) {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  } else if (seekable_) {
    ::unlink(resolved_.c_str());
  }
  temporary_.clear();
}

}  // namespace host
