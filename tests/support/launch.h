// For the end-to-end tests that need more than a shell line: the built program started as a
// child whose standard streams, signal dispositions, limits and user the test chooses, so that
// it can be signalled or killed at a moment of the test's choosing.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"

namespace test_files {

struct Launch {
  std::vector<std::string> args;    // after the program's name
  std::filesystem::path folder;     // its current folder; its standard error goes to folder/err
  int in = -1;                      // standard input; -1: /dev/null
  int out = -1;                     // standard output; -1: /dev/null
  std::vector<int> ignored;         // signals ignored when it starts (as nohup does)
  std::optional<rlim_t> fileSize;   // ulimit -f, in bytes
  std::optional<rlim_t> processes;  // ulimit -u
  bool asNobody = false;            // user and group 65534 (root can write any file)
};

// Starts the program; the child's pid.
inline pid_t Start(const std::string& program, const Launch& l) {
  std::vector<std::string> words{program};
  words.insert(words.end(), l.args.begin(), l.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string err = (l.folder / "err").string();
  const pid_t child = ::fork();
  if (child != 0) return child;
  // The child: only async-signal-safe calls from here on.
  if (::chdir(l.folder.c_str()) != 0) ::_exit(126);
  const int devNull = ::open("/dev/null", O_RDWR);
  const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ::dup2(l.in >= 0 ? l.in : devNull, 0);
  ::dup2(l.out >= 0 ? l.out : devNull, 1);
  ::dup2(errFd, 2);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
  for (int s : l.ignored) ::signal(s, SIG_IGN);
  if (l.fileSize) {
    const rlimit limit{*l.fileSize, *l.fileSize};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (l.asNobody) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(126);
    }
  }
  if (l.processes) {
    // The leak checker's own thread could not start either.
    std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + ":detect_leaks=0").c_str(), 1);
    const rlimit limit{*l.processes, *l.processes};
    ::setrlimit(RLIMIT_NPROC, &limit);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
  return -1;  // not reached
}

struct Ended {
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;     // the signal that ended it
  std::string err;
};

// Waits for the child's end; one that has not ended within `limit` is killed (SIGKILL).
inline Ended WaitFor(pid_t child, const std::filesystem::path& folder,
                     std::chrono::milliseconds limit = std::chrono::seconds(120)) {
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t got = ::waitpid(child, &status, WNOHANG);
    if (got == child || (got < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > end) ::kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Ended e;
  if (WIFEXITED(status)) e.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  e.err = ReadFile(folder / "err");
  return e;
}

// Whether the child waits in a read now, or in an open (Linux x86-64 and arm64: read is system
// call 0 or 63, openat 257 or 56); for the tests that signal it there.
inline bool WaitsInRead(pid_t child) {
  const std::string call = ReadFile("/proc/" + std::to_string(child) + "/syscall");
#if defined(__aarch64__)
  return call.starts_with("63 ");
#else
  return call.starts_with("0 ");
#endif
}

inline bool WaitsInOpen(pid_t child) {
  const std::string call = ReadFile("/proc/" + std::to_string(child) + "/syscall");
#if defined(__aarch64__)
  return call.starts_with("56 ");
#else
  return call.starts_with("257 ");
#endif
}

// Waits (at most `limit`) until `ready` holds.
template <typename Ready>
bool WaitUntil(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test_files
