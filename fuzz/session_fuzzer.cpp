// A whole headless run of the program playing back an arbitrary replay file (plain, or gzip when
// the bytes start with its magic) and writing its trace, to at most 50 frames. Whatever the file
// holds, the run ends with an exit code and a trace that reads back as a replay.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/replay/replay_file.h"
#include "host/session.h"

namespace {

// The session's messages go to standard error: kept from the fuzzer's log while it runs. The
// sanitizers report to the standard error the process started with, whatever descriptor 2 is.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(2)) {
    static const int reports = dup(2);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(reports)));
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~QuietStandardError() {
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path replay = fuzz::Folder() / "session.jsonl";
  const std::filesystem::path trace = fuzz::Folder() / "trace.jsonl";
  fuzz::WriteFile(replay, {data, size});
  std::filesystem::remove(trace);

  host::Options options;
  options.headless = true;
  options.dir = SPLITSHOT_DATA_DIR;
  options.replay = replay;
  options.trace = trace;
  options.frames = 50;
  options.timeOfDay = 12 * 360000;
  host::Backend backend;
  backend.echoConsole = false;
  int code = 0;
  {
    const QuietStandardError quiet;
    code = host::RunSession(options, backend);
  }
  if (code < 0 || code > 255) fuzz::Fail("an exit code out of range");
  // A run that started wrote a trace: a replay the reader reads.
  if (std::filesystem::exists(trace)) {
    std::string error;
    if (!host::LoadReplay(trace, error)) fuzz::Fail("the trace of a run does not read back");
  }
  return 0;
}
