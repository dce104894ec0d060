// The files the built program writes, as the file system sees them: a new output gets the mode
// the umask gives any new file, a replaced one keeps its mode, and a run that fails before it
// starts leaves its folder as it found it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::FreshTestFolder;
using test_files::Outcome;
using test_files::RunInShell;
using test_files::WriteFile;

// Permission bits in octal, as ls and chmod show them.
std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "0%03o", mode);
  return text;
}

// The permission bits of `file` in octal, or "none" when it is not there.
std::string ModeOf(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? Octal(info.st_mode & 07777) : "none";
}

// Every name in `folder`, hidden ones too.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The test process's umask set to `mask` while it lives (a program started inherits it).
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t before_;
};

class OutputModesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("modes_"); }

  Outcome run(const std::string& args) const {
    return RunInShell(std::string(SPLITSHOT_PROGRAM) + " " + args, dir_);
  }

  fs::path dir_;
};

TEST_F(OutputModesTest, NewOutputsGetTheModeTheUmaskGives) {
  const fs::path outputs = dir_ / "outputs";
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << mask);
    fs::remove_all(outputs);
    fs::create_directories(outputs);
    const Umask umask(mask);
    const std::string o = outputs.string();
    ASSERT_EQ(run("--headless --seed 1 --frames 5 --record " + o + "/r.jsonl --wav " + o +
                  "/s.wav --screen-at 3:" + o + "/p.png")
                  .exitCode,
              0);
    ASSERT_EQ(run("--headless --replay " + o + "/r.jsonl --trace " + o + "/t.jsonl.gz").exitCode,
              0);
    for (const char* name : {"r.jsonl", "s.wav", "p.png", "t.jsonl.gz"}) {
      EXPECT_EQ(ModeOf(outputs / name), Octal(0666 & ~mask)) << name;
    }
  }
}

TEST_F(OutputModesTest, AReplacedOutputKeepsItsMode) {
  const Umask umask(022);
  for (const int mode : {0600, 0640, 0604}) {
    SCOPED_TRACE(::testing::Message() << "mode 0" << std::oct << mode);
    const fs::path file = dir_ / "r.jsonl";
    WriteFile(file, "what was there before\n");
    fs::permissions(file, static_cast<fs::perms>(mode));
    ASSERT_EQ(run("--headless --frames 5 --record " + file.string()).exitCode, 0);
    EXPECT_EQ(ModeOf(file), Octal(static_cast<unsigned>(mode)));
  }
}

// A run that cannot start leaves no file where its outputs were to go, not even a temporary one
// (".name.XXXXXX" beside the output). Most failures are found before any output is opened; an
// output that cannot be made in a folder that is there (a disk out of room for a new file) is
// found when the outputs before it have been opened.
TEST_F(OutputModesTest, ARunThatFailsToStartLeavesNoFileBehind) {
  const fs::path out = dir_ / "outputs";
  fs::create_directories(out);
  const std::string o = out.string() + "/";
  WriteFile(dir_ / "bad.jsonl", "not a replay\n");
  const std::string badReplay = " --replay " + (dir_ / "bad.jsonl").string();
  std::vector<std::string> starts = {
      "--record " + o + "r.jsonl --wav /nonexistent/s.wav",
      "--record " + o + "r.jsonl.gz --wav /nonexistent/s.wav",
      "--wav " + o + "s.wav --record /nonexistent/r.jsonl",
      "--record " + o + "r.jsonl --screen-at 2:/nonexistent/p.png",
      "--screen-at 2:" + o + "p.png --wav /nonexistent/s.wav",
      "--record " + o + "r.jsonl --dir /nonexistent",
      "--trace " + o + "t.jsonl --wav /nonexistent/s.wav" + badReplay,
      "--trace " + o + "t.jsonl.gz" + badReplay,
      "--wav " + o + "s.wav --screen-at 1:" + o + "p.png" + badReplay,
  };
  // A file system with room for no file at all: its one inode is its root's.
  const fs::path full = dir_ / "full";
  fs::create_directories(full);
  std::unique_ptr<const char, void (*)(const char*)> unmount(nullptr, [](const char*) {});
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") == 0) {
    unmount = {full.c_str(), [](const char* at) { ::umount2(at, MNT_DETACH); }};
    const std::string f = full.string() + "/";
    starts.push_back("--record " + o + "r.jsonl --wav " + f + "s.wav");
    starts.push_back("--record " + o + "r.jsonl.gz --wav " + f + "s.wav");
    starts.push_back("--trace " + o + "t.jsonl --wav " + f + "s.wav --replay " + o + "../in.jsonl");
    ASSERT_EQ(
        run("--headless --seed 2 --frames 20 --record " + (dir_ / "in.jsonl").string()).exitCode,
        0);
  } else {
    std::cout << "note: a tmpfs cannot be mounted here (" << std::generic_category().message(errno)
              << "): an output that fails after another was opened is not tried\n";
  }
  for (const std::string& args : starts) {
    SCOPED_TRACE(args);
    fs::remove_all(out);
    fs::create_directories(out);
    const Outcome r = run("--headless --frames 5 " + args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::set<std::string> left = NamesIn(out);
    EXPECT_TRUE(left.empty()) << "left behind: " << *left.begin();
  }
}

}  // namespace
