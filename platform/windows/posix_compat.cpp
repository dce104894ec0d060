// The POSIX calls of posix_compat.h, on the Windows API and the C run-time library.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

namespace {

// The C library's errno for the last Windows error of a file operation.
int ErrnoOf(DWORD error) {
  // Several Windows errors share one errno, and those without a case become EIO, so that a failure
  // is still reported as one.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

std::wstring Wide(const char* text) {
  // The count includes the terminating zero, so n is at least 1 for valid text, even an empty one,
  // and 0 means that the conversion failed.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  wide.resize(static_cast<std::size_t>(n - 1));
  return wide;
}

}  // namespace

int ErrnoOfWindowsError(unsigned long error) {
  return ErrnoOf(static_cast<DWORD>(error));
}

int open(const wchar_t* path, int flags, int mode) {
  return _wopen(path, flags, mode);
}

int stat(const wchar_t* path, struct stat* info) {
  struct _stat64 wide {};
  if (_wstat64(path, &wide) != 0) return -1;
  *info = {};
  info->st_mode = wide.st_mode;
  info->st_size = static_cast<decltype(info->st_size)>(wide.st_size);
  info->st_mtime = static_cast<decltype(info->st_mtime)>(wide.st_mtime);
  info->st_nlink = wide.st_nlink;
  info->st_dev = wide.st_dev;
  // The run-time library leaves st_ino 0: the volume's serial number and the file's index tell
  // two files apart. st_ino is 16 bits here, so the index's other bits go into st_dev.
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Backup semantics let directories be opened as well. If the open fails, the call still
  // succeeds, with st_ino left 0 and st_dev as _wstat64 gave it.
  if (h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION file{};
    if (GetFileInformationByHandle(h, &file)) {
      const std::uint64_t index =
          (static_cast<std::uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
      // For index 0x0001000200030004, st_ino gets 0x0004, while 0x00020003 and the multiplied top
      // part 0x0001 are mixed into the volume's serial number. Files of one volume can therefore
      // differ in st_dev: it identifies a file together with st_ino, but does not tell whether two
      // files share a volume.
      info->st_ino = static_cast<decltype(info->st_ino)>(index & 0xFFFF);
      info->st_dev = static_cast<decltype(info->st_dev)>(
          file.dwVolumeSerialNumber ^ static_cast<DWORD>(index >> 16) ^
          static_cast<DWORD>(index >> 48) * 0x9E3779B1u);
    }
    CloseHandle(h);
  }
  return 0;
}

int unlink(const wchar_t* path) {
  return _wunlink(path);
}

int rename(const wchar_t* from, const wchar_t* to) {
  // An existing target is replaced, as POSIX rename does, and the call returns only once the move
  // has reached the disk. Copying is not allowed for, so a move to another volume fails.
  if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  errno = ErrnoOf(GetLastError());
  return -1;
}

namespace {

// Besides setting EINVAL for the caller, this check guarantees the six characters that
// FillTemplate subtracts from the size.
bool HasTemplateEnd(const std::string& name) {
  if (name.size() >= 6 && name.compare(name.size() - 6, 6, "XXXXXX") == 0) return true;
  errno = EINVAL;
  return false;
}

// The template's last six characters replaced by random letters and digits.
void FillTemplate(std::string& name) {
  // The process id is mixed in so that two processes seeded at the same tick start from different
  // values.
  static std::mt19937 random(static_cast<unsigned>(GetTickCount64() ^ GetCurrentProcessId()));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
    // The size less one leaves out the string's terminating zero, so the index runs from 0 to 61;
    // a random 63 gives index 1, 'b'.
    name[i] = kLetters[random() % (sizeof kLetters - 1)];
  }
}

}  // namespace

char* mkdtemp(char* name_template) {
  std::string name = name_template;
  if (!HasTemplateEnd(name)) return nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    FillTemplate(name);
    // Creating the directory is itself the test whether the name is free, so no other process can
    // take it in between. Only a name already taken is worth another attempt.
    if (CreateDirectoryW(Wide(name.c_str()).c_str(), nullptr)) {
      // The caller's template changes only on success; the length is the same, so its terminating
      // zero stays in place.
      name.copy(name_template, name.size());
      return name_template;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  errno = ErrnoOf(GetLastError());
  return nullptr;
}

int mkostemp(char* name_template, int flags) {
  std::string name = name_template;
  if (!HasTemplateEnd(name)) return -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    FillTemplate(name);
    // Shared for deleting, so that the open file can be renamed into place and removed.
    HANDLE h = CreateFileW(Wide(name.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // CREATE_NEW refuses a file that is already there, so a taken name leads to another attempt
      // and an existing file is never opened.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      errno = ErrnoOf(error);
      return -1;
    }
    // From here the descriptor owns the handle, and closing it closes both. Binary mode keeps line
    // ends untranslated, and of the caller's flags only _O_NOINHERIT counts.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                   _O_RDWR | _O_BINARY | (flags & _O_NOINHERIT));
    if (fd < 0) {
      // Without a descriptor the handle is still owned here and would leak.
      CloseHandle(h);
      return -1;
    }
    name.copy(name_template, name.size());
    return fd;
  }
  errno = EEXIST;
  return -1;
}

namespace {

// Seeks to the offset, runs the transfer and seeks back, so that the caller's file position is the
// same afterwards. A descriptor that cannot seek fails before anything is transferred.
template <typename Transfer>
ssize_t AtOffset(int fd, long long offset, Transfer transfer) {
  const long long before = _lseeki64(fd, 0, SEEK_CUR);
  if (before < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  const ssize_t n = transfer();
  // Seeking back may overwrite errno, so the transfer's own value is kept across it.
  const int error = errno;
  _lseeki64(fd, before, SEEK_SET);
  errno = error;
  return n;
}

}  // namespace

ssize_t pread(int fd, void* buffer, size_t size, long long offset) {
  return AtOffset(fd, offset, [&] { return _read(fd, buffer, static_cast<unsigned>(size)); });
}

ssize_t pwrite(int fd, const void* buffer, size_t size, long long offset) {
  return AtOffset(fd, offset, [&] { return _write(fd, buffer, static_cast<unsigned>(size)); });
}

int fchmod(int, int) {
  return 0;  // Windows files have no mode bits beyond read-only, which a new file has not.
}

// The command is ignored: the result only tells whether fd is an open descriptor.
int fcntl(int fd, int) {
  if (_get_osfhandle(fd) == -1) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

int sigemptyset(_sigset_t* set) {
  *set = 0;
  return 0;
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* before) {
  // Other signals are accepted without effect and reported as having the default handler.
  if (signal != SIGINT && signal != SIGTERM && signal != SIGABRT) {
    if (before) *before = {};
    return 0;
  }
  void (*previous)(int) = nullptr;
  if (action) {
    previous = ::signal(signal, action->sa_handler);
  } else {
    // The run-time library reveals a handler only by replacing it, so a pure query installs the
    // default for a moment and then puts the old one back.
    previous = ::signal(signal, SIG_DFL);
    ::signal(signal, previous);
  }
  if (before) {
    *before = {};
    // SIG_ERR is no handler that could be installed again later, so it is reported as the default.
    before->sa_handler = previous == SIG_ERR ? SIG_DFL : previous;
  }
  return 0;
}

namespace std {

// An overload for wide paths, which std::filesystem::path::c_str() yields on Windows; _wfopen
// wants the mode wide too.
FILE* fopen(const wchar_t* path, const char* mode) {
  return _wfopen(path, Wide(mode).c_str());
}

}  // namespace std
