#include "host/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include "host/files/file_errors.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// What a name is, seen before it is written.
struct Target {
  bool exists = false;
  bool regular = false;
  bool folder = false;
  bool writable = true;
  bool replaceable = true;  // by a rename: a sticky folder lets only the file's owner do it
  unsigned long links = 0;
  unsigned long device = 0, inode = 0;
  unsigned mode = 0;
};

// The POSIX calls behind OutputFile, each in a function of its own.
Target LookAt(const fs::path& file);
std::optional<int> OwnDescriptor(const fs::path& target);
int OpenInPlace(const fs::path& file, bool truncate);
int DuplicateDescriptor(int fd);
int CreateNewFile(const fs::path& folder, unsigned mode, fs::path& named);
bool NameNewFile(int fd, const fs::path& folder, fs::path& named);
bool LinkBackup(const fs::path& file, fs::path& backup);
bool LinkAs(int fd, const fs::path& name);
void RemoveLeftovers(const fs::path& folder);
bool StillHolds(const fs::path& name, int fd);
int WriteSome(int fd, const char* data, std::size_t size);
int WriteSomeAt(int fd, const char* data, std::size_t size, std::uint64_t offset);
bool CutTo(int fd, std::uint64_t size);
bool CloseFile(int fd);
bool Rename(const fs::path& from, const fs::path& to);
void Unlink(const fs::path& file);

}  // namespace

OutputFile::~OutputFile() {
  if (!placed_) {
    remove();
  } else if (fd_ >= 0) {
    CloseFile(fd_);
  }
}

bool OutputFile::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool OutputFile::failErrno(std::string_view doing, int code) {
  return fail(CannotOpenText(doing, target_, code));
}

bool OutputFile::open(const fs::path& target) {
  target_ = target;
  if (const auto own = OwnDescriptor(target)) {
    // One of the program's own descriptors (the shell's `>> log` behind /dev/stdout): written
    // where it stands, with its offset and its appending, as the shell opened it.
    fd_ = DuplicateDescriptor(*own);
    if (fd_ < 0) return failErrno("cannot write", errno);
    placed_ = true;
    return true;
  }
  std::error_code ec;
  // Absolute first: a name not taken yet is then spelt one way however it was given.
  resolved_ = fs::weakly_canonical(fs::absolute(target, ec), ec);
  if (ec) resolved_ = fs::absolute(target, ec).lexically_normal();
  // A second name that a killed run left would make the file look hard-linked.
  RemoveLeftovers(resolved_.parent_path());
  const Target t = LookAt(resolved_);
  if (t.folder) return fail("cannot write " + target.string() + ": it is a folder");
  if (t.exists && !t.regular) {
    // A device, a pipe, a terminal; or a file behind /proc, which the shell would truncate.
    fd_ = OpenInPlace(resolved_, false);
    if (fd_ < 0) return failErrno("cannot write", errno);
    placed_ = true;
    return true;
  }
  if (resolved_.string().starts_with("/proc/")) {
    fd_ = OpenInPlace(resolved_, true);
    if (fd_ < 0) return failErrno("cannot write", errno);
    placed_ = true;
    return true;
  }
  if (t.exists && !t.writable) return failErrno("cannot write", EACCES);
  // Another user's file in a folder such as /tmp: the shell would write it in place, but a new
  // file cannot take its name.
  if (t.exists && !t.replaceable) return failErrno("cannot write", EPERM);
  if (t.exists && t.links > 1) {
    return fail("cannot write " + target.string() + ": it has " + std::to_string(t.links) +
                " names (hard links), and a new file under this one would part them: remove "
                "it first, or name another file");
  }
  replaced_ = t.exists;
  // The new file gets the mode of the file it replaces, or the mode a new file would.
  fd_ = CreateNewFile(resolved_.parent_path(), t.exists ? t.mode : 0, temporary_);
  if (fd_ < 0) return failErrno("cannot write", errno);
  unnamed_ = temporary_.empty();
  seekable_ = true;
  return true;
}

bool OutputFile::write(std::string_view data, std::size_t& written) {
  written = 0;
  if (fd_ < 0 || failed()) return false;
  while (written < data.size()) {
    const int n = WriteSome(fd_, data.data() + written, data.size() - written);
    if (n <= 0) {
      size_ += written;
      return failErrno("cannot write", n < 0 ? errno : ENOSPC);
    }
    written += static_cast<std::size_t>(n);
  }
  size_ += written;
  return true;
}

bool OutputFile::writeAt(std::uint64_t offset, std::string_view data) {
  if (fd_ < 0 || failed() || !seekable_) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const int n = WriteSomeAt(fd_, data.data() + done, data.size() - done, offset + done);
    if (n <= 0) return failErrno("cannot write", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::truncate(std::uint64_t size) {
  if (fd_ < 0 || !seekable_) return false;
  if (!CutTo(fd_, size)) return failErrno("cannot write", errno);
  size_ = size;
  return true;
}

bool OutputFile::place() {
  OutputFile* const one[] = {this};
  return Place(one);
}

bool OutputFile::close() {
  if (fd_ < 0) return !failed();
  const int fd = fd_;
  fd_ = -1;
  if (!CloseFile(fd)) return failErrno("cannot write", errno);
  return !failed();
}

void OutputFile::remove() {
  if (!placed_) {
    if (!temporary_.empty()) Unlink(temporary_);
  } else if (seekable_ && !replaced_ && fd_ >= 0 && StillHolds(resolved_, fd_)) {
    // Only while the name still holds this file: another run may have written its own since.
    Unlink(resolved_);
  }
  if (fd_ >= 0) {
    CloseFile(fd_);
    fd_ = -1;
  }
  temporary_.clear();
}

bool Place(std::span<OutputFile* const> files) {
  struct Step {
    OutputFile* file;
    fs::path backup;  // a second name of the file it replaces, until all are placed
    bool moved = false;
  };
  std::vector<Step> steps;
  for (OutputFile* f : files) {
    if (!f->placed_) steps.push_back({f, {}, false});
  }
  const auto giveUp = [&](OutputFile* culprit, int code) {
    if (culprit) culprit->failErrno("cannot write", code);
    // Back to what was there, the last placed first.
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
      if (s->moved) {
        if (!s->backup.empty()) {
          Rename(s->backup, s->file->resolved_);
          s->backup.clear();
        } else {
          Unlink(s->file->resolved_);
        }
        s->file->placed_ = false;
      }
      if (!s->backup.empty()) Unlink(s->backup);
      // The others are not written either, for the same reason.
      s->file->fail(culprit ? culprit->error_ : "cannot write " + s->file->target_.string());
      s->file->remove();
    }
    return false;
  };
  // One file alone needs nothing to be put back; a new file where the name is free takes it in
  // one step, leaving nothing beside it whenever the run is killed.
  const bool alone = steps.size() == 1;
  for (Step& s : steps) {
    OutputFile& f = *s.file;
    if (f.failed()) return giveUp(&f, 0);
    if (f.unnamed_ && !f.replaced_ && f.fd_ >= 0 && LinkAs(f.fd_, f.resolved_)) {
      f.unnamed_ = false;
      s.moved = true;
      f.placed_ = true;
      continue;
    }
    if (f.unnamed_ && (f.fd_ < 0 || !NameNewFile(f.fd_, f.resolved_.parent_path(), f.temporary_))) {
      return giveUp(&f, f.fd_ < 0 ? EBADF : errno);
    }
    f.unnamed_ = false;
    if (f.replaced_ && !alone && !LinkBackup(f.resolved_, s.backup)) {
      // The file the name holds cannot be kept aside: it could not be put back either.
      return giveUp(&f, errno);
    }
  }
  for (Step& s : steps) {
    if (s.moved) continue;
    if (!Rename(s.file->temporary_, s.file->resolved_)) return giveUp(s.file, errno);
    s.moved = true;
    s.file->temporary_.clear();
    s.file->placed_ = true;
  }
  for (Step& s : steps) {
    if (!s.backup.empty()) Unlink(s.backup);
  }
  return true;
}

namespace {

Target LookAt(const fs::path& file) {
  Target t;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return t;
  t.exists = true;
  t.regular = S_ISREG(info.st_mode);
  t.folder = S_ISDIR(info.st_mode);
  t.links = info.st_nlink;
  t.device = info.st_dev;
  t.inode = info.st_ino;
  t.mode = info.st_mode & 07777;
  t.writable = ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
  struct stat folder {};
  const uid_t user = ::geteuid();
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
      if (why == std::errc() && end == s.data() + s.size() && end != first) return fd;
    }
    if (!fs::is_symlink(at, ec)) break;
    const fs::path next = fs::read_symlink(at, ec);
    at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
  }
  return std::nullopt;
}

int OpenInPlace(const fs::path& file, bool truncate) {
  return ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : 0));
}

int DuplicateDescriptor(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// A short hidden name in `folder` that no file has yet, made by `make` (which sets errno).
template <typename Make>
bool MakeHiddenName(const fs::path& folder, fs::path& named, Make make) {
  static std::minstd_rand random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".splitshot-" + std::to_string(::getpid()) + "-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    named = folder / name;
    if (make(named)) return true;
    if (errno != EEXIST) break;
  }
  named.clear();
  return false;
}

// A new file in `folder`: without a name where the file system allows (a kill then leaves
// nothing), else under a hidden name (set in `named`). Its mode is `mode`, or with 0 the one a
// new file gets, readable and writable by its owner whatever the umask.
int CreateNewFile(const fs::path& folder, unsigned mode, fs::path& named) {
  if (mode == 0) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = (0666 & ~mask) | 0600;
  }
  named.clear();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  if (fd < 0) {
    if (!MakeHiddenName(folder, named, [&](const fs::path& p) {
          fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          return fd >= 0;
        })) {
      return -1;
    }
  }
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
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

bool LinkBackup(const fs::path& file, fs::path& backup) {
  return MakeHiddenName(file.parent_path(), backup,
                        [&](const fs::path& p) { return ::link(file.c_str(), p.c_str()) == 0; });
}

bool LinkAs(int fd, const fs::path& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A hidden file ".splitshot-PID-XXXXXX" whose process is gone was left by a run killed while it
// placed its outputs: a second name of a file that has its own, or a new file that never took
// its name. Either way nothing needs it.
void RemoveLeftovers(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".splitshot-")) continue;
    int pid = 0;
    const char* first = name.data() + 11;
    const auto [end, why] = std::from_chars(first, name.data() + name.size(), pid);
    if (why != std::errc() || end == first || *end != '-' || pid <= 0 || pid == ::getpid()) {
      continue;
    }
    if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
  }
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
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return static_cast<int>(n);
  }
}

bool CutTo(int fd, std::uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         ::lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0;
}

bool CloseFile(int fd) {
  return ::close(fd) == 0 || errno == EINTR;
}

bool Rename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void Unlink(const fs::path& file) {
  ::unlink(file.c_str());
}

}  // namespace

}  // namespace host
