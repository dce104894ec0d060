// OutputFile's calls of the file system on POSIX systems: a new file made without a name
// (O_TMPFILE) takes its name by linkat, so that a kill leaves nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "host/files/output_file_system.h"

namespace host::output_system {

namespace fs = std::filesystem;

Target LookAt(const fs::path& file) {
  Target t;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return t;
  t.exists = true;
  t.regular = S_ISREG(info.st_mode);
  t.folder = S_ISDIR(info.st_mode);
  t.links = info.st_nlink;
  t.mode = info.st_mode & 07777;
  // AT_EACCESS tests the effective user, as open itself will, rather than the real one.
  t.writable = ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
  struct stat folder {};
  const uid_t user = ::geteuid();
  // In a folder with the sticky bit, only root, the file's owner or the folder's owner may rename
  // over a file. Another user's file in a root-owned /tmp of mode 1777 therefore gives false for
  // an ordinary user.
  t.replaceable = ::stat(file.parent_path().c_str(), &folder) != 0 ||
                  (folder.st_mode & S_ISVTX) == 0 || user == 0 || info.st_uid == user ||
                  folder.st_uid == user;
  return t;
}

// The descriptor a name stands for when it is one of this process's: /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, /proc/<this process>/fd/N, or a symbolic link to one of them.
std::optional<int> OwnDescriptor(const fs::path& target) {
  const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
  std::error_code ec;
  fs::path at = fs::absolute(target, ec).lexically_normal();
  // Links are followed one at a time, because resolving the whole path at once would pass through
  // /dev/stdout to the file behind it. The limit of 40 ends a loop of links.
  for (int hop = 0; hop < 40 && !ec; ++hop) {
    const std::string s = at.string();
    if (s == "/dev/stdin") return 0;
    if (s == "/dev/stdout") return 1;
    if (s == "/dev/stderr") return 2;
    for (const std::string& prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), self}) {
      if (!s.starts_with(prefix)) continue;
      int fd = -1;
      const char* first = s.data() + prefix.size();
      const auto [end, why] = std::from_chars(first, s.data() + s.size(), fd);
      // The whole rest of the name must be a number: "/dev/fd/3" gives 3, while "/dev/fd/3x" does
      // not match.
      if (why == std::errc() && end == s.data() + s.size() && end != first) return fd;
    }
    if (!fs::is_symlink(at, ec)) break;
    const fs::path next = fs::read_symlink(at, ec);
    at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
  }
  return std::nullopt;
}

bool WrittenInPlace(const fs::path& resolved) {
  return resolved.string().starts_with("/proc/");
}

int OpenInPlace(const fs::path& file, bool truncate) {
  return ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : 0));
}

int DuplicateDescriptor(int fd) {
  // The duplicate shares the original's offset and append flag. Starting at 3 keeps it off the
  // standard descriptors even when one of them is closed.
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

int CreateNewFile(const fs::path& folder, unsigned mode, fs::path& named) {
  if (mode == 0) {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644; the 0600 keeps the owner's access under any mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = (0666 & ~mask) | 0600;
  }
  named.clear();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  // These three errors can mean that O_TMPFILE is not supported here, so a hidden named file is
  // tried instead; any other error is final.
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  if (fd < 0) {
    if (!MakeHiddenName(folder, named, [&](const fs::path& p) {
          fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          return fd >= 0;
        })) {
      return -1;
    }
  }
  // Set explicitly because the file was created as 0600, and fchmod is not subject to the mask.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    // The cleanup calls may change errno, which the caller reads for its message.
    const int code = errno;
    ::close(fd);
    if (!named.empty()) ::unlink(named.c_str());
    named.clear();
    errno = code;
    return -1;
  }
  return fd;
}

bool NameNewFile(int fd, const fs::path& folder, fs::path& named) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return MakeHiddenName(folder, named, [&](const fs::path& p) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, p.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

// A second hard link, not a copy: renaming it back restores the very same file.
bool LinkBackup(const fs::path& file, fs::path& backup) {
  return MakeHiddenName(file.parent_path(), backup,
                        [&](const fs::path& p) { return ::link(file.c_str(), p.c_str()) == 0; });
}

// linkat fails if the name is already taken, so this cannot replace a file; Place then goes on to
// a hidden name and a rename.
bool LinkAs(int fd, const fs::path& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool ProcessEnded(int pid) {
  // Signal 0 only tests for the process. EPERM means it exists under another user, so only ESRCH
  // counts as ended.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

int ProcessId() {
  return static_cast<int>(::getpid());
}

bool StillHolds(const fs::path& name, int fd) {
  struct stat named {
  }, open{};
  return ::stat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// At most 1 GiB a call, so that what one call wrote fits its result.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

int WriteSome(int fd, const char* data, std::size_t size) {
  size = std::min(size, kMostAtOnce);
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<int>(n);
  }
}

int WriteSomeAt(int fd, const char* data, std::size_t size, std::uint64_t offset) {
  size = std::min(size, kMostAtOnce);
  for (;;) {
    // pwrite leaves the descriptor's offset alone, so the next WriteSome still continues where the
    // last one stopped.
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return static_cast<int>(n);
  }
}

bool CutTo(int fd, std::uint64_t size) {
  // ftruncate does not move the offset. After cutting 100 bytes to 60, a write without the seek
  // would land at 100 and leave a gap of zeros.
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         ::lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0;
}

bool CloseFile(int fd) {
  // An interrupted close counts as done: Linux has released the descriptor by then, and a second
  // close could hit one opened since.
  return ::close(fd) == 0 || errno == EINTR;
}

bool Rename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void Unlink(const fs::path& file) {
  ::unlink(file.c_str());
}

}  // namespace host::output_system
