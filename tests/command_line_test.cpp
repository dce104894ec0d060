// The built program, run as a person or a script runs it: its options, its exit codes, its data
// folder, and the installed program finding its data by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/same_lines.h"
#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::FreshTestFolder;
using test_files::Outcome;
using test_files::ReadFile;
using test_files::RunInShell;
using test_files::TestProgram;

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("cli_"); }

  // Runs `program args` with standard input from /dev/null.
  Outcome run(const std::string& program, const std::string& args) const {
    return RunInShell(program + " " + args, dir_);
  }
  Outcome run(const std::string& args) const { return run(TestProgram(), args); }

  fs::path dir_;
};

TEST_F(CommandLineTest, ExitCodesAndMessages) {
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  {
    std::ofstream bad(dir_ / "bad.jsonl");
    bad << "{\"splitshot\":\"replay\",\"version\":1}\n{\"frame\":1,\"left\":\"no\"}\n";
    std::ofstream wrong(dir_ / "wrong.jsonl");
    wrong << "{\"splitshot\":\"replay\",\"version\":1}\n{\"frame\":2,\"state\":{\"lives\":1}}\n";
  }
  struct Case {
    std::string args;
    int exitCode;
    std::string said;  // once on standard error; "": nothing there
  };
  const std::string d = "--dir " + std::string(SPLITSHOT_DATA_DIR) + " ";
  const Case cases[] = {
      {"--headless --frames 200", 0, ""},
      {"--headless --frames 200 --seed 1 --time 23:59:59.00", 0, ""},
      {"--headless --frames=5 " + d, 0, ""},
      {"--headless", 0, ""},  // the game runs to game over; the line it reads is the end of input
      {"--bogus", 2, "splitshot: unknown option '--bogus' (see --help)"},
      {"--headless --frames lots", 2, "splitshot: --frames: bad value 'lots'"},
      {"--headless --dir " + (dir_ / "nowhere").string(), 2, "no such folder"},
      // No driver in the folder: the graphics library's own error, as on the original.
      {"--headless --dir " + empty.string(), 1, ""},
      {"--headless --replay " + (dir_ / "missing.jsonl").string(), 2, "cannot read"},
      {"--headless --replay " + (dir_ / "bad.jsonl").string(), 2,
       "bad.jsonl: line 2: \"left\" must be true or false"},
      {"--headless --replay " + (dir_ / "wrong.jsonl").string(), 3,
       "wrong.jsonl: frame 2: lives: recorded 1, produced 5"},
      {"--headless --record " + (dir_ / "no/such/folder/r.jsonl").string(), 2, "cannot write"},
      {"--headless --frames 5 --screenshots " + (dir_ / "no/such/folder").string(), 2,
       "no/such/folder: no such folder"},
      {"--headless --frames 5 --screenshots " + (dir_ / "bad.jsonl").string(), 2,
       "bad.jsonl: not a folder"},
      {"--headless --frames 5 --screenshots " + dir_.string(), 0, ""},
      // A write that fails ends the run, said once.
      {"--headless --frames 50 --record /dev/full", 2,
       "splitshot: cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    if (c.said.empty()) {
      EXPECT_EQ(o.err, "");
      continue;
    }
    std::size_t times = 0;
    for (std::size_t at = o.err.find(c.said); at != std::string::npos;
         at = o.err.find(c.said, at + 1)) {
      ++times;
    }
    EXPECT_EQ(times, 1u) << "said on standard error:\n" << o.err;
  }
  const Outcome noDriver = run("--headless --dir " + empty.string());
  EXPECT_NE(noDriver.out.find("BGI Error: Graphics not initialized (use InitGraph)"),
            std::string::npos)
      << noDriver.out;
}

TEST_F(CommandLineTest, HelpListsTheOptions) {
  const Outcome o = run("--help");
  EXPECT_EQ(o.exitCode, 0);
  for (const char* option : {"--headless", "--record", "--replay", "--trace", "--screen-at",
                             "--frames", "--seed", "--time", "--dir", "--wav"}) {
    EXPECT_NE(o.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
}

TEST_F(CommandLineTest, RecordsAndPlaysBack) {
  const std::string recording = (dir_ / "r.jsonl").string();
  const std::string trace = (dir_ / "t.jsonl").string();
  // The game is over at frame 2273; the bound keeps a game that does not end from writing on.
  ASSERT_EQ(run("--headless --seed 5 --frames 5000 --record " + recording).exitCode, 0);
  const std::string text = ReadFile(recording);
  EXPECT_TRUE(text.ends_with("{\"end\":\"gameover\",\"exit\":0}\n"))
      << text.substr(text.size() - 200);
  const Outcome o = run("--headless --replay " + recording + " --trace " + trace);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(tests::SameLines(ReadFile(trace), text));
}

TEST_F(CommandLineTest, WritesTheSpeakerToAWavFile) {
  const fs::path wav = dir_ / "sound.wav";
  ASSERT_EQ(run("--headless --frames 100 --wav " + wav.string()).exitCode, 0);
  const std::string bytes = ReadFile(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
  // The first frames bounce the ball on the floor with a sweep: not silence.
  EXPECT_NE(bytes.find_first_not_of('\0', 44), std::string::npos);
}

// A headless run loads no window library: the window backend is a module the program loads only
// for a window. The dynamic linker lists every library it loads.
TEST_F(CommandLineTest, AHeadlessRunLoadsNoWindowLibrary) {
  const Outcome o = run("env LD_DEBUG=libs " + TestProgram(), "--headless --frames 10");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  ASSERT_NE(o.err.find("calling init: "), std::string::npos) << "no list of libraries: " << o.err;
  for (const char* library : {"libSDL2", "libX11", "splitshot_window"}) {
    EXPECT_EQ(o.err.find(library), std::string::npos) << library << " was loaded";
  }
}

// `cmake --install` puts the program under games/ and its data under share/games/splitshot, and
// the installed program finds the data on its own.
TEST_F(CommandLineTest, TheInstalledProgramFindsItsData) {
  const fs::path prefix = dir_ / "prefix";
  const std::string install = "cmake --install " + std::string(SPLITSHOT_BUILD_DIR) + " --prefix " +
                              prefix.string() + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);  // NOLINT(cert-env33-c): the build's own cmake
  ASSERT_TRUE(fs::exists(prefix / "games" / "splitshot"));
  ASSERT_TRUE(fs::exists(prefix / "share" / "games" / "splitshot" / "SVGA256.BGI"));
  // The window backend, where the installed program looks for it.
  EXPECT_TRUE(fs::exists(prefix / "lib" / "games" / "splitshot" / "splitshot_window.so"));
  const Outcome o = run((prefix / "games" / "splitshot").string(), "--headless --frames 10");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // Without it, it says where it looked.
  fs::remove_all(prefix / "share");
  const Outcome lost = run((prefix / "games" / "splitshot").string(), "--headless --frames 10");
  EXPECT_EQ(lost.exitCode, 2);
  EXPECT_NE(lost.err.find("the data folder was not found"), std::string::npos) << lost.err;
}

// The program with its standard input a pipe that this test holds open: a script that feeds
// it later, or never (`sleep 3 | splitshot ...`).
class PipedRun {
 public:
  explicit PipedRun(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv0 = {TestProgram()};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv0) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv0[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    input_ = fds[1];
  }
  ~PipedRun() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0 && exitCode_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  bool started() const { return pid_ > 0; }
  void write(std::string_view text) const {
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Waits up to `limit` for the program to end; its exit code, or -1 while it runs.
  int waitFor(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (exitCode_ < 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() >= until) {
        break;
      } else {
        usleep(2'000);
      }
    }
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int exitCode_ = -1;
};

TEST_F(CommandLineTest, StandardInputIsReadOnlyWhenTheProgramReadsItsLine) {
  using std::chrono::milliseconds;
  {
    // Five frames never reach the game-over wait: standard input, open and empty, is not read.
    PipedRun run({"--headless", "--frames", "5"});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.waitFor(milliseconds(20'000)), 0) << "the run waited for its standard input";
  }
  {
    // A run to game over waits there for its line, and ends when the line comes.
    PipedRun run({"--headless", "--seed", "7"});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.waitFor(milliseconds(1'000)), -1) << "the game-over wait did not wait";
    run.write("\n");
    EXPECT_EQ(run.waitFor(milliseconds(20'000)), 0);
  }
}

}  // namespace
