// DOS files: open, size, read and close with I/O result codes. The program only reads, so the
// host file is opened for reading even though the DOS open asks for read and write access; a
// host file without its owner's write permission stands for a DOS file with the read-only
// attribute, which that open refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/machine.h"

namespace pc {

namespace {

constexpr int kErrTooManyOpenFiles = 4;

void CloseHandle(File& file) {
  if (file.handle >= 0) ::close(file.handle);
  file.handle = -1;
  file.memory = nullptr;
}

bool IsOpen(const File& file) {
  return file.handle >= 0 || file.memory != nullptr;
}

}  // namespace

File::~File() {
  CloseHandle(*this);
}

void Assign(File& file, std::string_view name) {
  CloseHandle(file);
  file.name = std::string(name);
}

void Reset(File& file, std::uint16_t recordSize) {
  Machine& m = CurrentMachine();
  CloseHandle(file);
  file.recordSize = recordSize == 0 ? 1 : recordSize;
  const DosFolder& folder = m.config().currentDirectory;
  if (folder.inMemory()) {
    file.memory = folder.find(file.name);
    file.position = 0;
    m.setIoResult(file.memory ? 0 : kErrFileNotFound);
    return;
  }
  const DosLookup found = ResolveDosName(folder.host, file.name);
  if (found.error != 0) {
    m.setIoResult(found.error);
    return;
  }
  struct stat st {};
  if (::stat(found.path.c_str(), &st) != 0) {
    m.setIoResult(kErrFileNotFound);
    return;
  }
  // A DOS directory holds only files and directories; anything else on the host (a pipe, a
  // device) is refused as a directory is, before an open that could wait for a writer.
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
    m.setIoResult(kErrAccessDenied);
    return;
  }
  const int fd = ::open(found.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    m.setIoResult(errno == EMFILE || errno == ENFILE ? kErrTooManyOpenFiles : kErrAccessDenied);
    return;
  }
  file.handle = fd;
  m.setIoResult(0);
}

int IOResult() {
  return CurrentMachine().takeIoResult();
}

std::int32_t FileSize(File& file) {
  if (!IsOpen(file)) RunError(kErrFileNotOpen);
  if (file.memory) return static_cast<std::int32_t>(file.memory->bytes.size() / file.recordSize);
  struct stat st {};
  if (::fstat(file.handle, &st) != 0) RunError(kErrDiskRead);
  // DOS cannot hold a file of 2^31 records or more; the size of a larger host file cannot be
  // told, and wrapped it would read as a negative or a small count.
  const auto records = st.st_size / file.recordSize;
  if (records > INT32_MAX) RunError(kErrDiskRead);
  return static_cast<std::int32_t>(records);
}

void BlockRead(File& file, void* buffer, std::uint16_t count) {
  if (!IsOpen(file)) RunError(kErrFileNotOpen);
  std::size_t wanted = static_cast<std::size_t>(count) * file.recordSize;
  if (file.memory) {
    const std::span<const std::uint8_t> bytes = file.memory->bytes;
    if (wanted > bytes.size() - file.position) RunError(kErrDiskRead);  // a short read fails
    std::memcpy(buffer, bytes.data() + file.position, wanted);
    file.position += wanted;
    return;
  }
  auto* at = static_cast<unsigned char*>(buffer);
  while (wanted > 0) {
    const ssize_t got = ::read(file.handle, at, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) RunError(kErrDiskRead);  // a short read is a failure
    at += got;
    wanted -= static_cast<std::size_t>(got);
  }
}

void Close(File& file) {
  if (!IsOpen(file)) RunError(kErrFileNotOpen);
  CloseHandle(file);
}

}  // namespace pc
