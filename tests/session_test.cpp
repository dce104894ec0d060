// Recording, playing back and checking whole headless runs in this process.
#include "host/session.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "host/replay/line_reader.h"
#include "host/replay/replay_file.h"
#include "host/stop_signals.h"
#include "tests/png_reader.h"
#include "tests/same_lines.h"
#include "tests/support/auto_player.h"
#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using test_files::ReadFile;
using test_files::WriteFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Types the same character in every frame.
class Typist final : public InputSource {
 public:
  explicit Typist(std::uint8_t c) : c_(c) {}
  void key(std::int64_t, std::uint8_t& character) override { character = c_; }

 private:
  std::uint8_t c_;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_files::FreshTestFolder("session_"); }

  fs::path file(const std::string& name) const { return dir_ / name; }

  // More frames than any run here takes (the longest, a game of the scripted player, is over
  // well before): a bound for the runs that record, so that a run that does not end stops.
  static constexpr std::int64_t kMostFrames = 50'000;

  static Options Headless() {
    Options o;
    o.headless = true;
    o.dir = SPLITSHOT_DATA_DIR;
    o.seed = 4242;
    o.timeOfDay = 12 * 360000;
    return o;
  }

  // Runs a session; what it said on standard error is kept in said_.
  int run(const Options& o, InputSource* player = nullptr) {
    Backend b;
    b.player = player;
    b.echoConsole = false;
    ::testing::internal::CaptureStderr();
    const int code = RunSession(o, b);
    said_ = ::testing::internal::GetCapturedStderr();
    return code;
  }

  int playBack(const fs::path& replay, std::optional<fs::path> trace = std::nullopt) {
    Options o = Headless();
    o.seed.reset();
    o.timeOfDay = 1;  // what the file holds must not depend on it
    o.replay = replay;
    o.trace = std::move(trace);
    return run(o);
  }

  // A game of the scripted player, cut at `frames`.
  fs::path recordGame(std::optional<std::int64_t> frames = std::nullopt) {
    Options o = Headless();
    o.frames = frames.value_or(kMostFrames);
    o.record = file("game.jsonl");
    AutoPlayer player({true, true});
    run(o, &player);
    return *o.record;
  }

  fs::path dir_;
  std::string said_;
};

TEST_F(SessionTest, AScriptedGamePlaysBackAndItsTraceIsTheRecording) {
  for (const std::optional<std::int64_t> frames : {std::optional<std::int64_t>(), {150}}) {
    SCOPED_TRACE(frames ? "cut at frame 150" : "played to its end");
    const fs::path recording = recordGame(frames);
    std::string error;
    const auto replay = LoadReplay(recording, error);
    ASSERT_TRUE(replay) << error;
    ASSERT_TRUE(replay->end);
    if (frames) {
      EXPECT_EQ(replay->frames.size(), 150u);
      EXPECT_EQ(*replay->end, (EndLine{EndKind::Stopped, std::nullopt, 0}));
    } else {
      EXPECT_EQ(replay->end->kind, EndKind::Level);
    }
    EXPECT_EQ(replay->header.seed, 4242u);
    EXPECT_EQ(playBack(recording, file("trace.jsonl")), 0) << said_;
    EXPECT_TRUE(tests::SameLines(ReadFile(file("trace.jsonl")), ReadFile(recording)));
  }
}

// The text of a gzip file, every member of it, through zlib's own reader.
std::string Gunzipped(const fs::path& file) {
  std::string text;
  gzFile in = gzopen(file.c_str(), "rb");
  if (!in) return text;
  char block[65536];
  for (int n; (n = gzread(in, block, sizeof block)) > 0;) text.append(block, n);
  gzclose(in);
  return text;
}

TEST_F(SessionTest, AGzipTraceHoldsTheRecordingsLinesInWholeMembers) {
  // A whole game is some megabytes of lines: many members, written by several threads.
  for (const std::optional<std::int64_t> frames : {std::optional<std::int64_t>(), {1}}) {
    SCOPED_TRACE(frames ? "one frame" : "a whole game");
    const fs::path recording = recordGame(frames);
    const fs::path trace = file("trace.jsonl.gz");
    ASSERT_EQ(playBack(recording, trace), 0) << said_;
    const std::string text = ReadFile(recording);
    if (!frames) {
      EXPECT_GT(text.size(), 2'000'000u);
    }
    const std::string gz = ReadFile(trace);
    ASSERT_GE(gz.size(), 2u);
    EXPECT_EQ(gz.substr(0, 2), "\x1F\x8B");
    EXPECT_EQ(Gunzipped(trace), text);
    // Played back in its turn, the compressed trace checks.
    EXPECT_EQ(playBack(trace), 0) << said_;
  }
}

TEST_F(SessionTest, TheFirstDifferenceStopsThePlayBackNamingFrameAndField) {
  const std::vector<std::string> cut = Lines(ReadFile(recordGame(200)));
  ASSERT_EQ(cut.size(), 202u);
  const std::vector<std::string> whole = Lines(ReadFile(recordGame()));
  ASSERT_EQ(whole.back(), "{\"end\":\"level\",\"exit\":0}");
  struct Change {
    const std::vector<std::string>* recording;
    std::int64_t frame;  // whose line is changed; 0 for the end line
    std::string from, to;
    std::string message;
    std::string traceEnd;  // the trace's last line
  };
  const std::string stopped = "{\"end\":\"stopped\",\"exit\":3}";
  const Change changes[] = {
      {&cut, 120, "\"lives\":5", "\"lives\":4", "frame 120: lives: recorded 4, produced 5",
       stopped},
      {&cut, 35, "\"frameCount\":35", "\"frameCount\":-35",
       "frame 35: frameCount: recorded -35, produced 35", stopped},
      {&cut, 3, "\"active\":false", "\"active\":true",
       "frame 3: balls[2].active: recorded true, produced false", stopped},
      // The last field of the state.
      {&cut, 3, "\"flightTime\":\"000000000000\"}]}", "\"flightTime\":\"810000000000\"}]}",
       "frame 3: balls[15].flightTime: recorded \"810000000000\" (1), produced \"000000000000\" "
       "(0)",
       stopped},
      {&cut, 1, "\"sounds\":[\"FireSound\"]", "\"sounds\":[\"Beep\"]",
       "frame 1: sounds: recorded [\"Beep\"], produced [\"FireSound\"]", stopped},
      {&cut, 0, "{\"end\":\"stopped\",\"exit\":0}", "{\"end\":\"escape\",\"exit\":0}",
       "frame 201: the recording ends (escape) with frame 200, but the run goes on", stopped},
      {&whole, 0, "\"level\"", "\"gameover\"",
       "end: recorded {\"end\":\"gameover\",\"exit\":0}, produced {\"end\":\"level\",\"exit\":0}",
       "{\"end\":\"level\",\"exit\":0}"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> changed = *c.recording;
    std::string& line = c.frame ? changed[c.frame] : changed.back();
    const std::size_t at = line.find(c.from);
    ASSERT_NE(at, std::string::npos);
    line.replace(at, c.from.size(), c.to);
    WriteFile(file("changed.jsonl"), Join(changed));

    EXPECT_EQ(playBack(file("changed.jsonl"), file("trace.jsonl")), 3);
    EXPECT_NE(said_.find("changed.jsonl: " + c.message), std::string::npos) << said_;
    // The trace is the run up to the difference: the recording's lines, the changed one as it
    // should have been, and how the run ended.
    std::vector<std::string> expected(c.recording->begin(), c.frame
                                                                ? c.recording->begin() + c.frame + 1
                                                                : c.recording->end() - 1);
    expected.push_back(c.traceEnd);
    EXPECT_TRUE(tests::SameLines(ReadFile(file("trace.jsonl")), Join(expected)));
  }
}

// How a test replay is brought up to date: its inputs played back unchecked, the trace kept.
TEST_F(SessionTest, WithoutCheckingTheTraceHoldsWhatTheRunProduced) {
  const fs::path recording = recordGame(100);
  std::vector<std::string> changed = Lines(ReadFile(recording));
  for (std::string& line : changed) {
    const std::size_t at = line.find("\"lives\":5");
    if (at != std::string::npos) line.replace(at, 9, "\"lives\":1");
  }
  WriteFile(file("stale.jsonl"), Join(changed));
  Options o = Headless();
  o.seed.reset();
  o.replay = file("stale.jsonl");
  o.noCheck = true;
  o.frames = kMostFrames;
  o.trace = file("trace.jsonl");
  EXPECT_EQ(run(o), 0) << said_;
  EXPECT_TRUE(tests::SameLines(ReadFile(file("trace.jsonl")), ReadFile(recording)));
}

// A replay is read as the run goes: a bad header is refused before the game starts, a bad line
// ends the run when the run reaches it, with exit code 2, and the trace keeps the frames before.
TEST_F(SessionTest, AnInvalidLineEndsTheRunWhenItIsReached) {
  const std::string header = "{\"splitshot\":\"replay\",\"version\":1}\n";
  struct Bad {
    std::string text;
    std::string message;
    int framesBefore;  // in the trace; -1: the run does not start
  };
  const Bad files[] = {
      {"not json\n", "bad.jsonl: line 1: expected a JSON object", -1},
      {"{\"splitshot\":\"replay\",\"version\":9}\n", "bad.jsonl: line 1: unsupported \"version\"",
       -1},
      {"", "bad.jsonl: line 1: empty file", -1},
      {header + "{\"frame\":2}\n{\"frame\":2}\n", "bad.jsonl: line 3: frame 2 is repeated", 2},
      {header + "{\"frame\":5}\n{\"frame\":4}\n", "bad.jsonl: line 3: frame 4 comes after frame 5",
       5},
      {header + "{\"frame\":1,\"state\":{\"stepSize\":\"7DCDCCCCCC4\"}}\n",
       "bad.jsonl: line 2: stepSize: expected a Real as 12 hex digits", 0},
      {header + "{\"frame\":1,\"clock\":[\"nothex!!\"]}\n", "bad.jsonl: line 2: \"clock\"", 0},
      {header + "{\"frame\":3}\n{\"frame\":7,\"space\":\"yes\"}\n",
       "bad.jsonl: line 3: \"space\" must be true or false", 3},
      {header + "{\"frame\":2}\n" + std::string(LineReader::kLongestLine + 1, ' ') + "\n",
       "bad.jsonl: line 3: longer than 1 MiB", 2},
  };
  for (const Bad& b : files) {
    SCOPED_TRACE(b.text.substr(0, 200));
    WriteFile(file("bad.jsonl"), b.text);
    fs::remove(file("trace.jsonl"));
    EXPECT_EQ(playBack(file("bad.jsonl"), file("trace.jsonl")), 2);
    EXPECT_NE(said_.find(b.message), std::string::npos) << said_;
    if (b.framesBefore < 0) {
      EXPECT_FALSE(fs::exists(file("trace.jsonl"))) << "the run started";
      continue;
    }
    std::string error;
    const auto trace = LoadReplay(file("trace.jsonl"), error);
    ASSERT_TRUE(trace) << error;
    EXPECT_EQ(trace->frames.size(), static_cast<std::size_t>(b.framesBefore));
    ASSERT_TRUE(trace->end);
    EXPECT_EQ(trace->end->kind, EndKind::Stopped);
    EXPECT_EQ(trace->end->exit, 2);
  }
  EXPECT_EQ(playBack(file("missing.jsonl")), 2);
  EXPECT_NE(said_.find("cannot read"), std::string::npos) << said_;
}

TEST_F(SessionTest, AHandWrittenScriptPlaysOnlyWhatItHolds) {
  const std::string script = std::string("{\"splitshot\":\"replay\",\"version\":1,\"seed\":7}\n") +
                             "{\"frame\":40,\"space\":true}\n" +
                             "{\"frame\":41,\"state\":{\"harpoonActive\":true}}\n";
  WriteFile(file("script.jsonl"), script);
  ASSERT_EQ(playBack(file("script.jsonl"), file("trace.jsonl")), 0) << said_;
  std::string error;
  const auto trace = LoadReplay(file("trace.jsonl"), error);
  ASSERT_TRUE(trace) << error;
  // It stops after the script's last frame, the way a frame limit stops a run.
  ASSERT_EQ(trace->frames.size(), 41u);
  EXPECT_EQ(*trace->end, (EndLine{EndKind::Stopped, std::nullopt, 0}));
  EXPECT_EQ(trace->header.seed, 7u);
  for (const FrameLine& f : trace->frames) {
    SCOPED_TRACE(f.frame);
    EXPECT_EQ(*f.inputs[2], f.frame == 40);                 // space
    EXPECT_EQ(f.state.values[4], f.frame >= 40 ? 1u : 0u);  // harpoonActive
  }
  EXPECT_NE(
      std::find(trace->frames[39].sounds.begin(), trace->frames[39].sounds.end(), Sound::FireSound),
      trace->frames[39].sounds.end());

  // A check in the script that does not hold.
  WriteFile(file("script.jsonl"), std::string("{\"splitshot\":\"replay\",\"version\":1}\n") +
                                      "{\"frame\":40,\"space\":true}\n" +
                                      "{\"frame\":41,\"state\":{\"harpoonActive\":false}}\n");
  EXPECT_EQ(playBack(file("script.jsonl")), 3);
  EXPECT_NE(said_.find("frame 41: harpoonActive: recorded false, produced true"), std::string::npos)
      << said_;
}

// A recording cut at any byte of its last two lines (a kill, a full disk) is a replay of its
// whole frames, and a cut line is passed over with a warning that names it. Every cut is read;
// a play-back of the whole program takes a few milliseconds, so every byte of the end line and
// every 37th of the last frame's line are played back.
TEST_F(SessionTest, ARecordingCutAnywhereInItsLastTwoLinesPlaysBack) {
  const std::string whole = ReadFile(recordGame(12));
  const std::size_t endLine = whole.rfind('\n', whole.size() - 2) + 1;
  const std::size_t lastFrame = whole.rfind('\n', endLine - 2) + 1;
  for (std::size_t cut = lastFrame; cut < whole.size(); ++cut) {
    const std::string text = whole.substr(0, cut);
    // Whole lines: the cut is at a line end, or only the line end itself is missing.
    const bool lineCut = whole[cut - 1] != '\n' && cut != endLine - 1 && cut != whole.size() - 1;
    std::string error;
    const auto replay = ParseReplay(text, error);
    ASSERT_TRUE(replay) << "cut at byte " << cut << ": " << error;
    ASSERT_EQ(replay->frames.size(), cut < endLine - 1 ? 11u : 12u) << "cut at byte " << cut;
    ASSERT_EQ(!replay->warning.empty(), lineCut) << "cut at byte " << cut;
    if (cut < endLine && (cut - lastFrame) % 37 != 0 && cut != endLine - 1) continue;
    WriteFile(file("cut.jsonl"), text);
    ASSERT_EQ(playBack(file("cut.jsonl")), 0) << "cut at byte " << cut << ": " << said_;
    ASSERT_EQ(said_.find("cut.jsonl: line ") != std::string::npos, lineCut)
        << "cut at byte " << cut << ": " << said_;
  }
}

// Sends the process a signal when the game reads frame 10's key.
class SignalAtFrame10 final : public InputSource {
 public:
  explicit SignalAtFrame10(int signal) : signal_(signal) {}
  void key(std::int64_t frame, std::uint8_t&) override {
    if (frame == 10) {
      ASSERT_EQ(std::raise(signal_), 0);
    }
  }

 private:
  int signal_;
};

// A signal stops the run before its next frame with 128 + its number, the recording ended.
TEST_F(SessionTest, ASignalStopsTheRunWithItsExitCode) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    const StopSignals signals;
    SignalAtFrame10 sender(signal);
    Options o = Headless();
    o.frames = 1000;  // the signal comes at frame 10
    o.record = file("signalled.jsonl");
    Backend b;
    b.echoConsole = false;
    b.player = &sender;
    b.stopSignal = StopSignals::caught();
    EXPECT_EQ(RunSession(o, b), 128 + signal);
    std::string error;
    const auto recorded = LoadReplay(*o.record, error);
    ASSERT_TRUE(recorded) << error;
    EXPECT_EQ(recorded->frames.size(), 10u);
    EXPECT_EQ(recorded->end, (EndLine{EndKind::Stopped, std::nullopt, 128 + signal}));
  }
}

// Asks the machine to stop once its time passes `at`, as a window closed or a signal would.
class StopFromOutside final : public pc::HostSeam {
 public:
  StopFromOutside(pc::Nanos at, int exitCode) : at_(at), exitCode_(exitCode) {}
  void retrace(std::int64_t, const pc::Monitor&) override {
    if (asked_ || pc::CurrentMachine().now() < at_) return;
    asked_ = true;
    pc::CurrentMachine().requestStop(exitCode_);
  }

 private:
  pc::Nanos at_;
  int exitCode_;
  bool asked_ = false;
};

// At the game-over and level-complete waits the game has decided its end: a stop from outside
// there (the window closed: 0; SIGTERM: 143) writes that end, and the recording plays back.
TEST_F(SessionTest, AStopAtTheLastWaitKeepsTheGamesOwnEnd) {
  constexpr pc::Nanos kHour = 3'600'000'000'000;
  struct Case {
    bool play;  // the scripted player clears the level; nobody playing loses every life
    int stopCode;
    std::string end;
  };
  for (const Case& c : {Case{false, 0, "{\"end\":\"gameover\",\"exit\":0}"},
                        Case{false, 143, "{\"end\":\"gameover\",\"exit\":0}"},
                        Case{true, 130, "{\"end\":\"level\",\"exit\":0}"}}) {
    SCOPED_TRACE(c.end + " stopped with " + std::to_string(c.stopCode));
    Options o = Headless();
    o.record = file("waited.jsonl");
    // The wait waits for the keyboard: a key far ahead keeps it waiting while time passes, and
    // the stop comes half-way there, long after the game's last frame.
    StopFromOutside stopper(kHour / 2, c.stopCode);
    AutoPlayer player({true, true});
    Backend b;
    b.echoConsole = false;
    b.liveInput = true;
    b.lineInput = pc::MachineConfig::LineInput::Keyboard;
    b.seam = &stopper;
    b.player = c.play ? &player : nullptr;
    b.onStart = [&](pc::Machine& machine) {
      machine.pushEvent({kHour, pc::HostEvent::Kind::ScanCode, 0x1E, true});
    };
    EXPECT_EQ(RunSession(o, b), c.stopCode);
    const std::vector<std::string> lines = Lines(ReadFile(*o.record));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.end);
    EXPECT_EQ(playBack(*o.record), 0) << said_;
  }
}

TEST_F(SessionTest, ARunTimeStopEndsTheRecordingWithItsError) {
  Options o = Headless();
  o.frames = kMostFrames;
  o.record = file("error.jsonl");
  Typist plus('+');
  EXPECT_EQ(run(o, &plus), 205);
  const std::vector<std::string> lines = Lines(ReadFile(*o.record));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "{\"end\":\"error\",\"error\":205,\"exit\":205}");
  // The frame that stopped is there, as far as it went.
  std::string error;
  const auto replay = LoadReplay(*o.record, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(playBack(*o.record, file("trace.jsonl")), 205) << said_;
  EXPECT_TRUE(tests::SameLines(ReadFile(file("trace.jsonl")), ReadFile(*o.record)));
}

// The player's sprite as the data folder holds it.
struct Sprite {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
Sprite LoadSprite(const char* name) {
  const std::string bytes = ReadFile(fs::path(SPLITSHOT_DATA_DIR) / name);
  Sprite s;
  if (bytes.size() < 4) return s;
  s.width = static_cast<std::uint8_t>(bytes[0]) + 1;
  s.height = static_cast<std::uint8_t>(bytes[2]) + 1;
  s.pixels.assign(bytes.begin() + 4, bytes.end());
  return s;
}

TEST_F(SessionTest, TheScreenOfAFrameShowsItsSprites) {
  Options o = Headless();
  o.record = file("game.jsonl");
  o.frames = 60;
  o.screens = {{20, file("f20.png")}, {60, file("f60.png")}, {61, file("f61.png")}};
  AutoPlayer player({true, true});
  // Frame 61 never ran: a screen that was asked for and not written fails the run.
  EXPECT_EQ(run(o, &player), 2);
  EXPECT_FALSE(fs::exists(file("f61.png")));
  EXPECT_NE(said_.find("--screen-at 61: the run ended before that frame"), std::string::npos)
      << said_;

  std::string error;
  const auto replay = LoadReplay(*o.record, error);
  ASSERT_TRUE(replay) << error;
  const Sprite playerSprite = LoadSprite("resim5");
  ASSERT_GT(playerSprite.width, 1);
  for (std::int64_t frame : {20, 60}) {
    SCOPED_TRACE(frame);
    const auto image =
        tests::ReadIndexedPng(file(std::string("f").append(std::to_string(frame)).append(".png")));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 320);
    ASSERT_EQ(image->height, 200);
    ASSERT_EQ(image->palette.size(), 256u);
    // Colour 15 of the standard palette is white: the bars.
    EXPECT_EQ(image->palette[15], (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(image->pixels[50 * 320 + 100], 15);
    EXPECT_EQ(image->pixels[103 * 320 + 300], 15);
    // The player, drawn at its place of that frame (the shield, when up, covers it).
    const FrameLine* line = replay->find(frame);
    ASSERT_TRUE(line);
    if (line->state.values[3]) continue;
    const int x = static_cast<int>(static_cast<std::int64_t>(line->state.values[1]));
    int wrong = 0;
    for (int row = 0; row < playerSprite.height; ++row) {
      for (int col = 0; col < playerSprite.width; ++col) {
        const std::size_t offset =
            static_cast<std::size_t>(160 + row) * 320 + static_cast<std::size_t>(x + col);
        wrong += image->pixels[offset] != playerSprite.pixels[row * playerSprite.width + col];
      }
    }
    // The harpoon or a ball may cover part of it.
    EXPECT_LT(wrong, playerSprite.width * playerSprite.height / 4);
  }
}

// The smallest rectangle of the area that holds every pixel of `colour` (any colour but 0 when
// `colour` is 0); an empty box when there is none.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
  if (b.right < 0) return out << "nothing";
  return out << "columns " << b.left << ".." << b.right << ", rows " << b.top << ".." << b.bottom;
}
Box InkBox(const tests::IndexedImage& image, const Box& area, std::uint8_t colour) {
  Box box{area.right + 1, area.bottom + 1, -1, -1};
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x) {
      const std::uint8_t p = image.pixels[y * 320 + x];
      if (colour ? p != colour : p == 0) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
    }
  }
  return box.right < 0 ? Box{} : box;
}

// The frame that ends the game is cut short; its screen is what stays on the monitor while the
// program waits for its last key or line.
TEST_F(SessionTest, TheScreenOfTheLastFrameIsWhatTheEndLeaves) {
  struct Case {
    const char* replay;
    const char* what;
    Box area;
    std::uint8_t colour;
    Box ink;
  };
  const Case cases[] = {
      // Drawn in colour 1, the last frame's, centred on (159, 99).
      {"level_cleared.jsonl",
       "the level caption, in the stroked font at size 5",
       {0, 21, 319, 198},
       1,
       {42, 88, 276, 109}},
      // The last life was lost in that frame: no icon is left in their row.
      {"game_over.jsonl", "the life icons' row", {35, 1, 195, 17}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replay);
    const fs::path replay = fs::path(SPLITSHOT_REPLAYS_DIR) / c.replay;
    std::string error;
    const auto recorded = LoadReplay(replay, error);
    ASSERT_TRUE(recorded) << error;
    Options o = Headless();
    o.seed.reset();  // the recording's
    o.replay = replay;
    o.screens = {{recorded->frames.back().frame, file("last.png")}};
    ASSERT_EQ(run(o), 0) << said_;
    const auto image = tests::ReadIndexedPng(file("last.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(InkBox(*image, c.area, c.colour), c.ink) << c.what;
  }
}

// A backend learns how the program ends as soon as that is decided (before the level-complete
// or game-over wait, which a page names), once; a run-time stop decides nothing.
TEST_F(SessionTest, TheBackendIsToldHowTheProgramEnds) {
  struct Case {
    const char* replay;
    std::vector<prog::Ending> told;
  };
  const Case cases[] = {
      {"escape.jsonl", {prog::Ending::Escape}},
      {"level_cleared.jsonl", {prog::Ending::LevelComplete}},
      {"game_over.jsonl", {prog::Ending::GameOver}},
      {"runtime_error.jsonl", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replay);
    Options o = Headless();
    o.seed.reset();
    o.replay = fs::path(SPLITSHOT_REPLAYS_DIR) / c.replay;
    std::vector<prog::Ending> told;
    Backend b;
    b.echoConsole = false;
    b.onEnding = [&told](prog::Ending how) { told.push_back(how); };
    ::testing::internal::CaptureStderr();
    RunSession(o, b);
    said_ = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, c.told) << said_;
  }
}

}  // namespace
}  // namespace host
