// The built program against a hostile user's ways with its outputs, signals, limits and replay
// files: each row is one way, with what the run must give (exit code, message, what the files
// hold afterwards). Then a recording killed at random moments of its run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/replay/replay_file.h"
#include "tests/support/launch.h"
#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test_files::Ended;
using test_files::FreshTestFolder;
using test_files::Launch;
using test_files::ReadFile;
using test_files::WaitFor;
using test_files::WaitsInRead;
using test_files::WaitUntil;
using test_files::WriteFile;

const std::string kProgram = SPLITSHOT_PROGRAM;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

Ended RunIn(const fs::path& dir, const std::string& args, Launch l = {}) {
  l.args = Words(args);
  l.folder = dir;
  return WaitFor(test_files::Start(kProgram, l), dir);
}

// A recording of `frames` frames, as the program makes it.
std::string Recording(const fs::path& dir, int frames) {
  const fs::path file = dir / ".made.jsonl";
  const Ended e = RunIn(
      dir, "--headless --seed 9 --frames " + std::to_string(frames) + " --record " + file.string());
  EXPECT_EQ(e.exitCode, 0) << e.err;
  std::string text = ReadFile(file);
  fs::remove(file);
  return text;
}

std::string Gzipped(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  std::vector<char> out(deflateBound(&z, static_cast<uLong>(text.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  deflateEnd(&z);
  return {out.data(), z.total_out};
}

// Whether a replay file reads whole (what "it plays" needs of a file); the reason if not.
std::string ReadsAsReplay(const fs::path& file) {
  std::string error;
  if (!host::LoadReplay(file, error)) return error;
  return "";
}

// The files of `dir` whose names start with a dot: what a run may have left behind.
std::vector<std::string> HiddenFiles(const fs::path& dir) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.')) hidden.push_back(name);
  }
  return hidden;
}

class OutputsAndSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("faults_"); }
  fs::path dir_;
};

struct Row {
  const char* fault;  // what the program did wrong, for the failure message
  // Sets up the row's folder and runs the program there.
  std::function<Ended(const fs::path& dir)> run;
  int exitCode;
  std::string said;  // in standard error; "" for nothing at all
  // What the files must hold afterwards: "" when they do, else what is wrong.
  std::function<std::string(const fs::path& dir)> files;
};

std::string Expect(bool ok, const std::string& otherwise) {
  return ok ? "" : otherwise;
}

// A playable recording under the name, and nothing else left beside it.
std::string PlayableAndAlone(const fs::path& file) {
  if (const std::string why = ReadsAsReplay(file); !why.empty()) return "does not play: " + why;
  const auto hidden = HiddenFiles(file.parent_path());
  return Expect(hidden.empty(), "left beside it: " + (hidden.empty() ? "" : hidden.front()));
}

// Sends `signal` once the child waits in a read, and waits for its end.
Ended SignalInRead(pid_t child, const fs::path& dir, int signal) {
  EXPECT_TRUE(WaitUntil([&] { return WaitsInRead(child); }));
  ::kill(child, signal);
  // A run that does not stop is ended here, so that the row fails rather than waits for ever.
  return WaitFor(child, dir, 20s);
}

TEST_F(OutputsAndSignalsTest, EachWayGivesWhatTheRuleSays) {
  const bool root = ::geteuid() == 0;
  const std::string thirty = Recording(dir_, 30);
  const std::vector<Row> rows = {
      {"1. a new output named two ways was written twice",
       [](const fs::path& d) {
         return RunIn(d, "--headless --frames 5 --record out.jsonl --wav ./out.jsonl");
       },
       2, "--wav ./out.jsonl: is the same file as --record out.jsonl",
       [](const fs::path& d) { return Expect(!fs::exists(d / "out.jsonl"), "out.jsonl written"); }},
      {"1. ... and through a folder and back",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         return RunIn(d, "--headless --frames 5 --record sub/../o.jsonl --screen-at 3:o.jsonl");
       },
       2, "--screen-at 3:o.jsonl: is the same file as --record sub/../o.jsonl",
       [](const fs::path& d) { return Expect(!fs::exists(d / "o.jsonl"), "o.jsonl written"); }},
      {"2. /dev/stdout appended to a file replaced the file",
       [](const fs::path& d) {
         WriteFile(d / "log", "precious\n");
         const int log = ::open((d / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         Launch l;
         l.out = log;
         const Ended e = RunIn(d, "--headless --frames 3 --record /dev/stdout", l);
         ::close(log);
         return e;
       },
       0, "",
       [](const fs::path& d) {
         const std::string log = ReadFile(d / "log");
         return Expect(log.starts_with("precious\n") &&
                           log.find("{\"splitshot\":\"replay\"") != std::string::npos &&
                           log.ends_with("{\"end\":\"stopped\",\"exit\":0}\n"),
                       "log holds: " + log.substr(0, 200));
       }},
      {"3. a write-protected file was replaced",
       [&](const fs::path& d) {
         fs::permissions(d, fs::perms::all);
         WriteFile(d / "r.jsonl", thirty);
         fs::permissions(d / "r.jsonl",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         Launch l;
         l.asNobody = root;
         return RunIn(d, "--headless --frames 5 --record r.jsonl", l);
       },
       2, "cannot write r.jsonl: Permission denied",
       [&](const fs::path& d) {
         return Expect(ReadFile(d / "r.jsonl") == thirty && HiddenFiles(d).empty(),
                       "r.jsonl changed");
       }},
      {"4. SIGTERM did nothing while a replay was read from a stalled pipe",
       [&](const fs::path& d) {
         int pipeFds[2];
         EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
         // The header and a frame, then nothing more for as long as the run lasts.
         const std::string lines = thirty.substr(0, thirty.find('\n', thirty.find('\n') + 1) + 1);
         EXPECT_EQ(::write(pipeFds[1], lines.data(), lines.size()),
                   static_cast<ssize_t>(lines.size()));
         Launch l;
         l.in = pipeFds[0];
         l.args = Words("--headless --replay /dev/stdin --trace t.jsonl");
         l.folder = d;
         const pid_t child = test_files::Start(kProgram, l);
         ::close(pipeFds[0]);
         const Ended e = SignalInRead(child, d, SIGTERM);
         ::close(pipeFds[1]);
         return e;
       },
       143, "",
       [](const fs::path& d) {
         return Expect(ReadFile(d / "t.jsonl").ends_with("{\"end\":\"stopped\",\"exit\":143}\n"),
                       "the trace has no stopped end: " + ReadFile(d / "t.jsonl"));
       }},
      {"4. ... and SIGINT while a FIFO without a writer was opened gave exit code 2",
       [](const fs::path& d) {
         EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
         Launch l;
         l.args = Words("--headless --replay fifo");
         l.folder = d;
         const pid_t child = test_files::Start(kProgram, l);
         EXPECT_TRUE(WaitUntil([&] { return test_files::WaitsInOpen(child); }));
         ::kill(child, SIGINT);
         return WaitFor(child, d, 20s);
       },
       130, "", [](const fs::path&) { return ""; }},
      {"5. a WAV file that failed deleted the file that had its name",
       [](const fs::path& d) {
         WriteFile(d / "s.wav", "an older sound");
         Launch l;
         l.fileSize = 100'000;
         return RunIn(d, "--headless --frames 600 --wav s.wav", l);
       },
       2, "cannot write s.wav: File too large",
       [](const fs::path& d) {
         // The name keeps what was written: a WAV file whose header tells its sound truly.
         const std::string wav = ReadFile(d / "s.wav");
         if (wav.size() < 44 || !wav.starts_with("RIFF")) return std::string("no WAV under s.wav");
         std::uint32_t data = 0;
         for (int i = 3; i >= 0; --i) data = data << 8 | static_cast<unsigned char>(wav[40 + i]);
         return Expect(data > 0 && 44 + data <= wav.size() && HiddenFiles(d).empty(),
                       "the header says " + std::to_string(data) + " bytes of sound in a file of " +
                           std::to_string(wav.size()));
       }},
      {"6. a long gzip replay aborted where no thread could be started",
       [&](const fs::path& d) {
         fs::permissions(d, fs::perms::all);
         WriteFile(d / "long.jsonl.gz",
                   Gzipped(ReadFile(fs::path(SPLITSHOT_REPLAYS_DIR) / "level_cleared.jsonl")));
         Launch l;
         l.asNobody = root;
         l.processes = 1;
         return RunIn(d, "--headless --replay long.jsonl.gz", l);
       },
       0, "", [](const fs::path&) { return ""; }},
      {"7. a run that could not place its second output emptied its first",
       [&](const fs::path& d) -> Ended {
         if (!root) return {0, 0, ""};  // needs a file of another user's to refuse the rename
         // A folder like /tmp: anyone may make files in it, and replace only their own.
         fs::permissions(d, fs::perms::all | fs::perms::sticky_bit);
         WriteFile(d / "keep.jsonl.gz", Gzipped(thirty));
         WriteFile(d / "w.wav", "root's sound");
         fs::permissions(d / "w.wav", fs::perms::all & ~fs::perms::owner_exec &
                                          ~fs::perms::group_exec & ~fs::perms::others_exec);
         ::chown((d / "keep.jsonl.gz").c_str(), 65534, 65534);
         Launch l;
         l.asNobody = true;
         return RunIn(d, "--headless --frames 20 --record keep.jsonl.gz --wav w.wav", l);
       },
       root ? 2 : 0, root ? "cannot write w.wav: Operation not permitted\n" : "",
       [&](const fs::path& d) {
         if (!root) return std::string();
         return Expect(ReadFile(d / "keep.jsonl.gz") == Gzipped(thirty) &&
                           ReadFile(d / "w.wav") == "root's sound" && HiddenFiles(d).empty(),
                       "keep.jsonl.gz or w.wav changed");
       }},
      {"8. a kill before the header was written left an empty recording (the old one or one that "
       "plays, never an empty one)",
       [&](const fs::path& d) {
         WriteFile(d / "r.jsonl", thirty);
         Launch l;
         l.args = Words("--headless --seed 4 --record r.jsonl");
         l.folder = d;
         // Killed as soon as it has opened its output, before any frame.
         const pid_t child = test_files::Start(kProgram, l);
         WaitUntil([&] {
           for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd")) {
             std::error_code ec;
             const std::string to = fs::read_symlink(fd.path(), ec).string();
             if (to.find(d.string()) == 0 && to.find("err") == std::string::npos) return true;
           }
           return false;
         });
         ::kill(child, SIGKILL);
         return WaitFor(child, d);
       },
       -1, "",
       [&](const fs::path& d) {
         return ReadFile(d / "r.jsonl") == thirty ? "" : PlayableAndAlone(d / "r.jsonl");
       }},
      {"9. a signal at the game-over wait exited 0",
       [](const fs::path& d) {
         int pipeFds[2];
         EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
         Launch l;
         l.in = pipeFds[0];
         l.args = Words("--headless --seed 2 --record go.jsonl");
         l.folder = d;
         const pid_t child = test_files::Start(kProgram, l);
         ::close(pipeFds[0]);
         const Ended e = SignalInRead(child, d, SIGINT);
         ::close(pipeFds[1]);
         return e;
       },
       130, "",
       [](const fs::path& d) {
         // The game had ended: the recording says so, and plays.
         return Expect(ReadFile(d / "go.jsonl").ends_with("{\"end\":\"gameover\",\"exit\":0}\n"),
                       "go.jsonl ends otherwise");
       }},
      {"10. a SIGHUP ignored when the program started (nohup) stopped it",
       [&](const fs::path& d) {
         int pipeFds[2];
         EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
         const std::string header = thirty.substr(0, thirty.find('\n') + 1);
         EXPECT_EQ(::write(pipeFds[1], header.data(), header.size()),
                   static_cast<ssize_t>(header.size()));
         Launch l;
         l.in = pipeFds[0];
         l.ignored = {SIGHUP};
         l.args = Words("--headless --replay /dev/stdin");
         l.folder = d;
         const pid_t child = test_files::Start(kProgram, l);
         ::close(pipeFds[0]);
         EXPECT_TRUE(WaitUntil([&] { return WaitsInRead(child); }));
         ::kill(child, SIGHUP);
         // Still there, still waiting: the end of its input ends it as usual.
         std::this_thread::sleep_for(50ms);
         ::close(pipeFds[1]);
         return WaitFor(child, d);
       },
       0, "", [](const fs::path&) { return ""; }},
      {"11. a recording past ulimit -f killed the run by SIGXFSZ, its temporary file left",
       [&](const fs::path& d) {
         WriteFile(d / "r.jsonl", thirty);
         Launch l;
         l.fileSize = 20'000;
         return RunIn(d, "--headless --seed 3 --frames 400 --record r.jsonl", l);
       },
       2, "cannot write r.jsonl: File too large",
       [](const fs::path& d) { return PlayableAndAlone(d / "r.jsonl"); }},
      {"12. a name of 248 to 255 bytes was refused",
       [](const fs::path& d) {
         return RunIn(d, "--headless --frames 3 --record " + std::string(249, 'n') + ".jsonl");
       },
       0, "",
       [](const fs::path& d) { return PlayableAndAlone(d / (std::string(249, 'n') + ".jsonl")); }},
      {"13. a gzip replay through a pipe was not read as gzip",
       [&](const fs::path& d) {
         WriteFile(d / "r.jsonl.gz", Gzipped(thirty));
         const int in = ::open((d / "r.jsonl.gz").c_str(), O_RDONLY | O_CLOEXEC);
         int pipeFds[2];
         EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
         Launch l;
         l.in = pipeFds[0];
         l.args = Words("--headless --replay /dev/stdin");
         l.folder = d;
         const pid_t child = test_files::Start(kProgram, l);
         ::close(pipeFds[0]);
         // Given a byte at a time at first: the magic bytes come in two reads.
         char c = 0;
         while (::read(in, &c, 1) == 1) {
           if (::write(pipeFds[1], &c, 1) != 1) break;
         }
         ::close(pipeFds[1]);
         ::close(in);
         return WaitFor(child, d);
       },
       0, "", [](const fs::path&) { return ""; }},
      {"14. data after the gzip stream was ignored without a word",
       [&](const fs::path& d) {
         WriteFile(d / "r.jsonl.gz", Gzipped(thirty) + "more");
         return RunIn(d, "--headless --replay r.jsonl.gz");
       },
       2, "cannot read r.jsonl.gz: data after the end of its gzip stream (at byte", nullptr},
      {"14. a stopped end line set the play-back's exit code",
       [&](const fs::path& d) {
         std::string text = thirty;
         text.replace(text.rfind("{\"end\""), std::string::npos,
                      "{\"end\":\"stopped\",\"exit\":139}\n");
         WriteFile(d / "r.jsonl", text);
         return RunIn(d, "--headless --replay r.jsonl");
       },
       0, "", nullptr},
      {"14. an end line of a kind the format does not have (\"exit\") was accepted",
       [&](const fs::path& d) {
         std::string text = thirty;
         text.replace(text.rfind("{\"end\""), std::string::npos, "{\"end\":\"exit\",\"exit\":0}\n");
         WriteFile(d / "r.jsonl", text);
         return RunIn(d, "--headless --replay r.jsonl");
       },
       2, "line 32: unknown end \"exit\"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    const fs::path d = dir_ / std::to_string(&row - rows.data());
    fs::create_directories(d);
    const Ended e = row.run(d);
    EXPECT_EQ(e.exitCode, row.exitCode) << e.err;
    if (row.said.empty()) {
      // Nothing but the program's own lines, which go to standard output.
      EXPECT_EQ(e.err, "");
    } else {
      EXPECT_NE(e.err.find(row.said), std::string::npos) << e.err;
    }
    if (row.files) {
      EXPECT_EQ(row.files(d), "");
    }
  }
}

}  // namespace

namespace {

// What a killed run may leave under a name: the file that was there, or a whole file of its own
// (a replay that reads, a WAV file whose header tells no more sound than it holds).
std::string OldOrWhole(const fs::path& file, const std::string& old) {
  const std::string now = ReadFile(file);
  if (now == old) return "";
  if (now.empty()) return file.filename().string() + " is empty";
  if (file.extension() == ".wav") {
    std::uint32_t data = 0;
    for (int i = 3; i >= 0 && now.size() >= 44; --i) {
      data = data << 8 | static_cast<unsigned char>(now[40 + i]);
    }
    return Expect(now.starts_with("RIFF") && now.size() >= 44 + std::size_t{data},
                  "s.wav is not a whole WAV file");
  }
  const std::string why = ReadsAsReplay(file);
  return why.empty() ? "" : file.filename().string() + " does not play: " + why;
}

// SIGKILL at random moments from the first instruction to the last, four runs at a time, each
// writing a plain or a gzip recording and a WAV file over older ones: the names always hold the
// old files or whole new ones. A run killed while it places its files may leave a hidden file of
// its own beside them, which the next run there removes.
TEST_F(OutputsAndSignalsTest, AKillAtAnyMomentLeavesTheOldFileOrAWholeNewOne) {
  constexpr int kRuns = 4, kRounds = 52;
  const std::string old = Recording(dir_, 10);
  const std::string oldWav = "RIFF, an older sound";
  auto args = [](int run) {
    return "--headless --seed " + std::to_string(run + 1) + " --frames 300 --wav s.wav --record " +
           (run % 2 ? "r.jsonl.gz" : "r.jsonl");
  };
  std::vector<fs::path> folders;
  for (int run = 0; run < kRuns; ++run) {
    folders.push_back(dir_ / std::to_string(run));
    fs::create_directories(folders.back());
  }
  // How long a whole run takes here: the moments are spread over all of it and a little after.
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(RunIn(folders[0], args(0)).exitCode, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      (std::chrono::steady_clock::now() - begun) * 1.2);
  std::mt19937 random(24);
  std::uniform_int_distribution<std::int64_t> moment(0, whole.count());
  int killed = 0, replaced = 0, leftovers = 0;
  // A hidden file may only be one of a killed run's own.
  auto strays = [](const fs::path& d, const std::vector<pid_t>& ran) {
    std::vector<std::string> strays;
    for (const std::string& name : HiddenFiles(d)) {
      const bool killedRuns = std::any_of(ran.begin(), ran.end(), [&](pid_t pid) {
        return name.starts_with(".splitshot-" + std::to_string(pid) + "-");
      });
      if (!killedRuns) strays.push_back(name);
    }
    return strays;
  };
  std::vector<std::vector<pid_t>> ran(kRuns);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::pair<std::int64_t, int>> at;  // moment, run
    std::vector<pid_t> children;
    for (int run = 0; run < kRuns; ++run) {
      const fs::path& d = folders[run];
      WriteFile(d / (run % 2 ? "r.jsonl.gz" : "r.jsonl"), run % 2 ? Gzipped(old) : old);
      WriteFile(d / "s.wav", oldWav);
      at.push_back({moment(random), run});
    }
    std::sort(at.begin(), at.end());
    const auto start = std::chrono::steady_clock::now();
    children.resize(kRuns);
    for (int run = 0; run < kRuns; ++run) {
      Launch l;
      l.args = Words(args(run));
      l.folder = folders[run];
      children[run] = test_files::Start(kProgram, l);
      ran[run].push_back(children[run]);
    }
    for (const auto& [us, run] : at) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(us));
      ::kill(children[run], SIGKILL);
    }
    for (int run = 0; run < kRuns; ++run) {
      const fs::path& d = folders[run];
      const Ended e = WaitFor(children[run], d);
      killed += e.signal == SIGKILL;
      SCOPED_TRACE("round " + std::to_string(round) + ", " + args(run));
      const fs::path recording = d / (run % 2 ? "r.jsonl.gz" : "r.jsonl");
      const std::string before = run % 2 ? Gzipped(old) : old;
      replaced += ReadFile(recording) != before;
      EXPECT_EQ(OldOrWhole(recording, before), "");
      EXPECT_EQ(OldOrWhole(d / "s.wav", oldWav), "");
      EXPECT_EQ(strays(d, ran[run]), std::vector<std::string>{});
      leftovers += static_cast<int>(HiddenFiles(d).size());
    }
  }
  // A run that is not killed leaves nothing beside its files, and takes away what others left.
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_EQ(RunIn(folders[run], args(run)).exitCode, 0);
    EXPECT_EQ(HiddenFiles(folders[run]), std::vector<std::string>{});
  }
  RecordProperty("hidden_files_seen_after_kills", leftovers);
  // The moments fell through the whole run: some before the new recording took its name, some
  // after.
  EXPECT_GE(killed, 200 * 3 / 4);
  EXPECT_GT(replaced, 0);
  EXPECT_LT(replaced, killed);
}

}  // namespace
