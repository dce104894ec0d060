// What a test's run of the program may cost at most, so that a fault that keeps a run from
// ending shows as a failed test rather than a full disk or a test that runs to its time-out.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <string>

namespace test_files {

// No file that a program a test starts writes grows past this (RLIMIT_FSIZE): the write fails
// with EFBIG ("File too large") instead. run_bounds.cpp sets it for the whole test process, and
// so for every program it starts; a test that makes larger files itself (sparse ones) sets it in
// each child it starts instead, with BoundTheFilesWritten().
constexpr long long kMostBytesAFile = 256LL << 20;

// Sets the bound for this process and the programs it starts. SIGXFSZ is ignored, so that a
// write past the bound fails, and the program reports it as any failed write, instead of
// killing the writer. Safe between fork and exec.
inline void BoundTheFilesWritten() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    const auto most = static_cast<rlim_t>(kMostBytesAFile);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > most) limit.rlim_max = most;
    limit.rlim_cur = limit.rlim_max;
    static_cast<void>(setrlimit(RLIMIT_FSIZE, &limit));
  }
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
}

// No run of the program through the shell lasts longer than this.
constexpr int kMostSecondsARun = 120;

// `command` (a program and its arguments) run by the shell under the time bound: timeout(1)
// ends it and its exit code is 124, or 137 when it has to be killed.
inline std::string UnderTheTimeBound(const std::string& command, int seconds = kMostSecondsARun) {
  return "exec timeout -k 5 " + std::to_string(seconds) + " " + command;
}

}  // namespace test_files
