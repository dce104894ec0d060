// OutputFile's calls of the file system on Windows: a new file is made under a hidden name and
// takes its own by a rename (MoveFileExW, which replaces what the name held). A file open here
// is shared for deleting, so that it can be renamed and removed while it is written.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "host/files/output_file_system.h"

namespace host::output_system {

namespace fs = std::filesystem;

namespace {

// Which file an open handle is: its volume and its index there.
struct Identity {
  DWORD volume = 0;
  DWORD indexHigh = 0, indexLow = 0;
  DWORD links = 0;
};

bool IdentityOf(HANDLE h, Identity& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nNumberOfLinks};
  return true;
}

bool IdentityOf(const fs::path& file, Identity& id) {
  HANDLE h = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOf(h, id);
  CloseHandle(h);
  return known;
}

// The last Windows error as errno.
void SetErrno() {
  errno = ErrnoOfWindowsError(GetLastError());
}

}  // namespace

Target LookAt(const fs::path& file) {
  Target t;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return t;
  t.exists = true;
  t.regular = S_ISREG(info.st_mode);
  t.folder = S_ISDIR(info.st_mode);
  // The run-time library counts one name for every file: the file system knows them all.
  Identity id;
  t.links = IdentityOf(file, id) ? id.links : 1;
  t.mode = info.st_mode & 07777;
  // A read-only file, or one the user may not write.
  const DWORD attributes = GetFileAttributesW(file.c_str());
  t.writable = attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_READONLY) == 0 && _waccess(file.c_str(), 2) == 0;
  // A folder's permissions on Windows are the same for a rename as for a write: no sticky rule.
  t.replaceable = true;
  return t;
}

// Windows has no names for a process's own descriptors.
std::optional<int> OwnDescriptor(const fs::path&) {
  return std::nullopt;
}

bool WrittenInPlace(const fs::path&) {
  return false;
}

int OpenInPlace(const fs::path& file, bool truncate) {
  return ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : 0));
}

int DuplicateDescriptor(int fd) {
  return ::_dup(fd);
}

// Windows makes no file without a name: the new file has a hidden one from the start. Its mode
// is Windows's own (a new file is not read-only), whatever `mode` says.
int CreateNewFile(const fs::path& folder, unsigned, fs::path& named) {
  int fd = -1;
  MakeHiddenName(folder, named, [&](const fs::path& p) {
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      SetErrno();
      return false;
    }
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
      CloseHandle(h);
      ::_wunlink(p.c_str());
      errno = EMFILE;  // no descriptor left: another name would not help
      return false;
    }
    return true;
  });
  return fd;
}

// Never called here: every new file has a name (CreateNewFile).
bool NameNewFile(int, const fs::path&, fs::path& named) {
  named.clear();
  errno = ENOSYS;
  return false;
}

// A hard link where the file system has them (NTFS); else a copy, which keeps the file as well.
bool LinkBackup(const fs::path& file, fs::path& backup) {
  return MakeHiddenName(file.parent_path(), backup, [&](const fs::path& p) {
    if (CreateHardLinkW(p.c_str(), file.c_str(), nullptr)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      errno = EEXIST;
      return false;
    }
    if (CopyFileW(file.c_str(), p.c_str(), TRUE)) return true;
    SetErrno();
    return false;
  });
}

bool LinkAs(int, const fs::path&) {
  errno = ENOSYS;
  return false;
}

bool ProcessEnded(int pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
  CloseHandle(h);
  return ended;
}

int ProcessId() {
  return static_cast<int>(GetCurrentProcessId());
}

bool StillHolds(const fs::path& name, int fd) {
  Identity named, open;
  return IdentityOf(name, named) &&
         IdentityOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), open) &&
         named.volume == open.volume && named.indexHigh == open.indexHigh &&
         named.indexLow == open.indexLow;
}

// At most 1 GiB a call, so that what one call wrote fits its result.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

int WriteSome(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(std::min(size, kMostAtOnce)));
}

int WriteSomeAt(int fd, const char* data, std::size_t size, std::uint64_t offset) {
  return static_cast<int>(
      ::pwrite(fd, data, std::min(size, kMostAtOnce), static_cast<long long>(offset)));
}

bool CutTo(int fd, std::uint64_t size) {
  const auto at = static_cast<long long>(size);
  return ::_chsize_s(fd, at) == 0 && ::_lseeki64(fd, at, SEEK_SET) >= 0;
}

bool CloseFile(int fd) {
  return ::_close(fd) == 0;
}

bool Rename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void Unlink(const fs::path& file) {
  ::_wunlink(file.c_str());
}

}  // namespace host::output_system
