// The core's life under the test frontend: a start that fails shows its line on the screen; the
// 60 Hz output's calls, sound and pictures; loads, unloads, resets and re-inits at every phase,
// with keyboard events from other threads all the while (the sanitizer builds check these).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/libretro/retro_frontend.h"

namespace tests {
namespace {

namespace fs = std::filesystem;

// The data folder in a system directory of its own, without its graphics driver.
fs::path DamagedSystemDirectory() {
  const fs::path root = fs::path(::testing::TempDir()) / "core_damaged";
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(SPLITSHOT_DATA_DIR, root / "splitshot");
  fs::remove(root / "splitshot" / "SVGA256.BGI");
  return root;
}

TEST(CoreEnd, AStartThatFailsShowsItsLineOnTheScreenAndInTheLog) {
  const fs::path system = DamagedSystemDirectory();
  // With the message interface, and with SET_MESSAGE alone.
  for (unsigned messageVersion : {1u, 0u}) {
    RetroFrontend frontend(SPLITSHOT_CORE, 2, messageVersion);
    ASSERT_TRUE(frontend.ok()) << frontend.error();
    frontend.setSystemDirectory(system);
    ASSERT_TRUE(frontend.load());
    // The start-up line's wait of 2 s comes first.
    for (int i = 0; i < 400 && frontend.messages().empty(); ++i) frontend.run();
    ASSERT_EQ(frontend.messages().size(), 1u) << messageVersion;
    const ScreenMessage& m = frontend.messages()[0];
    EXPECT_NE(m.text.find("BGI Error"), std::string::npos) << m.text;
    EXPECT_GT(m.ms, 0u);
    bool logged = false;
    for (const LogLine& l : frontend.log()) {
      logged = logged || (l.level == RETRO_LOG_ERROR &&
                          l.text.find("exit code 1: BGI Error") != std::string::npos);
    }
    EXPECT_TRUE(logged);
    // The text screen with the line stays a while for the message to be read, then the core
    // asks to be shut down.
    EXPECT_EQ(frontend.picture().width, 720u);
    EXPECT_FALSE(frontend.shutdownCall());
    for (int i = 0; i < 800 && !frontend.shutdownCall(); ++i) frontend.run();
    EXPECT_TRUE(frontend.shutdownCall());
  }
}

// The start of retrace i in seconds: line 412 of a frame of 449 lines of 800 dots at 25.175 MHz.
double RetraceStart(std::int64_t i) {
  return (static_cast<double>(i) * 449 + 412) * 800 / 25.175e6;
}

TEST(SixtyHz, EachCallIsASixtiethOfASecondWithTheLatestRetracesPicture) {
  std::vector<Picture> pictures;
  std::vector<std::int64_t> retraces;
  {
    RetroFrontend sixty(SPLITSHOT_CORE);
    ASSERT_TRUE(sixty.ok()) << sixty.error();
    sixty.setOption("splitshot_seed", "7");
    sixty.setOption("splitshot_time_of_day", "12:00:00");
    sixty.setOption("splitshot_60hz", "enabled");
    ASSERT_TRUE(sixty.load());
    EXPECT_EQ(sixty.avInfo().timing.fps, 60.0);
    EXPECT_EQ(sixty.avInfo().timing.sample_rate, 48000);
    for (int n = 0; n < 400; ++n) {
      sixty.run();
      ASSERT_EQ(sixty.sound().size(), 1600u) << n;  // 800 stereo frames
      if (n % 37 == 0 || n == 399) {
        // The latest retrace that started by the end of call n, (n + 1) / 60 s.
        std::int64_t r = 0;
        while (RetraceStart(r + 1) <= (n + 1) / 60.0) ++r;
        pictures.push_back(sixty.picture());
        retraces.push_back(r);
      }
    }
    EXPECT_EQ(sixty.soundFrames(), 400 * 800);
  }
  // The same moments at the VGA's own rate: call r shows retrace r.
  RetroFrontend seventy(SPLITSHOT_CORE);
  seventy.setOption("splitshot_seed", "7");
  seventy.setOption("splitshot_time_of_day", "12:00:00");
  ASSERT_TRUE(seventy.load());
  EXPECT_NEAR(seventy.avInfo().timing.fps, 70.0863, 1e-4);
  int graphics = 0;
  for (std::size_t i = 0; i < retraces.size(); ++i) {
    seventy.run(static_cast<int>(retraces[i] + 1 - seventy.calls()));
    EXPECT_EQ(pictures[i], seventy.picture()) << "retrace " << retraces[i];
    graphics += pictures[i].width == 320;
  }
  EXPECT_GT(graphics, 3);  // the comparison reached the play-field
}

TEST(SixtyHz, TheOptionTakesEffectAtRestart) {
  RetroFrontend frontend(SPLITSHOT_CORE);
  ASSERT_TRUE(frontend.load());
  frontend.run(10);
  EXPECT_EQ(frontend.sound().size() / 2, 685u);
  frontend.setOption("splitshot_60hz", "enabled");
  frontend.run(10);
  EXPECT_EQ(frontend.avInfoChanges(), 0);
  frontend.reset();
  frontend.run();
  EXPECT_EQ(frontend.avInfoChanges(), 1);
  EXPECT_EQ(frontend.avInfo().timing.fps, 60.0);
  EXPECT_EQ(frontend.sound().size() / 2, 800u);
}

// Keyboard events from other threads while the frontend's thread loads the core again without an
// unload, unloads it and inits it anew, resets it, at each phase of the program: the first call,
// the text screen, the play-field, after its end.
TEST(CoreLife, LoadsUnloadsResetsAndKeysFromOtherThreads) {
  RetroFrontend frontend(SPLITSHOT_CORE);
  ASSERT_TRUE(frontend.ok()) << frontend.error();
  frontend.setOption("splitshot_seed", "7");
  frontend.setOption("splitshot_time_of_day", "12:00:00");
  ASSERT_TRUE(frontend.load());
  std::atomic<bool> stop{false};
  std::vector<std::thread> typists;
  for (int t = 0; t < 3; ++t) {
    typists.emplace_back([&, t] {
      const unsigned keys[] = {RETROK_LEFT, RETROK_RIGHT, RETROK_SPACE};
      for (unsigned i = 0; !stop; ++i) {
        frontend.key(i % 2 == 0, keys[(i / 2 + t) % 3], 0);
        std::this_thread::yield();
      }
    });
  }
  const int phases[] = {0, 1, 60, 230, 400};
  for (const int calls : phases) {
    for (int how = 0; how < 3; ++how) {
      frontend.run(calls);
      switch (how) {
        case 0:
          EXPECT_TRUE(frontend.loadAgain()) << calls;
          break;
        case 1:
          EXPECT_TRUE(frontend.reload()) << calls;
          break;
        default:
          frontend.reset();
      }
    }
  }
  // The program ended by Esc, then unloaded.
  frontend.run(230);
  frontend.key(true, RETROK_ESCAPE, 27);
  for (int i = 0; i < 40 && !frontend.shutdownCall(); ++i) frontend.run();
  EXPECT_TRUE(frontend.reload());
  frontend.run(3);
  stop = true;
  for (std::thread& t : typists) t.join();
  EXPECT_EQ(frontend.picture().width, 720u);
}

}  // namespace
}  // namespace tests
