// For the end-to-end tests: a folder of its own for each test, and a command run through the
// shell with what it printed kept in files there.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_bounds.h"
#include "tests/support/test_files.h"

namespace test_files {

// The test's own empty folder: `prefix` and the test's name in the test temporary folder.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / (prefix + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The program the end-to-end tests run: this build's, or the one SPLITSHOT_TEST_PROGRAM names
// (tests/cross/e2e_target.sh: a Windows or arm64 build's, through its emulator).
inline std::string TestProgram() {
  const char* other = std::getenv("SPLITSHOT_TEST_PROGRAM");  // NOLINT(concurrency-mt-unsafe)
  return other && *other ? other : SPLITSHOT_PROGRAM;
}

struct Outcome {
  int exitCode = -1;  // -1 when a signal ended it
  std::string out, err;
};

// Runs `command` with standard input from /dev/null and its standard output and error in the
// files out and err of `folder`, or redirected as `redirect` says instead; for at most
// kMostSecondsARun (the file-size bound of run_bounds.h holds as well where it is linked in).
inline Outcome RunInShell(const std::string& command, const std::filesystem::path& folder,
                          const std::string& redirect = "") {
  const std::string out = (folder / "out").string(), err = (folder / "err").string();
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  const std::string line = UnderTheTimeBound(command) + " </dev/null " +
                           (redirect.empty() ? ">" + out + " 2>" + err : redirect);
  // The shell, for its redirections: the command is made of the test's own paths.
  const int status = std::system(line.c_str());  // NOLINT(cert-env33-c)
  Outcome o;
  o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = ReadFile(out);
  o.err = ReadFile(err);
  // timeout(1) exits with 124 when its SIGTERM ended the run, and is killed itself when it had
  // to kill the run.
  if (o.exitCode == 124 || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    o.err +=
        "[the run was stopped: it did not end within " + std::to_string(kMostSecondsARun) + " s]\n";
  }
  return o;
}

}  // namespace test_files
