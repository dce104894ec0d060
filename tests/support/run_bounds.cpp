// Linked into every test binary that runs the program: the file-size bound of run_bounds.h, for
// the test process and, inherited, for every program it starts. SIGXFSZ is ignored so that a
// write past the bound fails with EFBIG, which the program reports as any failed write, instead
// of killing the writer.
#include "tests/support/run_bounds.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>

namespace {

const bool kBounded = [] {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    const auto most = static_cast<rlim_t>(test_files::kMostBytesAFile);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > most) limit.rlim_max = most;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::perror("run_bounds: setrlimit");
  }
  std::signal(SIGXFSZ, SIG_IGN);
  return true;
}();

}  // namespace
