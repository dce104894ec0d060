// What a test's run of the program may cost at most, so that a fault that keeps a run from
// ending shows as a failed test rather than a full disk or a test that runs to its time-out.
#pragma once

#include <string>

namespace test_files {

// No file that a test process or a program it starts writes grows past this (RLIMIT_FSIZE, set
// for every test binary that runs the program by run_bounds.cpp): the write fails with EFBIG
// ("File too large") instead.
constexpr long long kMostBytesAFile = 256LL << 20;

// No run of the program through the shell lasts longer than this.
constexpr int kMostSecondsARun = 120;

// `command` (a program and its arguments) run by the shell under the time bound: timeout(1)
// ends it and its exit code is 124, or 137 when it has to be killed.
inline std::string UnderTheTimeBound(const std::string& command, int seconds = kMostSecondsARun) {
  return "exec timeout -k 5 " + std::to_string(seconds) + " " + command;
}

}  // namespace test_files
