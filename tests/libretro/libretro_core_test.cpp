// The core under the test frontend: the text screen, then the play-field; the same picture as
// the headless program at the same moment; the RetroPad, the keyboard and the mouse; the
// speaker; the program's end, reset, the data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "tests/libretro/retro_frontend.h"
#include "tests/png_reader.h"
#include "tests/support/run_bounds.h"

namespace tests {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kShirt = 0x007DFF;  // the player's shirt
constexpr int kShirtLeft = 9;               // its left edge in the player's sprite (the left arm)
constexpr int kPlayerTop = 160;             // the row the player's sprite starts at
constexpr int kStartX = 160;                // where the player starts
// With seed 7 at noon the first ball has reached the floor by this call, and the next sound is
// more than 20 calls away.
constexpr int kPlayCall = 230;

bool Graphics(const Picture& p) {
  return p.width == 320 && p.height == 200;
}

// Where the player's sprite is, from its shirt, if the player is on the screen.
std::optional<int> PlayerX(const Picture& p) {
  if (!Graphics(p)) return std::nullopt;
  std::optional<int> left;
  for (int y = kPlayerTop; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (p.xrgb[y * 320 + x] == kShirt && (!left || x < *left)) left = x;
    }
  }
  if (left) *left -= kShirtLeft;
  return left;
}

bool Silent(const std::vector<std::int16_t>& sound) {
  return std::all_of(sound.begin(), sound.end(), [](std::int16_t s) { return s == 0; });
}

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frontend_.ok()) << frontend_.error();
    frontend_.setOption("splitshot_seed", "7");
    frontend_.setOption("splitshot_time_of_day", "12:00:00");
  }
  void load() { ASSERT_TRUE(frontend_.load()); }
  // Loads the core and runs it to the moment the tests play from.
  void play() {
    load();
    frontend_.run(kPlayCall);
    ASSERT_EQ(PlayerX(frontend_.picture()), kStartX);
  }
  // Runs until `done` holds after a call, at most `limit` calls; false if it never did.
  bool runUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      frontend_.run();
      if (done()) return true;
    }
    return false;
  }
  std::vector<LogLine> errors() const {
    std::vector<LogLine> e;
    for (const LogLine& l : frontend_.log()) {
      if (l.level == RETRO_LOG_ERROR) e.push_back(l);
    }
    return e;
  }

  RetroFrontend frontend_{SPLITSHOT_CORE};
};

TEST_F(CoreTest, DeclaresWhatItOffers) {
  load();
  EXPECT_TRUE(frontend_.supportsNoGame());
  EXPECT_TRUE(frontend_.keyboardCallbackSet());
  const retro_system_av_info& av = frontend_.avInfo();
  EXPECT_NEAR(av.timing.fps, 70.0863, 1e-4);
  EXPECT_EQ(av.timing.sample_rate, 48000);
  EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
  EXPECT_EQ(av.geometry.max_width, 720u);
  EXPECT_EQ(av.geometry.max_height, 400u);
  // Two ports, each a RetroPad, the keyboard or nothing; every button named on each.
  const std::vector<unsigned> devices{RETRO_DEVICE_JOYPAD, RETRO_DEVICE_KEYBOARD,
                                      RETRO_DEVICE_NONE};
  EXPECT_EQ(frontend_.portDevices(), (std::vector<std::vector<unsigned>>{devices, devices}));
  std::map<std::pair<unsigned, unsigned>, std::string> named;
  for (const retro_input_descriptor& d : frontend_.descriptors()) {
    if (d.device == RETRO_DEVICE_JOYPAD) named[{d.port, d.id}] = d.description;
  }
  for (unsigned port = 0; port < 2; ++port) {
    for (unsigned id :
         {RETRO_DEVICE_ID_JOYPAD_LEFT, RETRO_DEVICE_ID_JOYPAD_RIGHT, RETRO_DEVICE_ID_JOYPAD_B,
          RETRO_DEVICE_ID_JOYPAD_A, RETRO_DEVICE_ID_JOYPAD_Y, RETRO_DEVICE_ID_JOYPAD_X,
          RETRO_DEVICE_ID_JOYPAD_L, RETRO_DEVICE_ID_JOYPAD_R, RETRO_DEVICE_ID_JOYPAD_L2,
          RETRO_DEVICE_ID_JOYPAD_R2, RETRO_DEVICE_ID_JOYPAD_START, RETRO_DEVICE_ID_JOYPAD_SELECT}) {
      EXPECT_TRUE(named.contains({port, id})) << port << " " << id;
    }
    EXPECT_EQ(named[std::make_pair(port, unsigned{RETRO_DEVICE_ID_JOYPAD_SELECT})],
              "Slow motion (right Shift)");
  }
}

// The options in the newest form the frontend offers, with the same keys, values and defaults
// in each; categories and the sublabels only where the form has them.
TEST(CoreOptionForms, TheNewestFormTheFrontendTakes) {
  for (unsigned version : {2u, 1u, 0u}) {
    RetroFrontend frontend(SPLITSHOT_CORE, version);
    ASSERT_TRUE(frontend.ok()) << frontend.error();
    ASSERT_TRUE(frontend.load());
    EXPECT_EQ(frontend.declaredOptionsForm(), version);
    const auto& options = frontend.declaredOptions();
    ASSERT_EQ(options.size(), 4u) << version;
    const DeclaredOption& volume = options.at("splitshot_volume");
    EXPECT_EQ(volume.defaultValue, "50");
    if (version > 0) {
      EXPECT_EQ(volume.values, (std::vector<std::string>{"0", "10", "20", "30", "40", "50", "60",
                                                         "70", "80", "90", "100"}));
      EXPECT_NE(volume.info.find("Applies at once."), std::string::npos);
      EXPECT_NE(options.at("splitshot_seed").info.find("Applies at Restart."), std::string::npos);
    } else {
      EXPECT_EQ(volume.values.front(), "50");
    }
    EXPECT_EQ(options.at("splitshot_60hz").defaultValue, "disabled");
    EXPECT_EQ(options.at("splitshot_seed").defaultValue, "clock");
    EXPECT_EQ(options.at("splitshot_time_of_day").defaultValue, "clock");
    if (version == 2) {
      EXPECT_EQ(options.at("splitshot_seed").category, "reproducible");
      EXPECT_TRUE(frontend.optionCategories().contains("reproducible"));
    }
  }
}

TEST_F(CoreTest, ShowsTheTextScreenThenThePlayField) {
  load();
  frontend_.run();
  const Picture& first = frontend_.picture();
  ASSERT_EQ(first.width, 720u);
  ASSERT_EQ(first.height, 400u);
  // The start-up line in the first text row, the cursor (shown for the first 16 retraces) at
  // the start of the second, on its cell's scan lines 13 and 14 (the VGA's mode 3: rows 29 and
  // 30 of the picture), the cell's last line dark; nothing else.
  auto lit = [&](int top, int bottom, int left = 0, int right = 720) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (first.xrgb[y * 720 + x] != 0) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(lit(0, 16));
  EXPECT_TRUE(lit(29, 30, 0, 9));
  EXPECT_TRUE(lit(30, 31, 0, 9));
  EXPECT_FALSE(lit(16, 29));
  EXPECT_FALSE(lit(29, 31, 9, 720));
  EXPECT_FALSE(lit(31, 400));
  // The graphics mode comes after the start-up wait of 2 s; the play-field after the speed
  // count of another second.
  ASSERT_TRUE(runUntil([&] { return Graphics(frontend_.picture()); }, kPlayCall));
  EXPECT_EQ(frontend_.calls(), 141);
  ASSERT_FALSE(frontend_.geometries().empty());
  EXPECT_EQ(frontend_.geometries().back(), (std::pair<unsigned, unsigned>{320, 200}));
  ASSERT_TRUE(runUntil([&] { return PlayerX(frontend_.picture()).has_value(); }, kPlayCall));
  EXPECT_GT(frontend_.calls(), 3 * 70);
  EXPECT_EQ(PlayerX(frontend_.picture()), kStartX);
  // Every call hands over the samples up to the start of its retrace, on line 412 of the frame
  // of 449 lines of 800 dots at 25.175 MHz: 684.87 a call.
  const double retraceStart =
      (static_cast<double>(frontend_.calls() - 1) * 449 + 412) * 800 / 25.175e6;
  EXPECT_NEAR(static_cast<double>(frontend_.soundFrames()), 48000 * retraceStart, 1.0);
  const auto last = static_cast<std::int64_t>(frontend_.sound().size() / 2);
  EXPECT_TRUE(last == 684 || last == 685) << last;
  EXPECT_TRUE(errors().empty());
}

// A call in which nothing on the monitor changed hands over no picture, and the frontend shows
// its last again: on the text screen, all but the calls where the cursor blinks.
TEST_F(CoreTest, AnUnchangedPictureIsADupe) {
  load();
  frontend_.run(64);
  EXPECT_EQ(frontend_.dupes(), 64 - 4);
  ASSERT_EQ(frontend_.picture().width, 720u);
  // The cursor's cell (at the start of the second row), hidden in calls 48-63 and shown again
  // from call 64: the dupes kept each.
  auto cursorShown = [&] {
    for (int y = 16; y < 32; ++y) {
      for (int x = 0; x < 9; ++x) {
        if (frontend_.picture().xrgb[y * 720 + x] != 0) return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(cursorShown());
  frontend_.run(16);
  EXPECT_TRUE(cursorShown());
}

TEST_F(CoreTest, ThePictureOfAFrameIsTheHeadlessProgramsScreenOfIt) {
  const fs::path png = fs::path(::testing::TempDir()) / "core_frame40.png";
  const std::string command =
      test_files::UnderTheTimeBound(SPLITSHOT_PROGRAM) +
      " --headless --seed 7 --time 12:00:00 --frames 45 --screen-at 40:" + png.string() +
      " </dev/null >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto image = ReadIndexedPng(png);
  ASSERT_TRUE(image);
  Picture expected{320, 200, {}};
  for (std::uint8_t i : image->pixels) {
    const auto& c = image->palette[i];
    expected.xrgb.push_back(static_cast<std::uint32_t>(c[0]) << 16 | c[1] << 8 | c[2]);
  }
  load();
  // A frame is shown for two refreshes (or more, while a sound effect holds it).
  std::vector<std::int64_t> matches;
  for (int i = 0; i < kPlayCall + 200; ++i) {
    frontend_.run();
    if (frontend_.picture() == expected) matches.push_back(frontend_.calls());
  }
  ASSERT_FALSE(matches.empty());
  EXPECT_EQ(matches.back() - matches.front() + 1, static_cast<std::int64_t>(matches.size()));
  EXPECT_LE(matches.size(), 4u);
}

struct MoveCase {
  const char* name;
  unsigned button;  // or none, for the stick
  int stickX;
  int direction;
  friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class MoveTest : public CoreTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, ThePlayerMoves) {
  play();
  const MoveCase& c = GetParam();
  if (c.stickX != 0) {
    frontend_.setLeftStickX(c.stickX);
  } else {
    frontend_.hold(c.button, true);
  }
  // 20 refreshes are 10 frames, at 3 pixels a frame.
  frontend_.run(20);
  EXPECT_EQ(PlayerX(frontend_.picture()), kStartX + 30 * c.direction);
}

INSTANTIATE_TEST_SUITE_P(
    PadAndStick, MoveTest,
    ::testing::Values(MoveCase{"DpadLeft", RETRO_DEVICE_ID_JOYPAD_LEFT, 0, -1},
                      MoveCase{"DpadRight", RETRO_DEVICE_ID_JOYPAD_RIGHT, 0, 1},
                      MoveCase{"StickLeft", 0, -32767, -1}, MoveCase{"StickRight", 0, 32767, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct FireCase {
  const char* name;
  std::function<void(RetroFrontend&, bool)> press;
  friend void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }
};

class FireTest : public CoreTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireTest, TheHarpoonFliesAndTheSpeakerSounds) {
  // Over 20 calls: whether the speaker sounded, and whether anything showed in the columns
  // above the player's hands, where the harpoon rises from (21 pixels right of the sprite's left
  // edge, 16 wide).
  auto watch = [&] {
    std::pair<bool, bool> seen{false, false};
    for (int i = 0; i < 20; ++i) {
      frontend_.run();
      seen.first = seen.first || !Silent(frontend_.sound());
      const Picture& p = frontend_.picture();
      for (int y = 21; y < kPlayerTop && Graphics(p); ++y) {
        for (int x = kStartX + 21; x < kStartX + 21 + 16; ++x) {
          seen.second = seen.second || p.xrgb[y * 320 + x] != 0;
        }
      }
    }
    return seen;
  };
  play();
  EXPECT_EQ(watch(), std::make_pair(false, false)) << "without the shot";
  frontend_.reset();
  frontend_.run(kPlayCall);
  GetParam().press(frontend_, true);
  EXPECT_EQ(watch(), std::make_pair(true, true)) << "with the shot";
}

INSTANTIATE_TEST_SUITE_P(
    PadAndMouse, FireTest,
    ::testing::Values(
        FireCase{"B", [](RetroFrontend& f, bool d) { f.hold(RETRO_DEVICE_ID_JOYPAD_B, d); }},
        FireCase{"A", [](RetroFrontend& f, bool d) { f.hold(RETRO_DEVICE_ID_JOYPAD_A, d); }},
        FireCase{"Space", [](RetroFrontend& f, bool d) { f.key(d, RETROK_SPACE, ' '); }},
        FireCase{"MouseLeft", [](RetroFrontend& f, bool d) { f.setMouseLeft(d); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, TheVolumeOptionTakesEffectAtOnce) {
  frontend_.setOption("splitshot_volume", "0");
  play();
  frontend_.hold(RETRO_DEVICE_ID_JOYPAD_B, true);
  frontend_.run(5);
  EXPECT_TRUE(Silent(frontend_.sound()));
  frontend_.hold(RETRO_DEVICE_ID_JOYPAD_B, false);
  frontend_.reset();
  frontend_.run(kPlayCall);
  frontend_.setOption("splitshot_volume", "100");  // while the program runs
  frontend_.hold(RETRO_DEVICE_ID_JOYPAD_B, true);
  bool sounded = false;
  for (int i = 0; i < 5; ++i) {
    frontend_.run();
    sounded = sounded || !Silent(frontend_.sound());
  }
  EXPECT_TRUE(sounded);
}

TEST_F(CoreTest, EscEndsTheProgramAndTheCoreAsksToBeShutDown) {
  play();
  frontend_.key(true, RETROK_ESCAPE, 27);
  frontend_.run(4);
  frontend_.key(false, RETROK_ESCAPE, 0);
  ASSERT_TRUE(runUntil([&] { return frontend_.shutdownCall().has_value(); }, 20));
  // The picture of the end (the text screen, graphics closed) was shown by the call before.
  const Picture last = frontend_.picture();
  EXPECT_EQ(last.width, 720u);
  frontend_.run(3);
  EXPECT_EQ(frontend_.picture(), last);
  EXPECT_TRUE(errors().empty());
  ASSERT_FALSE(frontend_.log().empty());
  EXPECT_EQ(frontend_.log().back().text, "[splitshot] the program has ended");
}

// RetroArch's keyboard stands in for a RetroPad and sends its keys to the keyboard callback too:
// none of those keys, alone, held for 1,200 calls or tapped again and again, ends the game.
struct LoneKeyCase {
  const char* name;
  unsigned button;
  unsigned keycode;
  std::uint32_t character;
  friend void PrintTo(const LoneKeyCase& c, std::ostream* os) { *os << c.name; }
};

class LoneKeyTest : public CoreTest, public ::testing::WithParamInterface<LoneKeyCase> {};

TEST_P(LoneKeyTest, NoDefaultKeyAloneEndsTheGame) {
  play();
  const LoneKeyCase& c = GetParam();
  auto press = [&](bool down) {
    frontend_.hold(c.button, down);
    frontend_.key(down, c.keycode, down ? c.character : 0);
  };
  press(true);
  frontend_.run(1200);
  press(false);
  for (int i = 0; i < 20; ++i) {
    press(true);
    frontend_.run(3);
    press(false);
    frontend_.run(3);
  }
  EXPECT_FALSE(frontend_.shutdownCall()) << "ended at call " << *frontend_.shutdownCall();
  EXPECT_TRUE(errors().empty());
  EXPECT_TRUE(Graphics(frontend_.picture()));
}

INSTANTIATE_TEST_SUITE_P(
    RetroArchDefaults, LoneKeyTest,
    ::testing::Values(LoneKeyCase{"RightShiftSelect", RETRO_DEVICE_ID_JOYPAD_SELECT, RETROK_RSHIFT,
                                  0},
                      LoneKeyCase{"EnterStart", RETRO_DEVICE_ID_JOYPAD_START, RETROK_RETURN, 13},
                      LoneKeyCase{"QL", RETRO_DEVICE_ID_JOYPAD_L, RETROK_q, 'q'},
                      LoneKeyCase{"WR", RETRO_DEVICE_ID_JOYPAD_R, RETROK_w, 'w'},
                      LoneKeyCase{"ZB", RETRO_DEVICE_ID_JOYPAD_B, RETROK_z, 'z'},
                      LoneKeyCase{"XA", RETRO_DEVICE_ID_JOYPAD_A, RETROK_x, 'x'},
                      LoneKeyCase{"AY", RETRO_DEVICE_ID_JOYPAD_Y, RETROK_a, 'a'},
                      LoneKeyCase{"SX", RETRO_DEVICE_ID_JOYPAD_X, RETROK_s, 's'},
                      LoneKeyCase{"Up", RETRO_DEVICE_ID_JOYPAD_UP, RETROK_UP, 0},
                      LoneKeyCase{"Down", RETRO_DEVICE_ID_JOYPAD_DOWN, RETROK_DOWN, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Slow motion from Select as from the keyboard's right Shift: the player covers less ground.
TEST_F(CoreTest, SelectIsSlowMotion) {
  auto moved = [&](bool select) {
    frontend_.reset();
    frontend_.run(kPlayCall);
    frontend_.hold(RETRO_DEVICE_ID_JOYPAD_SELECT, select);
    frontend_.run(4);
    frontend_.hold(RETRO_DEVICE_ID_JOYPAD_SELECT, false);
    frontend_.hold(RETRO_DEVICE_ID_JOYPAD_RIGHT, true);
    frontend_.run(40);
    frontend_.hold(RETRO_DEVICE_ID_JOYPAD_RIGHT, false);
    return PlayerX(frontend_.picture()).value_or(-1) - kStartX;
  };
  play();
  const int normal = moved(false), slow = moved(true);
  EXPECT_EQ(normal, 60);
  EXPECT_GT(slow, 0);
  EXPECT_LT(slow, normal);
}

// A port set to the keyboard or to nothing is not read as a RetroPad; the keyboard reaches the
// game while any port has a device; port 2's RetroPad plays as port 1's.
TEST_F(CoreTest, EachPortHasTheDeviceItIsSetTo) {
  struct Case {
    unsigned port0, port1;
    bool padOnPort1;
    bool useKeyboard;
    int moved;
  };
  const Case cases[] = {
      {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD, false, false, 30},
      {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD, true, false, 30},
      {RETRO_DEVICE_NONE, RETRO_DEVICE_JOYPAD, false, false, 0},
      {RETRO_DEVICE_KEYBOARD, RETRO_DEVICE_NONE, false, false, 0},
      {RETRO_DEVICE_KEYBOARD, RETRO_DEVICE_NONE, false, true, 30},
      {RETRO_DEVICE_NONE, RETRO_DEVICE_NONE, false, true, 0},
  };
  load();
  for (const Case& c : cases) {
    frontend_.setPortDevice(0, c.port0);
    frontend_.setPortDevice(1, c.port1);
    frontend_.reset();
    frontend_.run(kPlayCall);
    if (c.useKeyboard) {
      frontend_.key(true, RETROK_RIGHT);
    } else {
      frontend_.hold(RETRO_DEVICE_ID_JOYPAD_RIGHT, true, c.padOnPort1 ? 1 : 0);
    }
    frontend_.run(20);
    frontend_.key(false, RETROK_RIGHT);
    frontend_.hold(RETRO_DEVICE_ID_JOYPAD_RIGHT, false, c.padOnPort1 ? 1 : 0);
    EXPECT_EQ(PlayerX(frontend_.picture()), kStartX + c.moved)
        << c.port0 << " " << c.port1 << " " << c.padOnPort1 << " " << c.useKeyboard;
  }
}

TEST_F(CoreTest, AfterTheGameIsOverStartIsEnter) {
  load();
  // Nobody plays: the balls take the five lives, and the game-over wait keeps the picture still.
  int still = 0;
  Picture last;
  for (int i = 0; i < 20000 && still < 100; ++i) {
    frontend_.run();
    still = frontend_.picture() == last ? still + 1 : 0;
    last = frontend_.picture();
  }
  ASSERT_EQ(still, 100) << "the game did not end by call " << frontend_.calls();
  ASSERT_TRUE(Graphics(last));
  ASSERT_FALSE(frontend_.shutdownCall());
  // The frontend shows the wait's cue, a status line renewed while it waits, from the wait on.
  std::vector<ScreenMessage> cues;
  for (const ScreenMessage& m : frontend_.messages()) {
    if (m.text == "Game over: Enter leaves" && m.status) cues.push_back(m);
  }
  ASSERT_GE(cues.size(), 2u);
  EXPECT_GT(cues.front().call, frontend_.calls() - 200);
  EXPECT_EQ(cues.size(), frontend_.messages().size());
  frontend_.hold(RETRO_DEVICE_ID_JOYPAD_START, true);
  ASSERT_TRUE(runUntil([&] { return frontend_.shutdownCall().has_value(); }, 10));
  EXPECT_TRUE(errors().empty());
}

TEST_F(CoreTest, ResetStartsTheProgramAnew) {
  load();
  frontend_.run(kPlayCall);
  const Picture before = frontend_.picture();
  frontend_.reset();
  frontend_.run();
  EXPECT_EQ(frontend_.picture().width, 720u);
  frontend_.run(kPlayCall - 1);
  EXPECT_EQ(frontend_.picture(), before);
}

TEST_F(CoreTest, ARunTimeErrorIsLoggedAndEndsTheRun) {
  play();
  // "+" held: the keyboard repeats it until the game's arithmetic overflows.
  frontend_.hold(RETRO_DEVICE_ID_JOYPAD_R2, true);
  ASSERT_TRUE(runUntil([&] { return !errors().empty(); }, 20000));
  const auto e = errors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NE(e[0].text.find("Runtime error"), std::string::npos) << e[0].text;
  // Its line on the screen too; the screen stays until a button goes down.
  ASSERT_EQ(frontend_.messages().size(), 1u);
  EXPECT_EQ(frontend_.messages()[0].level, RETRO_LOG_ERROR);
  EXPECT_NE(frontend_.messages()[0].text.find("Runtime error"), std::string::npos);
  frontend_.run(50);
  EXPECT_FALSE(frontend_.shutdownCall());
  frontend_.hold(RETRO_DEVICE_ID_JOYPAD_B, true);
  frontend_.run(2);
  EXPECT_TRUE(frontend_.shutdownCall());
}

// The data folder: "splitshot" in the frontend's system directory, or beside the core (a copy of
// the core in a folder of its own); else the data built into the core.
TEST(CoreData, TheFolderBesideTheCoreOrInTheSystemDirectoryElseTheBuiltIn) {
  const fs::path root = fs::path(::testing::TempDir()) / "core_data";
  fs::remove_all(root);
  fs::create_directories(root / "system");
  fs::create_directories(root / "cores");
  fs::copy(SPLITSHOT_DATA_DIR, root / "system" / "splitshot");
  fs::copy(SPLITSHOT_DATA_DIR, root / "cores" / "splitshot");
  fs::copy_file(SPLITSHOT_CORE, root / "cores" / "splitshot_libretro.so");
  struct Case {
    fs::path core, system;
    std::string logged;
  };
  const Case cases[] = {
      {SPLITSHOT_CORE, {}, "[splitshot] the built-in data"},
      {SPLITSHOT_CORE, root / "system",
       "[splitshot] data from " + (root / "system" / "splitshot").string()},
      {root / "cores" / "splitshot_libretro.so", root / "system",
       "[splitshot] data from " + (root / "cores" / "splitshot").string()},
  };
  for (const Case& c : cases) {
    RetroFrontend frontend(c.core);
    ASSERT_TRUE(frontend.ok()) << frontend.error();
    if (!c.system.empty()) frontend.setSystemDirectory(c.system);
    ASSERT_TRUE(frontend.load());
    ASSERT_FALSE(frontend.log().empty());
    EXPECT_EQ(frontend.log().front().text, c.logged);
    frontend.run(kPlayCall);
    EXPECT_EQ(PlayerX(frontend.picture()), kStartX) << c.logged;
  }
}

}  // namespace
}  // namespace tests
