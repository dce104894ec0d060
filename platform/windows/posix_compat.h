// The few POSIX calls the program makes, for MinGW-w64 (the Windows build includes this file
// before every source): the same code then runs on Windows, and writes the same bytes.
//   - Every file is opened in binary mode, never inherited by a child process: the program's
//     own opens all ask for O_CLOEXEC, which is that here.
//   - A std::filesystem::path's c_str() is a wide string on Windows: open, stat, unlink,
//     rename and fopen take one, so that every name reaches the system as it was given.
//   - rename replaces an existing file (MoveFileEx), as POSIX's does.
//   - mkdtemp makes a folder; mkostemp makes a file that can be renamed and deleted while it is
//   open, as a POSIX file can.
//   - stat's st_dev and st_ino tell files apart (the volume and the file's index), as POSIX's do.
//   - localtime_r, pread and pwrite, fchmod, fcntl(F_GETFD) and sigaction are there, as far as the
//   program
//     uses them. SIGHUP, SIGPIPE and SIGXFSZ do not happen on Windows.
#pragma once

#ifdef __cplusplus

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef F_GETFD
#define F_GETFD 1
#endif
#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGPIPE
#define SIGPIPE 13
#endif
#ifndef SIGXFSZ
#define SIGXFSZ 25
#endif

int open(const wchar_t* path, int flags, int mode = 0);
int stat(const wchar_t* path, struct stat* info);
int unlink(const wchar_t* path);
int rename(const wchar_t* from, const wchar_t* to);
int mkostemp(char* name_template, int flags);
char* mkdtemp(char* name_template);
ssize_t pread(int fd, void* buffer, size_t size, long long offset);
ssize_t pwrite(int fd, const void* buffer, size_t size, long long offset);
int fchmod(int fd, int mode);
int fcntl(int fd, int command);
// The errno that stands for a Windows error (GetLastError) of a file operation.
int ErrnoOfWindowsError(unsigned long error);

inline struct tm* localtime_r(const time_t* time, struct tm* local) {
  return localtime_s(local, time) == 0 ? local : nullptr;
}

struct sigaction {
  void (*sa_handler)(int);
  _sigset_t sa_mask;
  int sa_flags;
};
int sigemptyset(_sigset_t* set);
int sigaction(int signal, const struct sigaction* action, struct sigaction* before);

namespace std {
// For std::fopen(path.c_str(), mode), as with a narrow name elsewhere.
std::FILE* fopen(const wchar_t* path, const char* mode);
}  // namespace std

#endif
