// The sound of a run from a state file: a WAV file written by a run loaded from a state of frame
// N goes on sample for sample as the WAV file of the run that was never interrupted, in the
// first moments too (the synthesiser's filter and the edges still to be heard are in the
// state), whether the run that saved it wrote a WAV file or not; and so does a recording made
// from the loaded state when it is played back.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "host/session.h"
#include "tests/support/shell_run.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The samples of a WAV file this program wrote: what follows its "data" chunk's header.
std::string Samples(const fs::path& wav) {
  const std::string bytes = test_files::ReadFile(wav);
  const std::size_t data = bytes.find("data", 12);
  if (bytes.size() < 44 || data == std::string::npos) {
    ADD_FAILURE() << wav << " is not a WAV file";
    return {};
  }
  return bytes.substr(data + 8);
}

struct StateSoundCase {
  const char* replay;
  std::int64_t frame;
  const char* moment;
};

void PrintTo(const StateSoundCase& c, std::ostream* os) {
  *os << c.replay << ", frame " << c.frame;
}

class StateSoundTest : public ::testing::TestWithParam<StateSoundCase> {
 protected:
  void SetUp() override { dir_ = test_files::FreshTestFolder("state_sound_"); }

  Options base() const {
    Options o;
    o.headless = true;
    o.dir = SPLITSHOT_DATA_DIR;
    o.replay = fs::path(SPLITSHOT_REPLAYS_DIR) / GetParam().replay;
    o.timeOfDay = 12 * 360000;
    return o;
  }

  static int Run(const Options& o) {
    Backend b;
    b.echoConsole = false;
    return RunSession(o, b);
  }

  fs::path dir_;
};

TEST_P(StateSoundTest, AWavFromTheStateGoesOnAsTheWholeRunsWav) {
  const StateSoundCase& c = GetParam();
  Options whole = base();
  whole.saveStates = {{c.frame, dir_ / "with_wav.state"}};
  whole.wav = dir_ / "whole.wav";
  const int exitCode = Run(whole);

  Options silent = base();
  silent.saveStates = {{c.frame, dir_ / "without_wav.state"}};
  ASSERT_EQ(Run(silent), exitCode);
  // The moment's state is the same with a WAV file written or not: its sound included.
  ASSERT_EQ(test_files::ReadFile(dir_ / "with_wav.state"),
            test_files::ReadFile(dir_ / "without_wav.state"));

  Options loaded = base();
  loaded.loadState = dir_ / "without_wav.state";
  loaded.wav = dir_ / "loaded.wav";
  loaded.record = dir_ / "from_state.jsonl";
  ASSERT_EQ(Run(loaded), exitCode);

  const std::string all = Samples(whole.wav.value());
  const std::string part = Samples(loaded.wav.value());
  ASSERT_FALSE(part.empty());
  ASSERT_LT(part.size(), all.size());
  // Both end at the run's end: the loaded run's file is the whole one's last samples.
  const std::string tail = all.substr(all.size() - part.size());
  std::size_t first = 0;
  while (first < part.size() && part[first] == tail[first]) ++first;
  EXPECT_EQ(first, part.size()) << "sample " << first / 2 << " of " << part.size() / 2
                                << " from the state differs";

  // The recording made from the state carries it, its sound too.
  Options played;
  played.headless = true;
  played.dir = SPLITSHOT_DATA_DIR;
  played.replay = loaded.record;
  played.wav = dir_ / "played.wav";
  ASSERT_EQ(Run(played), exitCode);
  EXPECT_TRUE(Samples(played.wav.value()) == part) << "the recording's sound differs";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StateSoundTest,
    ::testing::Values(StateSoundCase{"game_over.jsonl", 1, "first_frame"},
                      StateSoundCase{"game_over.jsonl", 3, "inside_a_long_sound"},
                      StateSoundCase{"game_over.jsonl", 86, "a_bounce"},
                      StateSoundCase{"game_over.jsonl", 200, "silence"},
                      StateSoundCase{"game_over.jsonl", 391, "the_programs_end"},
                      StateSoundCase{"level_cleared.jsonl", 59, "three_sounds_at_once"},
                      StateSoundCase{"shield.jsonl", 71, "the_last_frame"}),
    [](const ::testing::TestParamInfo<StateSoundCase>& info) { return info.param.moment; });

}  // namespace
}  // namespace host
