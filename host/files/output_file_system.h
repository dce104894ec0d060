// The system's side of OutputFile: each call it makes of the file system, in a function of its
// own, in output_file_posix.cpp or output_file_windows.cpp. Each returns as the system call it
// stands for does, with errno set on a failure.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace host::output_system {

// What a name is, seen before it is written.
struct Target {
  bool exists = false;
  bool regular = false;
  bool folder = false;
  bool writable = true;
  bool replaceable = true;  // by a rename: a sticky folder lets only the file's owner do it
  unsigned long links = 0;
  unsigned mode = 0;
};

Target LookAt(const std::filesystem::path& file);
// The descriptor a name stands for when it is one of this process's own (/dev/stdout).
std::optional<int> OwnDescriptor(const std::filesystem::path& target);
// A name whose file is written in place and cut to nothing first, as the shell's `>` would.
bool WrittenInPlace(const std::filesystem::path& resolved);
int OpenInPlace(const std::filesystem::path& file, bool truncate);
int DuplicateDescriptor(int fd);
// A new file in `folder`: without a name where the system allows (a kill then leaves nothing),
// else under a hidden name (set in `named`). Its mode is `mode`, or with 0 the one a new file
// gets, readable and writable by its owner whatever the umask.
int CreateNewFile(const std::filesystem::path& folder, unsigned mode, std::filesystem::path& named);
// A hidden name in `folder` for a file made without one.
bool NameNewFile(int fd, const std::filesystem::path& folder, std::filesystem::path& named);
// A second, hidden name of `file`, set in `backup`, that keeps it while a new file takes its name.
bool LinkBackup(const std::filesystem::path& file, std::filesystem::path& backup);
// Gives a file made without a name the name `name`, if no file has it.
bool LinkAs(int fd, const std::filesystem::path& name);
// Whether the process `pid` has ended (false when that cannot be told).
bool ProcessEnded(int pid);
int ProcessId();
bool StillHolds(const std::filesystem::path& name, int fd);
int WriteSome(int fd, const char* data, std::size_t size);
int WriteSomeAt(int fd, const char* data, std::size_t size, std::uint64_t offset);
bool CutTo(int fd, std::uint64_t size);
bool CloseFile(int fd);
// Replaces what `to` names, if anything, with the file `from` names.
bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
void Unlink(const std::filesystem::path& file);

// ".splitshot-PID-XXXXXX" in `folder`, a name no file has yet, made by `make` (which sets errno
// to EEXIST when the name is taken); `named` is cleared when none could be made.
std::string NewHiddenName();
template <typename Make>
bool MakeHiddenName(const std::filesystem::path& folder, std::filesystem::path& named, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    named = folder / NewHiddenName();
    if (make(named)) return true;
    if (errno != EEXIST) break;
  }
  named.clear();
  return false;
}

}  // namespace host::output_system
