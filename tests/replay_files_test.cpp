// The gameplay's end-to-end tests: each replay file under replays/ is played back headless and
// must reproduce every frame's sounds and state and its end, and the trace of the play-back must
// be the file itself, byte for byte. Each file is also checked for what it is there to show, so
// that a re-recorded file cannot quietly stop showing it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "host/replay/replay_file.h"
#include "host/session.h"
#include "tests/same_lines.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

const fs::path kReplays = SPLITSHOT_REPLAYS_DIR;

using test_files::ReadFile;

// Field indices of the state words.
constexpr int kStepSize = 0, kPlayerX = 1, kLives = 2, kShieldActive = 3, kHarpoonActive = 4;
constexpr int Ball(int slot, int field) {
  return kGlobalFieldCount + (slot - 1) * kBallFieldCount + field;
}
constexpr int kActive = 0, kSpeedX = 4;

long double RealAt(const FrameLine& f, int field) {
  return RealValue(WordReal(f.state.values[field]));
}
std::int64_t IntAt(const FrameLine& f, int field) {
  return static_cast<std::int64_t>(f.state.values[field]);
}
bool Has(const FrameLine& f, Sound s) {
  return std::find(f.sounds.begin(), f.sounds.end(), s) != f.sounds.end();
}
// Relative closeness: 1e-15 for the worked decimal values, which are rounded to 17 digits; a
// Real's 40 bits hold about 12.
void ExpectValue(long double actual, long double expected, double tolerance = 1e-15) {
  EXPECT_NEAR(static_cast<double>(actual / expected), 1.0, tolerance)
      << static_cast<double>(actual);
}

struct ReplayCase {
  const char* file;
  EndKind end;
  std::function<void(const Replay&)> shows;
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
  *os << c.file;
}

const FrameLine& At(const Replay& r, std::int64_t frame) {
  const FrameLine* f = r.find(frame);
  if (!f) throw std::runtime_error("no frame " + std::to_string(frame));
  return *f;
}

// What each file is there to show.
std::vector<ReplayCase> Cases() {
  std::vector<ReplayCase> cases = {

      {"level_cleared.jsonl", EndKind::Level,
       [](const Replay& r) {
         // All fifteen slots were in play at some time, and none is at the end.
         std::set<int> played;
         for (const FrameLine& f : r.frames) {
           for (int slot = 1; slot <= 15; ++slot) {
             if (f.state.values[Ball(slot, kActive)]) played.insert(slot);
           }
         }
         EXPECT_EQ(played.size(), 15u);
         const FrameLine& last = r.frames.back();
         for (int slot = 1; slot <= 15; ++slot)
           EXPECT_EQ(last.state.values[Ball(slot, kActive)], 0u);
         EXPECT_EQ(last.state.values[13], 1u) << "allCleared";
       }},
      {"game_over.jsonl", EndKind::GameOver,
       [](const Replay& r) {
         int lifeLost = 0;
         for (const FrameLine& f : r.frames) lifeLost += Has(f, Sound::LifeLostSound);
         EXPECT_EQ(lifeLost, 5);
         EXPECT_EQ(IntAt(r.frames.back(), kLives), 0);
       }},
  };
  cases.push_back({"shield.jsonl", EndKind::Escape, [](const Replay& r) {
                     // The shield is won, then a ball breaks it and no life is lost.
                     std::int64_t won = 0, broken = 0;
                     for (const FrameLine& f : r.frames) {
                       if (!won && f.state.values[kShieldActive]) won = f.frame;
                       if (Has(f, Sound::ShieldBreakSound)) broken = f.frame;
                     }
                     ASSERT_GT(won, 0);
                     ASSERT_GT(broken, won);
                     EXPECT_EQ(At(r, broken).state.values[kShieldActive], 0u);
                     EXPECT_EQ(IntAt(At(r, broken), kLives), 5);
                   }});
  cases.push_back({"speed_keys.jsonl", EndKind::Escape, [](const Replay& r) {
                     // "+" from 0.1: 0.12000000000000455, every speedX 2.400000000001455, and
                     // the right arrow of the same frame steps 4 at once.
                     const FrameLine& plus = At(r, 10);
                     EXPECT_EQ(plus.key, '+');
                     ExpectValue(RealAt(plus, kStepSize), 0.12000000000000455L);
                     for (int slot = 1; slot <= 15; ++slot) {
                       ExpectValue(RealAt(plus, Ball(slot, kSpeedX)), 2.400000000001455L);
                     }
                     EXPECT_EQ(IntAt(plus, kPlayerX) - IntAt(At(r, 9), kPlayerX), 4);
                     // Each "-" divides by 1.3.
                     for (int f : {20, 21}) {
                       ExpectValue(RealAt(At(r, f), kStepSize),
                                   RealAt(At(r, f - 1), kStepSize) / 1.3L, 2e-12);
                     }
                   }});
  cases.push_back({"slow_key.jsonl", EndKind::Escape, [](const Replay& r) {
                     // "-" from 0.1: 0.07692307692309441, speedX 1.5384615384627978, a step of 2.
                     const FrameLine& minus = At(r, 10);
                     EXPECT_EQ(minus.key, '-');
                     ExpectValue(RealAt(minus, kStepSize), 0.07692307692309441L);
                     ExpectValue(RealAt(minus, Ball(1, kSpeedX)), 1.5384615384627978L);
                     EXPECT_EQ(IntAt(At(r, 9), kPlayerX) - IntAt(minus, kPlayerX), 2);
                   }});
  cases.push_back({"right_shift.jsonl", EndKind::Escape, [](const Replay& r) {
                     // 0.05 from the first frame that ends with the key held, and it stays;
                     // the balls keep their horizontal speed; the player's step is 2.
                     EXPECT_EQ(*At(r, 30).inputs[4], true);
                     ExpectValue(RealAt(At(r, 29), kStepSize), 0.10000000000002274L);
                     ExpectValue(RealAt(At(r, 30), kStepSize), 0.05000000000001137L);
                     ExpectValue(RealAt(At(r, 50), kStepSize), 0.05000000000001137L);
                     EXPECT_EQ(RealAt(At(r, 50), Ball(1, kSpeedX)), 2.0L);
                     EXPECT_EQ(IntAt(At(r, 35), kPlayerX) - IntAt(At(r, 36), kPlayerX), 2);
                   }});
  cases.push_back({"mouse.jsonl", EndKind::Escape, [](const Replay& r) {
                     // The button fires; with Space held the button is not polled at all.
                     const FrameLine& click = At(r, 20);
                     EXPECT_EQ(*click.inputs[3], true);
                     EXPECT_TRUE(Has(click, Sound::FireSound));
                     EXPECT_EQ(click.state.values[kHarpoonActive], 1u);
                     EXPECT_EQ(IntAt(At(r, 19), kHarpoonActive), 0);
                     const FrameLine& both = At(r, 60);
                     EXPECT_EQ(*both.inputs[2], true);
                     EXPECT_EQ(*both.inputs[3], false);
                   }});
  cases.push_back({"escape.jsonl", EndKind::Escape, [](const Replay& r) {
                     EXPECT_EQ(r.frames.back().frame, 25);
                     EXPECT_EQ(*r.frames.back().inputs[5], true);
                   }});
  cases.push_back({"midnight.jsonl", EndKind::Escape, [](const Replay& r) {
                     // The time of day falls back to 0 while the frames go on.
                     float before = -1;
                     int wraps = 0;
                     for (const FrameLine& f : r.frames) {
                       for (std::uint32_t bits : f.clock) {
                         const float t = std::bit_cast<float>(bits);
                         wraps += t < before - 80000;
                         before = t;
                       }
                     }
                     EXPECT_EQ(wraps, 1);
                     EXPECT_GT(r.frames.back().frame, 150);
                   }});
  cases.push_back({"runtime_error.jsonl", EndKind::Error, [](const Replay& r) {
                     // "+" in every frame drove stepSize far past anything the calibration gives.
                     EXPECT_EQ(r.end->error, 205);
                     EXPECT_EQ(r.end->exit, 205);
                     EXPECT_GT(RealAt(r.frames.back(), kStepSize), 1e15L);
                   }});
  // Made by bad_input/make_extreme_replays.sh; the end of each run is checked further in
  // bad_input/extreme_play_test.cpp.
  cases.push_back({"extreme_plus.jsonl", EndKind::Error, [](const Replay& r) {
                     // The left arrow's step stepSize x 30 leaves the 32-bit range.
                     EXPECT_EQ(r.end->error, 207);
                     EXPECT_EQ(r.end->exit, 207);
                     const FrameLine& last = r.frames.back();
                     EXPECT_EQ(*last.inputs[0], true);
                     EXPECT_GT(RealAt(last, kStepSize) * 30, 2147483647.5L);
                     EXPECT_LT(RealAt(At(r, last.frame - 1), kStepSize) * 30, 2147483647.5L);
                   }});
  cases.push_back({"extreme_minus.jsonl", EndKind::Error, [](const Replay& r) {
                     // stepSize is stored as 0, and the bonus time-out divides by it.
                     EXPECT_EQ(r.end->error, 200);
                     EXPECT_EQ(r.end->exit, 200);
                     EXPECT_EQ(RealAt(r.frames.back(), kStepSize), 0.0L);
                     EXPECT_GT(RealAt(At(r, r.frames.back().frame - 1), kStepSize), 0.0L);
                   }});
  return cases;
}

class ReplayFilesTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayFilesTest, PlaysBackAndTracesItselfExactly) {
  const ReplayCase& c = GetParam();
  const fs::path file = kReplays / c.file;
  std::string error;
  const auto replay = LoadReplay(file, error);
  ASSERT_TRUE(replay) << error;
  ASSERT_TRUE(replay->end);
  EXPECT_EQ(replay->end->kind, c.end);
  if (c.shows) c.shows(*replay);

  const fs::path trace = fs::path(::testing::TempDir()) / (std::string("trace_") + c.file);
  Options o;
  o.headless = true;
  o.dir = SPLITSHOT_DATA_DIR;
  o.replay = file;
  o.trace = trace;
  Backend b;
  b.echoConsole = false;
  EXPECT_EQ(RunSession(o, b), replay->end->exit.value_or(0));
  EXPECT_TRUE(tests::SameLines(ReadFile(trace), ReadFile(file))) << "the trace of " << file;
}

INSTANTIATE_TEST_SUITE_P(Gameplay, ReplayFilesTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) {
                           std::string name = fs::path(info.param.file).stem().string();
                           std::erase(name, '_');
                           return name;
                         });

// Every file under replays/ is one of the cases above.
TEST(ReplayFilesTest, EveryFileIsPlayed) {
  std::set<std::string> listed;
  for (const ReplayCase& c : Cases()) listed.insert(c.file);
  for (const auto& entry : fs::directory_iterator(kReplays)) {
    if (entry.path().extension() == ".jsonl") {
      EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path();
    }
  }
}

}  // namespace
}  // namespace host
