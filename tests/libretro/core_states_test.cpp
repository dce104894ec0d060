// The core's states through the libretro API: taken at a call boundary of every phase of a run
// and given back, in the same core or in a second one (a copy of the core, as RetroArch's second
// instance for run-ahead is), the calls after it hand over the same pictures and the same
// samples as the run that went on; a state refused changes nothing; one size for the session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/libretro/retro_frontend.h"

namespace tests {
namespace {

namespace fs = std::filesystem;

// What the calls after a state handed over, call by call.
struct Recording {
  std::vector<Picture> pictures;
  std::vector<std::vector<std::int16_t>> sound;
};

// Input of the calls after a state: call k of them (from 0).
using Script = std::function<void(RetroFrontend&, int k)>;

Recording Record(RetroFrontend& f, int calls, const Script& script) {
  Recording r;
  for (int k = 0; k < calls; ++k) {
    if (script) script(f, k);
    f.run();
    r.pictures.push_back(f.picture());
    r.sound.push_back(f.sound());
  }
  return r;
}

// The first call at which two recordings differ, or -1.
int FirstDifference(const Recording& a, const Recording& b) {
  for (std::size_t k = 0; k < std::min(a.pictures.size(), b.pictures.size()); ++k) {
    if (a.pictures[k] != b.pictures[k] || a.sound[k] != b.sound[k]) return static_cast<int>(k);
  }
  return a.pictures.size() == b.pictures.size() ? -1 : static_cast<int>(a.pictures.size());
}

bool Graphics(const Picture& p) {
  return p.width == 320 && p.height == 200;
}

bool Silent(const std::vector<std::int16_t>& s) {
  return std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0; });
}

void Prepare(RetroFrontend& f, bool sixtyHz) {
  f.setOption("splitshot_seed", "7");
  f.setOption("splitshot_time_of_day", "12:00:00");
  if (sixtyHz) f.setOption("splitshot_60hz", "enabled");
}

// A copy of the core of its own (dlopen gives the same module again for the same path), in a
// folder of this process (the tests run in parallel, and a module rewritten under another's
// feet crashes it); removed at the end.
class SecondCore {
 public:
  SecondCore()
      : dir_(fs::path(::testing::TempDir()) / ("second_core." + std::to_string(getpid()))) {
    fs::create_directories(dir_);
    fs::copy_file(SPLITSHOT_CORE, path(), fs::copy_options::overwrite_existing);
  }
  ~SecondCore() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  SecondCore(const SecondCore&) = delete;
  SecondCore& operator=(const SecondCore&) = delete;
  fs::path path() const { return dir_ / "splitshot_second_libretro.so"; }

 private:
  fs::path dir_;
};

// Runs until `done` after a call, at most `limit` calls.
bool RunUntil(RetroFrontend& f, const std::function<bool()>& done, int limit) {
  for (int i = 0; i < limit; ++i) {
    f.run();
    if (done()) return true;
  }
  return false;
}

struct Boundary {
  const char* name;
  bool sixtyHz;
  // Brings a loaded core to the boundary; false if the run did not get there.
  std::function<bool(RetroFrontend&)> reach;
  Script after;  // the input of the calls after it
  // What the calls after it must show, so that the case tests the phase it names.
  std::function<bool(const Recording&)> shows;
  friend void PrintTo(const Boundary& b, std::ostream* os) { *os << b.name; }
};

constexpr int kAfter = 40;  // calls recorded after a state

bool StillGame(RetroFrontend& f) {
  // Nobody plays: the balls take the lives, and the game-over wait keeps the picture still.
  int still = 0;
  Picture last;
  for (int i = 0; i < 20000 && still < 100; ++i) {
    f.run();
    still = f.picture() == last ? still + 1 : 0;
    last = f.picture();
  }
  return still == 100 && Graphics(last);
}

const Boundary kBoundaries[] = {
    {"BeforeTheFirstCall", false, [](RetroFrontend&) { return true; }, nullptr,
     [](const Recording& r) { return r.pictures.front().width == 720; }},
    {"TextScreen", false,
     [](RetroFrontend& f) {
       f.run(3);
       return f.picture().width == 720;
     },
     nullptr, [](const Recording& r) { return r.pictures.back().width == 720; }},
    {"StartUpWait", false,
     [](RetroFrontend& f) {
       f.run(110);
       return f.picture().width == 720;
     },
     // A key typed in the wait reaches the BIOS buffer the program does not read yet.
     [](RetroFrontend& f, int k) {
       if (k == 5) f.key(true, RETROK_a, 'a');
       if (k == 7) f.key(false, RETROK_a, 0);
     },
     [](const Recording& r) { return Graphics(r.pictures.back()); }},
    {"Calibration", false,
     [](RetroFrontend& f) {
       f.run(160);
       return Graphics(f.picture());
     },
     nullptr, [](const Recording&) { return true; }},
    // Right held for 700 ms already (the keyboard repeats it), fire on the way.
    {"PlayWithAKeyRepeating", false,
     [](RetroFrontend& f) {
       f.run(215);
       f.hold(RETRO_DEVICE_ID_JOYPAD_RIGHT, true);
       f.run(50);
       return Graphics(f.picture());
     },
     [](RetroFrontend& f, int k) {
       f.hold(RETRO_DEVICE_ID_JOYPAD_B, k >= 10 && k < 14);
       f.hold(RETRO_DEVICE_ID_JOYPAD_RIGHT, k < 30);
     },
     [](const Recording& r) {
       return std::any_of(r.sound.begin(), r.sound.end(), [](const auto& s) { return !Silent(s); });
     }},
    {"InsideASound", false,
     [](RetroFrontend& f) {
       f.run(230);
       f.hold(RETRO_DEVICE_ID_JOYPAD_B, true);
       f.run(3);
       f.hold(RETRO_DEVICE_ID_JOYPAD_B, false);
       return !Silent(f.sound());
     },
     [](RetroFrontend& f, int k) { f.hold(RETRO_DEVICE_ID_JOYPAD_LEFT, k >= 2 && k < 20); },
     [](const Recording& r) { return !Silent(r.sound.front()); }},
    {"InsideASoundAt60Hz", true,
     [](RetroFrontend& f) {
       f.run(200);
       f.hold(RETRO_DEVICE_ID_JOYPAD_B, true);
       f.run(3);
       f.hold(RETRO_DEVICE_ID_JOYPAD_B, false);
       return !Silent(f.sound());
     },
     nullptr, [](const Recording& r) { return !Silent(r.sound.front()); }},
    {"GameOverWait", false, StillGame,
     [](RetroFrontend& f, int k) { f.hold(RETRO_DEVICE_ID_JOYPAD_START, k >= 20); },
     [](const Recording& r) { return r.pictures.back().width == 720; }},
    {"AfterTheEnd", false,
     [](RetroFrontend& f) {
       f.run(230);
       f.key(true, RETROK_ESCAPE, 27);
       f.run(4);
       f.key(false, RETROK_ESCAPE, 0);
       return RunUntil(
           f, [&] { return f.shutdownCall().has_value(); }, 50);
     },
     nullptr, [](const Recording& r) { return r.pictures.back().width == 720; }},
};

class StateBoundaryTest : public ::testing::TestWithParam<Boundary> {};

TEST_P(StateBoundaryTest, TheCallsAfterAStateComeAgainInThisCoreAndInASecondOne) {
  const Boundary& b = GetParam();
  RetroFrontend first(SPLITSHOT_CORE);
  ASSERT_TRUE(first.ok()) << first.error();
  Prepare(first, b.sixtyHz);
  ASSERT_TRUE(first.load());
  const std::size_t size = first.serializeSize();
  ASSERT_TRUE(b.reach(first)) << "the run did not reach the boundary";
  const auto state = first.serialize();
  ASSERT_TRUE(state);
  const Recording went = Record(first, kAfter, b.after);
  ASSERT_TRUE(b.shows(went)) << "the calls after the boundary are not of its phase";

  ASSERT_TRUE(first.unserialize(*state));
  const Recording again = Record(first, kAfter, b.after);
  EXPECT_EQ(FirstDifference(went, again), -1) << "the same core";
  EXPECT_EQ(first.serializeSize(), size);

  const SecondCore copy;
  RetroFrontend second(copy.path());
  ASSERT_TRUE(second.ok()) << second.error();
  Prepare(second, b.sixtyHz);
  ASSERT_TRUE(second.load());
  second.run(2);  // elsewhere in its own run
  ASSERT_TRUE(second.unserialize(*state));
  const Recording there = Record(second, kAfter, b.after);
  EXPECT_EQ(FirstDifference(went, there), -1) << "a second core";
  EXPECT_EQ(second.serializeSize(), size);

  // Run-ahead's way: back to the state every call, the hidden calls with the video off.
  ASSERT_TRUE(first.unserialize(*state));
  Recording ahead;
  for (int k = 0; k < kAfter; ++k) {
    if (b.after) b.after(first, k);
    first.setVideoEnabled(true);
    first.run();
    ahead.pictures.push_back(first.picture());
    ahead.sound.push_back(first.sound());
    const auto now = first.serialize();
    ASSERT_TRUE(now);
    first.setVideoEnabled(false);
    first.run(2);
    ASSERT_TRUE(first.unserialize(*now));
  }
  EXPECT_EQ(FirstDifference(went, ahead), -1) << "going back every call";
}

INSTANTIATE_TEST_SUITE_P(Phases, StateBoundaryTest, ::testing::ValuesIn(kBoundaries),
                         [](const auto& info) { return std::string(info.param.name); });

// A state refused says why in the log and leaves the run as it was.
TEST(CoreStates, ADamagedForeignOrOtherStateIsRefusedAndChangesNothing) {
  std::optional<std::vector<std::uint8_t>> sixtyHz;
  {
    RetroFrontend other(SPLITSHOT_CORE);
    ASSERT_TRUE(other.ok()) << other.error();
    Prepare(other, true);
    ASSERT_TRUE(other.load());
    other.run(250);
    sixtyHz = other.serialize();
    ASSERT_TRUE(sixtyHz);
  }

  const SecondCore copy;
  RetroFrontend f(copy.path());
  ASSERT_TRUE(f.ok()) << f.error();
  Prepare(f, false);
  ASSERT_TRUE(f.load());
  f.run(240);
  const auto good = f.serialize();
  ASSERT_TRUE(good);
  const std::size_t coreFrame = 22;
  struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* says;
  };
  const Damage damages[] = {
      {"empty", [](auto& s) { s.clear(); }, "not a state of this core"},
      {"foreign", [](auto& s) { std::fill(s.begin(), s.end(), 0x5A); }, "not a state of this core"},
      {"in its frame", [](auto& s) { s.resize(12); }, "truncated"},
      {"truncated", [](auto& s) { s.resize(s.size() / 8); }, "truncated"},
      {"another version", [](auto& s) { s[8] = 9; }, "version 9"},
      {"the core's part", [&](auto& s) { s[coreFrame + 3] ^= 0x10; }, "CRC-32"},
      {"the program's part", [&](auto& s) { s[coreFrame + 400] ^= 0x01; }, "damaged"},
      {"the padding", [](auto& s) { s.back() = 1; }, "follows its data"},
      {"the program's header", [&](auto& s) { s[coreFrame + 200] ^= 0xFF; }, ""},
      {"of the 60 Hz output", [&](auto& s) { s = *sixtyHz; }, "60 Hz"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<std::uint8_t> bad = *good;
    d.spoil(bad);
    const std::size_t logged = f.log().size();
    EXPECT_FALSE(f.unserialize(bad));
    ASSERT_EQ(f.log().size(), logged + 1);
    const LogLine& line = f.log().back();
    EXPECT_EQ(line.level, RETRO_LOG_ERROR);
    EXPECT_NE(line.text.find("state not loaded: "), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(d.says), std::string::npos) << line.text;
  }
  const Recording after = Record(f, kAfter, nullptr);
  ASSERT_TRUE(f.unserialize(*good));
  EXPECT_EQ(FirstDifference(Record(f, kAfter, nullptr), after), -1);
}

// One size from before the game to after its end, whatever came between.
TEST(CoreStates, TheSizeStaysForTheSession) {
  RetroFrontend f(SPLITSHOT_CORE);
  ASSERT_TRUE(f.ok()) << f.error();
  Prepare(f, false);
  const std::size_t size = f.serializeSize();
  EXPECT_GT(size, 64'000u);  // the play-field's video memory alone
  EXPECT_LE(size, 320u * 1024);
  ASSERT_TRUE(f.load());
  std::vector<std::size_t> sizes;
  for (int calls : {0, 1, 150, 100}) {
    f.run(calls);
    sizes.push_back(f.serializeSize());
    ASSERT_TRUE(f.serialize());
  }
  f.reset();
  sizes.push_back(f.serializeSize());
  f.key(true, RETROK_ESCAPE, 27);
  f.run(240);
  sizes.push_back(f.serializeSize());
  EXPECT_TRUE(f.serialize());
  EXPECT_EQ(sizes, std::vector<std::size_t>(sizes.size(), size));
}

}  // namespace
}  // namespace tests
