// The ends of extreme play: stepSize driven by "+" and "-" until the game's arithmetic fails
// (replays/extreme_*.jsonl, made by make_extreme_replays.sh). The program must end with its
// run-time error line and that error's number as exit code; the keyboard handler must be put
// back and graphics closed before the line is written; and a recording of the same play must be
// closed with its end line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "host/replay/replay_file.h"
#include "tests/bad_input/program_run.h"

namespace bad_input {
namespace {

namespace fs = std::filesystem;

struct Extreme {
  const char* file;
  int error;  // the run-time error it ends with
};

void PrintTo(const Extreme& e, std::ostream* os) {
  *os << e.file;
}

const Extreme kExtremes[] = {
    {"extreme_plus.jsonl", 207},   // the player's step leaves the 32-bit range
    {"extreme_minus.jsonl", 200},  // the bonus time-out divides by a stepSize of 0
};

fs::path ReplayFile(const Extreme& e) {
  return fs::path(SPLITSHOT_REPLAYS_DIR) / e.file;
}

class ExtremePlay : public ::testing::TestWithParam<Extreme> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "splitshot_extreme_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    work_ = pattern;
    std::string error;
    auto replay = host::LoadReplay(ReplayFile(GetParam()), error);
    ASSERT_TRUE(replay) << error;
    replay_ = std::move(*replay);
    ASSERT_TRUE(replay_.end);
  }
  void TearDown() override { fs::remove_all(work_); }

  fs::path work_;
  host::Replay replay_;
};

TEST_P(ExtremePlay, TheProgramEndsWithItsRunTimeErrorLineAndCode) {
  const Extreme& e = GetParam();
  EXPECT_EQ(replay_.end->kind, host::EndKind::Error);
  EXPECT_EQ(replay_.end->error, e.error);
  const ProgramOutcome o =
      RunBuiltProgram({"--headless", "--replay", ReplayFile(e).string()}, work_);
  EXPECT_EQ(o.exitCode, e.error) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("Runtime error " + std::to_string(e.error) +
                                                        " at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << lines.back();
  EXPECT_EQ(o.err, "");
}

TEST_P(ExtremePlay, KeyboardAndGraphicsArePutBackBeforeTheLine) {
  const WatchedRun run = RunWatched(
      {"--headless", "--dir", SPLITSHOT_DATA_DIR, "--replay", ReplayFile(GetParam()).string()});
  EXPECT_EQ(run.exitCode, GetParam().error);
  ASSERT_TRUE(run.errorLineSeen);
  EXPECT_FALSE(run.graphicsOnAtErrorLine);
  EXPECT_FALSE(run.keyboardVectorChangedAtErrorLine);
  EXPECT_TRUE(run.lastScreen) << "graphics was never closed";
}

// Plays what the replay's frames hold: its typed key and its arrows.
class ReplayedKeys final : public host::InputSource {
 public:
  explicit ReplayedKeys(const host::Replay& replay) : replay_(replay) {}
  void key(std::int64_t frame, std::uint8_t& character) override {
    if (const host::FrameLine* f = replay_.find(frame); f && f->key) character = *f->key;
  }
  void input(std::int64_t frame, prog::Input which, bool& value) override {
    if (const host::FrameLine* f = replay_.find(frame)) {
      if (const auto& v = f->inputs[static_cast<int>(which)]) value = *v;
    }
  }

 private:
  const host::Replay& replay_;
};

TEST_P(ExtremePlay, ARecordingOfThePlayIsClosedWithItsEndLine) {
  const fs::path recording = work_ / "recording.jsonl";
  ReplayedKeys player(replay_);
  const std::string seed = std::to_string(replay_.header.seed.value_or(1));
  // A bound past the replay's end, so that a run that does not end there does not write on.
  const std::string frames = std::to_string(replay_.frames.back().frame + 100);
  const WatchedRun run =
      RunWatched({"--headless", "--dir", SPLITSHOT_DATA_DIR, "--time", "12:00:00.00", "--seed",
                  seed, "--frames", frames, "--record", recording.string()},
                 &player);
  EXPECT_EQ(run.exitCode, GetParam().error);
  std::string error;
  const auto recorded = host::LoadReplay(recording, error);
  ASSERT_TRUE(recorded) << error;
  ASSERT_TRUE(recorded->end) << "no end line";
  EXPECT_EQ(*recorded->end, *replay_.end);
  ASSERT_FALSE(recorded->frames.empty());
  EXPECT_EQ(recorded->frames.back().frame, replay_.frames.back().frame);
}

INSTANTIATE_TEST_SUITE_P(Extremes, ExtremePlay, ::testing::ValuesIn(kExtremes),
                         [](const ::testing::TestParamInfo<Extreme>& info) {
                           return std::string(info.param.error == 207 ? "plus" : "minus");
                         });

}  // namespace
}  // namespace bad_input
