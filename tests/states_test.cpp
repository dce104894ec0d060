// States of whole runs, end to end: for each replay of tests/replays and the scripted player's
// long game, states taken at retraces of every phase of the run (the text screen of the 2 s
// wait, the calibration, play, inside the sound effects, both end waits, after the end) are
// restored in a new session in this process and in a new process, and the run that goes on
// from each gives the trace, the pictures and the speaker of the run that was never
// interrupted.
#include "game/states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/state.h"
#include "host/session.h"
#include "tests/support/auto_player.h"
#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of a trace from frame `first` on, the end line included.
std::vector<std::string> FromFrame(const std::vector<std::string>& lines, std::int64_t first) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.starts_with("{\"splitshot\"")) continue;
    if (line.starts_with("{\"frame\":")) {
      if (std::stoll(line.substr(9)) < first) continue;
    }
    kept.push_back(line);
  }
  return kept;
}

struct Shown {
  std::int64_t index;
  pc::Nanos time;
  std::uint32_t hash;
  bool operator==(const Shown&) const = default;
};

struct Kept {
  std::string phase;
  std::int64_t retrace;
  std::int64_t frame;  // the frame under way (0 before the first)
  prog::StateBytes bytes;
};

// Sees a run: what each retrace shows, the speaker's changes, and the phase the run is in; and,
// when asked, keeps states of the phases.
class Watcher final : public pc::HostSeam {
 public:
  bool keep = false;
  std::vector<Shown> shown;
  std::vector<std::pair<pc::Nanos, std::uint16_t>> tones;
  std::vector<Kept> kept;
  prog::RunStates* states = nullptr;
  pc::Machine* machine = nullptr;
  bool graphicsSeen = false, graphics = false, sounding = false, ending = false;
  // A restore in the same run: at retrace `restoreAt`, back to `restoreTo`.
  std::int64_t restoreAt = -1;
  const prog::StateBytes* restoreTo = nullptr;
  std::size_t restoredFrom = 0;  // shown's size then

  void retrace(std::int64_t index, const pc::Monitor& monitor) override {
    if (index == restoreAt && restoreTo && restoredFrom == 0) {
      std::string error;
      EXPECT_TRUE(states->restore(*restoreTo, error)) << error;
      restoredFrom = shown.size() + 1;
    }
    const pc::MonitorPicture& p = monitor.picture();
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : p.pixels) h = (h ^ b) * 16777619u;
    for (const pc::Rgb& c : p.palette) h = (h ^ (c[0] | c[1] << 8 | c[2] << 16)) * 16777619u;
    shown.push_back({index, machine->now(), h});
    if (!keep) return;
    const std::string now = phase();
    // The first two retraces of each stretch of a phase, and every 151st.
    if (now != last_) run_ = 0;
    last_ = now;
    if (run_++ >= 2 && index % 151 != 0) return;
    std::string error;
    auto bytes = states->take(error);
    ASSERT_TRUE(bytes) << error;
    kept.push_back({now, index, prog::frameCount, std::move(*bytes)});
  }
  void speaker(pc::Nanos time, std::uint16_t hz) override {
    tones.emplace_back(time, hz);
    sounding = hz != 0;
  }
  void graphicsMode(bool on) override {
    graphics = on;
    graphicsSeen = graphicsSeen || on;
  }

 private:
  std::string phase() const {
    if (ending) return "end wait";
    if (!graphicsSeen) return "text screen, 2 s wait";
    if (sounding) return "sound";
    // The frame counter is 0 until the first frame has counted itself.
    if (prog::frameCount == 0) return "calibration";
    return "play";
  }
  std::string last_;
  int run_ = 0;
};

struct Outcome {
  int exitCode = 0;
  std::vector<std::string> trace;
  Watcher watcher;
};

class StatesTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_ = test_files::FreshTestFolder("states_");
    SetUp2();
  }

  // The scripted player's game is recorded first and then played back as the replays are: the
  // player decides from the game's state in the frame, which a run restored inside a frame
  // does not show it as it was at the frame's start.
  void SetUp2() {
    if (GetParam() != "player") {
      replay_ = fs::path(SPLITSHOT_REPLAYS_DIR) / GetParam();
      return;
    }
    replay_ = dir_ / "player.jsonl";
    Options o;
    o.headless = true;
    o.dir = SPLITSHOT_DATA_DIR;
    o.seed = 99;
    o.timeOfDay = 12 * 360000;
    o.frames = 3000;
    o.record = replay_;
    AutoPlayer player({});
    Backend b;
    b.echoConsole = false;
    b.player = &player;
    ASSERT_EQ(RunSession(o, b), 0);
  }

  Options base() const {
    Options o;
    o.headless = true;
    o.dir = SPLITSHOT_DATA_DIR;
    o.replay = replay_;
    return o;
  }

  // Runs a session; `start` is a state file to start from.
  void run(Outcome& out, bool keep, const std::optional<fs::path>& start, const fs::path& trace,
           std::int64_t restoreAt = -1, const prog::StateBytes* restoreTo = nullptr) {
    out.watcher.restoreAt = restoreAt;
    out.watcher.restoreTo = restoreTo;
    Options o = base();
    o.loadState = start;
    o.trace = trace;
    Backend b;
    b.echoConsole = false;
    b.seam = &out.watcher;
    // The end waits last a moment of machine time, as in the window, so that retraces come
    // inside them.
    b.playedBackHold = 300'000'000;
    b.liveInput = true;
    out.watcher.keep = keep;
    b.onStart = [&](pc::Machine& m) { out.watcher.machine = &m; };
    b.onStates = [&](prog::RunStates& s) { out.watcher.states = &s; };
    b.onEnding = [&](prog::Ending) { out.watcher.ending = true; };
    b.onEnd = [&] {
      if (!keep) return;
      std::string error;
      auto bytes = out.watcher.states->take(error);
      ASSERT_TRUE(bytes) << error;
      out.watcher.kept.push_back({"after the end", -1, prog::frameCount, std::move(*bytes)});
    };
    ::testing::internal::CaptureStderr();
    out.exitCode = RunSession(o, b);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.empty()) << said;
    out.trace = Lines(test_files::ReadFile(trace));
  }

  fs::path dir_;
  fs::path replay_;
};

// The states a run's table restores: the first three of each phase, and of the rest ten spread
// over the run (a long game keeps hundreds, each of which plays the rest again).
std::vector<const Kept*> Chosen(const std::vector<Kept>& kept) {
  std::vector<const Kept*> chosen, rest;
  std::map<std::string, int> seen;
  for (const Kept& k : kept) (seen[k.phase]++ < 3 ? chosen : rest).push_back(&k);
  for (std::size_t i = 0; i < 10 && !rest.empty(); ++i)
    chosen.push_back(rest[i * rest.size() / 10]);
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

TEST_P(StatesTest, EveryPhasesStateGoesOnAsTheRunWent) {
  Outcome whole;
  run(whole, true, std::nullopt, dir_ / "whole.jsonl");
  ASSERT_FALSE(whole.watcher.kept.empty());
  std::set<std::string> phases;
  std::set<std::string> inNewProcess;
  const std::vector<const Kept*> chosen = Chosen(whole.watcher.kept);
  // The first frame line of the run from each state (INT64_MAX: none, only the end).
  std::map<const Kept*, std::int64_t> firstFrame;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const Kept& k = *chosen[i];
    SCOPED_TRACE(k.phase + " at retrace " + std::to_string(k.retrace) + ", frame " +
                 std::to_string(k.frame));
    phases.insert(k.phase);
    EXPECT_LE(k.bytes.size(), prog::kMaxStateSize);
    const fs::path file = dir_ / ("s" + std::to_string(i) + ".state");
    test_files::WriteFile(file, std::string(k.bytes.begin(), k.bytes.end()));

    Outcome resumed;
    run(resumed, false, file, dir_ / "part.jsonl");
    EXPECT_EQ(resumed.exitCode, whole.exitCode);
    // The trace: the state's frame and all after it, line for line (a frame begun before the
    // state's moment is whole in both).
    ASSERT_FALSE(resumed.trace.empty());
    EXPECT_TRUE(resumed.trace.front().starts_with("{\"splitshot\":\"replay\",\"version\":2,"));
    std::int64_t first = INT64_MAX;
    for (const std::string& line : resumed.trace) {
      if (line.starts_with("{\"frame\":"))
        first = std::min<std::int64_t>(first, std::stoll(line.substr(9)));
    }
    firstFrame[&k] = first;
    EXPECT_EQ(FromFrame(resumed.trace, first == INT64_MAX ? 1 : first),
              FromFrame(whole.trace, first == INT64_MAX ? INT64_MAX : first));
    // The pictures from the state's retrace on, at the same machine times.
    if (k.retrace >= 0) {
      std::vector<Shown> after;
      for (const Shown& s : whole.watcher.shown) {
        if (s.index >= k.retrace) after.push_back(s);
      }
      ASSERT_FALSE(resumed.watcher.shown.empty());
      EXPECT_EQ(resumed.watcher.shown.front().index, k.retrace);
      EXPECT_TRUE(resumed.watcher.shown == after) << "a picture differs";
      // The speaker's changes from that moment on.
      const pc::Nanos from = resumed.watcher.shown.front().time;
      std::vector<std::pair<pc::Nanos, std::uint16_t>> later;
      for (const auto& t : whole.watcher.tones) {
        if (t.first >= from) later.push_back(t);
      }
      std::vector<std::pair<pc::Nanos, std::uint16_t>> heard;
      for (const auto& t : resumed.watcher.tones) {
        if (t.first >= from) heard.push_back(t);
      }
      EXPECT_TRUE(heard == later) << "the speaker differs";
    }

    // Once per phase, in a new process too: the same trace.
    if (inNewProcess.insert(k.phase).second) {
      const fs::path trace = dir_ / "process.jsonl";
      const std::string command = std::string(SPLITSHOT_PROGRAM) + " --headless --dir " +
                                  SPLITSHOT_DATA_DIR + " --load-state " + file.string() +
                                  " --replay " + replay_.string() + " --trace " + trace.string();
      const test_files::Outcome o = test_files::RunInShell(command, dir_);
      EXPECT_EQ(o.exitCode, whole.exitCode) << o.err;
      EXPECT_EQ(Lines(test_files::ReadFile(trace)), resumed.trace);
    }
  }
  // In the same run: from a later retrace back to states of play, of a sound and of an end wait.
  std::set<std::string> backInRun;
  for (const Kept* k : chosen) {
    if (k->retrace < 0 || !backInRun.insert(k->phase).second) continue;
    const std::int64_t later = std::min(k->retrace + 37, whole.watcher.shown.back().index);
    if (later <= k->retrace) continue;
    SCOPED_TRACE("back from retrace " + std::to_string(later) + " to " + k->phase + " at " +
                 std::to_string(k->retrace));
    Outcome twice;
    run(twice, false, std::nullopt, dir_ / "twice.jsonl", later, &k->bytes);
    EXPECT_EQ(twice.exitCode, whole.exitCode);
    ASSERT_GT(twice.watcher.restoredFrom, 0u);
    // What was shown from the restore on: the state's retrace first.
    auto from = std::find_if(
        twice.watcher.shown.begin() + static_cast<long>(twice.watcher.restoredFrom),
        twice.watcher.shown.end(), [&](const Shown& s) { return s.index <= k->retrace; });
    const std::vector<Shown> again(from, twice.watcher.shown.end());
    std::vector<Shown> after;
    for (const Shown& s : whole.watcher.shown) {
      if (s.index >= k->retrace) after.push_back(s);
    }
    EXPECT_TRUE(again == after) << "a picture differs";
    // The trace goes on with the state's frame, as the run without the restore went on from it.
    std::vector<std::string> tail = FromFrame(whole.trace, firstFrame[k]);
    ASSERT_LE(tail.size(), twice.trace.size());
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), twice.trace.rbegin()));
  }
  // Every phase this run has was kept.
  for (const char* phase : {"text screen, 2 s wait", "calibration", "play", "after the end"}) {
    EXPECT_TRUE(phases.count(phase)) << phase;
  }
  const std::string& last = whole.trace.back();
  if (last.find("\"gameover\"") != std::string::npos ||
      last.find("\"level\"") != std::string::npos) {
    EXPECT_TRUE(phases.count("end wait"));
  }
  bool sounds = false;
  for (const std::string& line : whole.trace) {
    sounds = sounds || line.find("\"sounds\":[\"") != std::string::npos;
  }
  if (sounds) {
    EXPECT_TRUE(phases.count("sound"));
  }
}

std::vector<std::string> Runs() {
  std::vector<std::string> runs;
  for (const auto& entry : fs::directory_iterator(SPLITSHOT_REPLAYS_DIR)) {
    if (entry.path().extension() == ".jsonl") runs.push_back(entry.path().filename().string());
  }
  std::sort(runs.begin(), runs.end());
  runs.emplace_back("player");
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Runs, StatesTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace host
