/*
 * Runs a test case in two ways. One forks and executes the built program with its output going to
 * files, polls until it ends or its time is up, then gathers exit status and text. The other
 * parses the same arguments and runs the session in this process, where a watcher plugged in as
 * the machine's seam writes screens, console lines and error-time state straight into the result
 * while the session runs. A helper splits captured text into lines.
 */
#include "tests/bad_input/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "host/options.h"
#include "host/session.h"
#include "platform/machine.h"
#include "tests/support/run_bounds.h"
#include "tests/support/test_files.h"

extern char** environ;

namespace bad_input {

namespace fs = std::filesystem;

namespace {

using test_files::ReadFile;

// The machine's side of a watched run.
class Watcher final : public pc::HostSeam {
 public:
  explicit Watcher(WatchedRun& run) : run_(run) {}
  void started() { startVector_ = pc::GetIntVec(9); }

  void retrace(std::int64_t, const pc::Monitor& monitor) override {
    // Later retraces stop here, so the picture and its palette come from the same retrace. Both
    // stay unset if graphics never starts.
    if (run_.firstScreen) return;
    const pc::MonitorPicture& picture = monitor.picture();
    if (picture.mode == pc::MonitorPicture::Mode::Graphics) {
      run_.firstScreen = Copy(picture.pixels);
      run_.firstPalette = picture.palette;
    }
  }
  void graphicsMode(bool on) override {
    // Each closing overwrites the one before, so the screen kept is that of the last closing.
    if (!on) run_.lastScreen = Copy(pc::CurrentMachine().vga().window);
  }
  void consoleLine(std::string_view text) override {
    run_.console.emplace_back(text);
    if (text.starts_with("Runtime error ")) {
      run_.errorLineSeen = true;
      run_.graphicsOnAtErrorLine = pc::CurrentMachine().graph().active;
      // Compares against the vector saved by started(), which therefore has to run before the
      // program installs its own handler.
      run_.keyboardVectorChangedAtErrorLine = pc::GetIntVec(9) != startVector_;
    }
  }

 private:
  template <typename Pixels>
  static Screen Copy(const Pixels& pixels) {
    Screen screen;
    // The count comes from Screen, not from the source, so `pixels` must hold at least 64000
    // elements.
    std::copy_n(pixels.begin(), screen.size(), screen.begin());
    return screen;
  }

  WatchedRun& run_;
  pc::InterruptHandler startVector_ = nullptr;
};

}  // namespace

ProgramOutcome RunBuiltProgram(const std::vector<std::string>& args, const fs::path& work) {
  const std::string out = (work / "stdout").string(), err = (work / "stderr").string();
  std::vector<std::string> words = {SPLITSHOT_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not change or go away before execve.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Started by hand rather than by posix_spawn, for the bound on the files it writes (this
  // process makes files of 4 GiB, sparse ones, for its cases).
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("cannot start ") + argv[0]);
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit, unlike exit, skips the exit handlers and stdio buffers inherited from the test
    // process.
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
    test_files::BoundTheFilesWritten();
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  // A run that has not ended after two minutes hangs (each of them takes well under a second)
  // and is killed, so that a hang is reported as one rather than stopping the tests.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool hung = false;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // waitpid gives 0 while the child runs, and an interrupted call is tried again.
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (!hung && std::chrono::steady_clock::now() > deadline) {
      hung = true;
      // The loop goes on after the kill so that waitpid reaps the child; the outcome then has
      // signal SIGKILL and exitCode -1.
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ProgramOutcome o;
  o.hung = hung;
  if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.out = ReadFile(out);
  o.err = ReadFile(err);
  return o;
}

WatchedRun RunWatched(const std::vector<std::string>& args, host::InputSource* player) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::string error;
  const auto options = host::ParseOptions(views, error);
  if (!options) throw std::invalid_argument(error);
  WatchedRun run;
  Watcher watcher(run);
  host::Backend backend;
  backend.seam = &watcher;
  backend.echoConsole = false;
  backend.player = player;
  // The session calls back into `watcher`, and through it `run`, so both must outlive RunSession.
  backend.onStart = [&](pc::Machine&) { watcher.started(); };
  run.exitCode = host::RunSession(*options, backend);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    // A last line without a line end still counts: "a\n\nb" gives "a", "" and "b", while "a\n"
    // gives only "a".
    if (eol == std::string::npos) eol = text.size();
    lines.push_back(text.substr(pos, eol - pos));
    pos = eol + 1;
  }
  return lines;
}

}  // namespace bad_input
