// The built program against ordinary accidents: outputs that would overwrite an input or each
// other, a full disk, closed standard streams, a reader that goes away, hostile replay files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::FreshTestFolder;
using test_files::Outcome;
using test_files::ReadFile;
using test_files::RunInShell;
using test_files::TestProgram;
using test_files::WriteFile;

class NothingLostTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("lost_"); }

  // Runs the program with `args` through the shell; `redirect` replaces the usual standard
  // output and error files (standard input is /dev/null).
  Outcome run(const std::string& args, const std::string& redirect = "") const {
    return RunInShell(TestProgram() + " " + args, dir_, redirect);
  }

  // A short recording to play back.
  fs::path recording(const std::string& name, int frames = 30) const {
    fs::path file = dir_ / name;
    EXPECT_EQ(
        run("--headless --seed 9 --frames " + std::to_string(frames) + " --record " + file.string())
            .exitCode,
        0);
    return file;
  }

  fs::path dir_;
};

// Every output that is the same file as an input or another output is refused before anything
// is written, and the file stays as it was.
TEST_F(NothingLostTest, AnOutputNeverOverwritesAnInputOrAnotherOutput) {
  const fs::path replay = recording("in.jsonl");
  const fs::path data = dir_ / "data";
  fs::copy(SPLITSHOT_DATA_DIR, data, fs::copy_options::recursive);
  const fs::path driver = data / "SVGA256.BGI";
  ASSERT_TRUE(fs::exists(driver));
  const fs::path kept = dir_ / "keep.jsonl";
  WriteFile(kept, "what was there before\n");
  fs::create_symlink(replay, dir_ / "link.jsonl");
  struct Case {
    std::string args;
    fs::path unchanged;
    std::string said;
  };
  const std::string r = "--headless --replay " + replay.string();
  const Case cases[] = {
      {r + " --wav " + replay.string(), replay, "is the same file as --replay"},
      {r + " --screen-at 5:" + replay.string(), replay, "is the same file as --replay"},
      {r + " --trace " + replay.string(), replay, "is the same file as --replay"},
      {r + " --trace " + (dir_ / "link.jsonl").string(), replay, "is the same file as --replay"},
      {"--headless --frames 5 --record " + kept.string() + " --wav " + kept.string(), kept,
       "is the same file as --record"},
      {"--headless --frames 5 --screen-at 2:" + kept.string() + " --screen-at 3:" + kept.string(),
       kept, "is the same file as --screen-at 2"},
      {"--headless --frames 5 --dir " + data.string() + " --wav " + driver.string(), driver,
       "would replace SVGA256.BGI of the data folder"},
      // An output that cannot be opened stops the run before any other takes its place.
      {"--headless --frames 5 --record " + kept.string() + " --wav /nonexistent/x.wav", kept,
       "cannot write /nonexistent/x.wav: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string before = ReadFile(c.unchanged);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.exitCode, 2) << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    EXPECT_TRUE(ReadFile(c.unchanged) == before) << "changed: " << c.unchanged;
    // Named once, and no temporary file left beside it.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  }
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

// A full disk or /dev/full ends the run with exit code 2 and the file's name and the reason; a
// recording keeps its whole frames and plays back, a picture or a sound file is not left half
// written.
TEST_F(NothingLostTest, AFullDiskEndsTheRunAndKeepsWholeFrames) {
  for (const char* output : {"--record /dev/full", "--wav /dev/full", "--screen-at 3:/dev/full"}) {
    SCOPED_TRACE(output);
    const Outcome o = run(std::string("--headless --frames 10 ") + output);
    EXPECT_EQ(o.exitCode, 2) << o.err;
    EXPECT_NE(o.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << o.err;
  }
  const Outcome trace =
      run("--headless --replay " + recording("r.jsonl").string() + " --trace /dev/full");
  EXPECT_EQ(trace.exitCode, 2) << trace.err;

  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here ("
                 << std::generic_category().message(errno)
                 << "): the full-disk recording is not tried";
  }
  const std::unique_ptr<const char, void (*)(const char*)> unmount(
      small.c_str(), [](const char* at) { ::umount2(at, MNT_DETACH); });
  const fs::path cut = small / "r.jsonl";
  const Outcome full = run("--headless --seed 3 --record " + cut.string());
  EXPECT_EQ(full.exitCode, 2) << full.err;
  EXPECT_NE(full.err.find("cannot write " + cut.string() + ": No space left on device"),
            std::string::npos)
      << full.err;
  const std::string text = ReadFile(cut);
  ASSERT_GT(text.size(), 10000u);
  EXPECT_TRUE(text.ends_with("\n"));
  const Outcome played = run("--headless --replay " + cut.string());
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_EQ(played.err, "");

  const fs::path wav = small / "sound.wav";
  fs::remove(cut);
  const Outcome sound = run("--headless --frames 2000 --wav " + wav.string());
  EXPECT_EQ(sound.exitCode, 2) << sound.err;
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_TRUE(fs::is_empty(small));
}

// With standard output or standard error closed the program's lines do not land in the
// recording: /dev/null takes the closed descriptor's place.
TEST_F(NothingLostTest, ClosedStandardStreamsDoNotReachTheRecording) {
  for (const char* closed : {">&- 2>/dev/null", "2>&- >/dev/null", ">&- 2>&-"}) {
    SCOPED_TRACE(closed);
    const fs::path file = dir_ / "closed.jsonl";
    EXPECT_EQ(run("--headless --frames 20 --record " + file.string(), closed).exitCode, 0);
    EXPECT_TRUE(ReadFile(file).starts_with("{\"splitshot\":\"replay\"")) << ReadFile(file);
    EXPECT_EQ(run("--headless --replay " + file.string()).exitCode, 0);
  }
}

// Standard output read by a program that has gone: a stop from outside, exit code 141, and the
// trace still ends with its end line.
TEST_F(NothingLostTest, AReaderThatGoesAwayStopsTheRunWith141) {
  const fs::path replay = recording("in.jsonl");
  const fs::path trace = dir_ / "t.jsonl";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const std::string program = TestProgram();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(fds[1], 1);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 2);
    ::alarm(test_files::kMostSecondsARun);  // kept across exec: SIGALRM ends a run that hangs
    ::execl(program.c_str(), program.c_str(), "--headless", "--replay", replay.c_str(), "--trace",
            trace.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 141);
  EXPECT_TRUE(ReadFile(trace).ends_with("{\"end\":\"stopped\",\"exit\":141}\n")) << ReadFile(trace);
}

// Values from a replay file reach the terminal escaped and cut short, whatever the file holds;
// a file without line ends is refused at its first MiB.
TEST_F(NothingLostTest, AHostileReplayCannotHarmTheTerminal) {
  const std::string header = "{\"splitshot\":\"replay\",\"version\":1}\n";
  const fs::path file = dir_ / "hostile.jsonl";
  WriteFile(file, header + "{\"frame\":1,\"sounds\":[\"\\u001b[2J\\u001bc\"]}\n");
  Outcome o = run("--headless --replay " + file.string());
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("unknown sound \"\\x1b[2J\\x1bc\""), std::string::npos) << o.err;

  WriteFile(file, header + "{\"frame\":1,\"state\":{\"" + std::string(50'000, 'x') + "\":1}}\n");
  o = run("--headless --replay " + file.string());
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_NE(o.err.find("unknown field \"" + std::string(80, 'x') + "…\""), std::string::npos);
  EXPECT_LT(o.err.size(), 400u) << o.err.substr(0, 400);

  o = run("--headless --replay /dev/zero");
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_NE(o.err.find("/dev/zero: line 1: longer than 1 MiB"), std::string::npos) << o.err;
}

}  // namespace
