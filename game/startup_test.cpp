// The program's start-up and its orderly ends, run whole on the headless machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/game_main.h"
#include "game/state.h"
#include "game/test_run.h"
#include "modules/keyboard.h"
#include "modules/test_folder.h"
#include "platform/graph_test_support.h"
#include "platform/machine.h"

namespace prog {
namespace {

using testing::InData;
using testing::RunProgram;
using testing::TestRun;
using Window = std::array<std::uint8_t, pc::kVideoWindowSize>;

// A whole run, and whether its end put the keyboard handler back and left graphics.
struct PutBackEnd {
  pc::ProgramEnd end;
  bool handlerBack = false;
  bool graphicsClosed = false;
};
PutBackEnd RunToTheEnd(pc::Machine& m, TestRun& run) {
  pc::MachineScope scope(m);
  PutBackEnd result{RunProgram(m, run)};
  result.handlerBack = pc::GetIntVec(9) != &KeyboardInterrupt;
  result.graphicsClosed = !m.graph().active;
  return result;
}

std::vector<std::uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(std::string(SPLITSHOT_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Draw(Window& screen, int x, int y, std::span<const std::uint8_t> image) {
  const int w = image[0] + 1, h = image[2] + 1;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) screen[(y + r) * 320 + x + c] = image[4 + r * w + c];
  }
}

TEST(StartUp, TheScreenAtTheEndOfTheFirstFrame) {
  pc::Machine m(InData());
  TestRun run;
  run.stopAfterFrame = 1;
  Window screen{};
  run.onFrameEnd = [&](TestRun&, int) {
    std::copy_n(pc::VideoWindow(), screen.size(), screen.begin());
  };
  const pc::ProgramEnd end = RunProgram(m, run);
  ASSERT_EQ(end.kind, pc::ProgramEnd::Kind::Stopped);

  // The sprites come from the picture files; resim8 twice.
  const struct {
    const char* file;
    std::span<const std::uint8_t> buffer;
  } pictures[] = {{"resim5", playerImage},    {"resim8", lifeImage},
                  {"resim8", harpoonImage},   {"resim7", bonusImage},
                  {"resim6", shieldImage},    {"resim2", balls[1].image},
                  {"resim3", balls[2].image}, {"resim3", balls[3].image},
                  {"resim4", balls[4].image}, {"resim4", balls[7].image}};
  for (const auto& p : pictures) {
    const auto bytes = FileBytes(p.file);
    ASSERT_FALSE(bytes.empty()) << p.file;
    ASSERT_LE(bytes.size(), p.buffer.size()) << p.file;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), p.buffer.begin())) << p.file;
    EXPECT_TRUE(std::all_of(p.buffer.begin() + bytes.size(), p.buffer.end(), [](auto b) {
      return b == 0;
    })) << p.file;
  }

  // The smallest balls' sprite, in slots 8 to 15: the capture of the disc, the rest of the
  // buffer untouched.
  std::vector<std::uint8_t> disc = pc::bgi::testing::SmallBallDiscImage();
  disc.resize(kBallImageCapacity, 0);
  for (int slot = 8; slot <= 15; ++slot) {
    EXPECT_TRUE(std::equal(disc.begin(), disc.end(), balls[slot].image.begin())) << slot;
  }
  const auto discPixel = [](int x, int y) {
    return pc::bgi::testing::SmallBallDiscPixel(x - 6, y - 7);
  };

  // Everything fixed on the screen, and nothing else: the disc where it was drawn, the border
  // in colour 5, the five life icons and the two bars in colour 15. The first frame's sprites
  // have been wiped.
  Window expected{};
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      if (x >= 6 && x <= 15 && y >= 7 && y <= 13) expected[y * 320 + x] = discPixel(x, y);
    }
  }
  for (int x = 0; x < 320; ++x) expected[20 * 320 + x] = expected[199 * 320 + x] = 5;
  for (int y = 20; y < 200; ++y) expected[y * 320] = expected[y * 320 + 319] = 5;
  for (int i = 1; i <= 5; ++i) Draw(expected, 35 * i, 1, lifeImage);
  for (int y = 50; y <= 100; ++y) {
    for (int x = 100; x <= 103; ++x) expected[y * 320 + x] = 15;
  }
  for (int y = 100; y <= 103; ++y) {
    for (int x = 200; x <= 300; ++x) expected[y * 320 + x] = 15;
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The disc region outside the capture: only the capture is known pixel for pixel.
      if (y < 20 && x < 30 && !(x >= 6 && x <= 15 && y >= 7 && y <= 13)) {
        EXPECT_EQ(screen[y * 320 + x], 0) << x << "," << y;
        continue;
      }
      ASSERT_EQ(screen[y * 320 + x], expected[y * 320 + x]) << x << "," << y;
    }
  }
}

TEST(StartUp, TheStartState) {
  pc::Machine m(InData());
  TestRun run;
  run.onFrameBegin = [](TestRun&, int) { pc::StopProgram(0); };
  RunProgram(m, run);
  EXPECT_EQ(stepSize.bytes, (std::array<std::uint8_t, 6>{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}));
  EXPECT_EQ(gravity, 8);
  EXPECT_EQ(maxVerticalSpeed, 50);
  EXPECT_EQ(playerX, 160);
  EXPECT_EQ(lives, 5);
  EXPECT_EQ(harpoonX, 181);
  EXPECT_EQ(harpoonY, -100);
  EXPECT_FALSE(harpoonActive);
  EXPECT_FALSE(bonusActive);
  EXPECT_FALSE(shieldActive);
  EXPECT_EQ(frameCount, 0);
  EXPECT_EQ(fpsClock, 0);
  const Ball& first = balls[1];
  EXPECT_TRUE(first.active);
  EXPECT_EQ(first.x, 200);
  EXPECT_EQ(first.y, 200);
  EXPECT_EQ(first.launchY, 200);
  EXPECT_EQ(first.dirX, 1);
  EXPECT_EQ(first.dirY, 1);
  EXPECT_EQ(first.launchSpeed, -40);
  EXPECT_EQ(first.speedY, -40);
  EXPECT_EQ(first.speedX, 2) << "0.10000000000002274 x 20 narrows to 2 exactly";
  const int sizes[16][2] = {{},       {33, 31}, {25, 21}, {25, 21}, {14, 12}, {14, 12},
                            {14, 12}, {14, 12}, {8, 7},   {8, 7},   {8, 7},   {8, 7},
                            {8, 7},   {8, 7},   {8, 7},   {8, 7}};
  for (int slot = 1; slot <= 15; ++slot) {
    EXPECT_EQ(balls[slot].width, sizes[slot][0]) << slot;
    EXPECT_EQ(balls[slot].height, sizes[slot][1]) << slot;
    if (slot > 1) {
      EXPECT_FALSE(balls[slot].active) << slot;
    }
  }
}

TEST(StartUp, ThePaletteLineAndTheTwoSecondWaitComeFirst) {
  // The text screen as graphics starts (leaving graphics at the end clears it).
  struct Seam : pc::HostSeam {
    void graphicsMode(bool on) override {
      if (on) firstRow.assign(text->cells.begin(), text->cells.begin() + 19);
    }
    const pc::TextScreen* text = nullptr;
    std::string firstRow;
  } seam;
  pc::Machine m(InData(), &seam);
  seam.text = &m.textScreen();
  TestRun run;
  pc::Nanos firstFrame = 0;
  run.onFrameBegin = [&](TestRun&, int) {
    firstFrame = m.now();
    pc::StopProgram(0);
  };
  RunProgram(m, run);
  EXPECT_EQ(seam.firstRow, "Palet hatasi var...");
  // Two seconds of waiting, one second of calibration.
  EXPECT_GE(firstFrame, 3'000'000'000);
  EXPECT_LT(firstFrame, 3'100'000'000);
}

TEST(Calibration, CountsClockReadingsForOneSecond) {
  struct Case {
    const char* what;
    std::optional<std::int32_t> count;
    double stepSize;
  };
  const Case cases[] = {
      {"the simulated machine: 50,000 readings", std::nullopt, 0.10000000000002274},
      {"1,000 readings", 1000, 0.15000000000009095},
      {"1,500: the stored 0.1 itself, not below 0.1", 1500, 0.10000000000002274},
      {"1,501: below 0.1, so 0.1", 1501, 0.10000000000002274},
      {"100 readings", 100, 1.5},
      {"40,000: more than a 16-bit counter holds", 40000, 0.10000000000002274},
  };
  for (const Case& c : cases) {
    pc::Machine m(InData());
    TestRun run;
    run.calibration = c.count;
    run.onFrameBegin = [](TestRun&, int) { pc::StopProgram(0); };
    RunProgram(m, run);
    EXPECT_EQ(static_cast<double>(stepSize), c.stepSize) << c.what;
    if (!c.count) {
      // A reading costs 20 us: about 50,000 fit in the second, a few less as the first one falls
      // a little after the start of a hundredth.
      EXPECT_GE(run.counted, 49990) << c.what;
      EXPECT_LE(run.counted, 50000) << c.what;
    }
  }
}

TEST(Calibration, ASecondThatCrossesMidnightStillEnds) {
  // Start-up reaches the calibration after its 2 s wait: start so that it begins half a second
  // before midnight.
  pc::MachineConfig config = InData();
  config.startTimeOfDay = 24 * 360000 - 250;
  pc::Machine m(config);
  TestRun run;
  run.onFrameBegin = [](TestRun&, int) { pc::StopProgram(0); };
  RunProgram(m, run);
  EXPECT_GE(run.counted, 49990);
  EXPECT_LE(run.counted, 50000);
  EXPECT_EQ(static_cast<double>(stepSize), 0.10000000000002274);
}

// What a run sees of the speed calibration alone: its count, the readings the observer saw, the
// retraces with the machine time each was announced at, where it left machine time and the
// game's state, and whether a key pressed during it reached the keyboard buffer.
struct CalibrationSeen : pc::HostSeam, RunObserver {
  explicit CalibrationSeen(bool each) : everyReading(each) {}
  void retrace(std::int64_t index, const pc::Monitor&) override {
    retraces.emplace_back(index, pc::CurrentMachine().now());
  }
  void calibrated(std::int32_t& c) override { count = c; }
  void clock(float& /*reading*/) override { ++readings; }
  bool watchesClock() const override { return everyReading; }

  bool everyReading;
  std::int32_t count = 0;
  std::int64_t readings = 0;
  std::vector<std::pair<std::int64_t, pc::Nanos>> retraces;
  pc::Nanos end = 0;
  long double step = 0;
  std::int16_t index = 0;
  bool keyTyped = false;
};

CalibrationSeen Calibrate(std::int64_t timeOfDay, pc::Nanos from, pc::Nanos keyAt,
                          bool everyReading) {
  CalibrationSeen seen(everyReading);
  pc::MachineConfig config;
  config.startTimeOfDay = timeOfDay;
  config.echoConsole = false;
  pc::Machine m(config, &seen);
  pc::MachineScope scope(m);
  if (keyAt >= 0) m.pushEvent({keyAt, pc::HostEvent::Kind::ScanCode, 0x1E, true});
  m.advanceTo(from);
  runObserver = &seen;
  CalibrateStepSize();
  runObserver = nullptr;
  seen.end = m.now();
  seen.step = stepSize;
  seen.index = ballIndex;
  seen.keyTyped = !m.keyboard().empty();
  return seen;
}

TEST(Calibration, ReadingsOfOneTimeCountedAtOnceAsOneByOne) {
  constexpr std::int64_t kNoon = 12 * 360000;
  constexpr pc::Nanos kHundredth = 10'000'000;
  struct Case {
    const char* what;
    std::int64_t timeOfDay;  // hundredths
    pc::Nanos from;          // machine time when the calibration starts
    pc::Nanos keyAt = -1;    // a key pressed then
  };
  const Case cases[] = {
      {"at the start of a hundredth", kNoon, 0},
      {"5 us before the next hundredth", kNoon, kHundredth - 5'000},
      {"the first reading a new second", kNoon + 99, kHundredth - 1},
      {"10 us before a retrace", kNoon, pc::RetraceTiming::retraceStart(3) - 10'000},
      {"on a retrace's start", kNoon, pc::RetraceTiming::retraceStart(5)},
      {"half a second before midnight", 24 * 360000 - 50, 3'000'000},
      {"a hundredth before midnight, from inside one", 24 * 360000 - 1, 7'654'321},
      {"a key pressed in the middle", kNoon, 0, 500'123'457},
  };
  for (const Case& c : cases) {
    const CalibrationSeen each = Calibrate(c.timeOfDay, c.from, c.keyAt, true);
    const CalibrationSeen atOnce = Calibrate(c.timeOfDay, c.from, c.keyAt, false);
    // The reading-by-reading path: the first reading, then one for each count. About 50,000 in
    // the second: a Single holds the time of day to 1/256 s or 1/128 s, so where the second
    // starts and ends moves by a few hundred readings.
    EXPECT_EQ(each.readings, each.count + 1) << c.what;
    EXPECT_GE(each.count, 49500) << c.what;
    EXPECT_LE(each.count, 50500) << c.what;
    // Taken at once between the changes of the time and the retraces: a few hundred one by one.
    EXPECT_LT(atOnce.readings, 1000) << c.what;
    EXPECT_EQ(atOnce.count, each.count) << c.what;
    EXPECT_EQ(atOnce.end, each.end) << c.what;
    EXPECT_EQ(atOnce.step, each.step) << c.what;
    EXPECT_EQ(atOnce.index, each.index) << c.what;
    EXPECT_EQ(atOnce.retraces, each.retraces) << c.what;
    EXPECT_EQ(atOnce.keyTyped, c.keyAt >= 0) << c.what;
    EXPECT_EQ(each.keyTyped, c.keyAt >= 0) << c.what;
  }
}

TEST(Ends, EscEndsTheProgramAtTheEndOfAFrame) {
  pc::Machine m(InData());
  TestRun run;
  run.onFrameBegin = [](TestRun& r, int frame) { r.inputs[Input::Escape] = frame == 3; };
  const auto [end, handlerBack, graphicsClosed] = RunToTheEnd(m, run);
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Exit);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(run.ended, Ending::Escape);
  EXPECT_EQ(run.frame, 3);
  EXPECT_TRUE(handlerBack);
  EXPECT_TRUE(graphicsClosed);
}

TEST(Ends, EscFromTheKeyboard) {
  pc::Machine m(InData());
  m.pushEvent({4'000'000'000, pc::HostEvent::Kind::ScanCode, 0x01, true});
  TestRun run;
  pc::Nanos endedAt = 0;
  run.onFrameEnd = [&](TestRun&, int) { endedAt = m.now(); };
  const pc::ProgramEnd end = RunProgram(m, run);
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Exit);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(run.ended, Ending::Escape);
  EXPECT_GE(endedAt, 4'000'000'000);
  EXPECT_LT(endedAt, 4'100'000'000);
}

TEST(Ends, ACompletedLevelShowsTheCaptionAndEndsWithExitCode0) {
  TestRun run;
  Window before{}, after{};
  run.onFrameBegin = [&](TestRun&, int frame) {
    if (frame == 2) {
      // Only one of the smallest balls is left, and the harpoon is at it.
      balls[1].active = false;
      Ball& last = balls[8];
      last.active = true;
      last.x = 150;
      last.y = 100;
      last.launchY = 100;
      last.dirX = 1;
      last.dirY = 1;
      harpoonActive = true;
      harpoonX = 144;
      harpoonY = 100;
    }
    if (frame == 3) std::copy_n(pc::VideoWindow(), before.size(), before.begin());
  };
  int framesEnded = 0;
  run.onFrameEnd = [&](TestRun&, int) { ++framesEnded; };
  struct Seam : pc::HostSeam {
    void graphicsMode(bool on) override {
      if (!on) std::copy_n(pc::VideoWindow(), after->size(), after->begin());
    }
    Window* after;
  } seam;
  seam.after = &after;
  pc::Machine watched(InData(), &seam);
  const pc::ProgramEnd end = RunProgram(watched, run);
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Exit);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(run.ended, Ending::LevelComplete);
  // The frame in which the last ball left play is drawn; the caption comes in the next.
  EXPECT_EQ(framesEnded, 2);
  EXPECT_EQ(run.endingFrame, 3);
  // The caption, in the stroked font at size 5, centred on (159, 99) when graphics is closed:
  // the pixels it changed span columns 42 to 276 and rows 88 to 109.
  int left = 320, right = -1, top = 200, bottom = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (before[y * 320 + x] == after[y * 320 + x]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(left, 42);
  EXPECT_EQ(right, 276);
  EXPECT_EQ(top, 88);
  EXPECT_EQ(bottom, 109);
}

TEST(Ends, ARunTimeStopPutsTheKeyboardAndTheScreenBack) {
  // Many '-' drive stepSize below the smallest Real, to 0: the bonus time-out then divides by
  // zero.
  pc::Machine m(InData());
  TestRun run;
  run.onFrameBegin = [](TestRun& r, int) { r.keyThisFrame = '-'; };
  const auto [end, handlerBack, graphicsClosed] = RunToTheEnd(m, run);
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::RuntimeError);
  EXPECT_EQ(end.error, 200);
  EXPECT_EQ(end.exitCode, 200);
  EXPECT_EQ(stepSize, 0);
  EXPECT_TRUE(handlerBack);
  EXPECT_TRUE(graphicsClosed);
}

// The text screen an error end leaves: leaving graphics sets the text mode again, and that mode
// set clears the screen, so after graphics only the error line is there; where graphics never
// started, the start-up line stays above it.
TEST(Ends, TheTextScreenOfAnErrorEndHoldsWhatCameAfterTheLastModeSet) {
  struct Case {
    const char* what;
    bool withData;
    std::vector<std::string> rows;  // the first rows of the screen, then blank ones
  };
  const Case cases[] = {
      {"a run-time stop in graphics", true, {"Runtime error 200 at 0000:0000."}},
      {"no driver: graphics never started",
       false,
       {"Palet hatasi var...", "BGI Error: Graphics not initialized (use InitGraph)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestFolder empty;
    pc::MachineConfig config = InData();
    if (!c.withData) config.currentDirectory = empty.path();
    pc::Machine m(config);
    TestRun run;
    // Many '-' drive stepSize to 0, and the bonus time-out divides by it.
    run.onFrameBegin = [](TestRun& r, int) { r.keyThisFrame = '-'; };
    const pc::ProgramEnd end = RunProgram(m, run);
    EXPECT_NE(end.exitCode, 0);
    const auto& cells = m.textScreen().cells;
    for (int row = 0; row < pc::TextScreen::kRows; ++row) {
      const auto first = cells.begin() + row * pc::TextScreen::kColumns;
      std::string line(first, first + pc::TextScreen::kColumns);
      line.erase(line.find_last_not_of(' ') + 1);
      const std::string expected = row < static_cast<int>(c.rows.size()) ? c.rows[row] : "";
      EXPECT_EQ(line, expected) << "row " << row;
    }
    EXPECT_EQ(m.textScreen().cursorRow, static_cast<int>(c.rows.size()));
    EXPECT_EQ(m.textScreen().cursorColumn, 0);
  }
}

TEST(Ends, SpeedingUpWithoutBoundOverflowsTheRealRange) {
  pc::Machine m(InData());
  TestRun run;
  run.onFrameBegin = [](TestRun& r, int) { r.keyThisFrame = '+'; };
  const pc::ProgramEnd end = RunProgram(m, run);
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::RuntimeError);
  // The walls and the floor keep the ball's position small; it is the height's formula,
  // gravity x 0.5 x flightTime^2 with a flightTime of the order of stepSize, that leaves the
  // Real range first.
  EXPECT_EQ(end.error, 205);
}

TEST(Pictures, WithoutPicturesStartUpCompletesWithSinglePixelSprites) {
  testing::TestFolder folder;
  folder.CopyFromData({"SVGA256.BGI", "SANS.CHR"});
  pc::MachineConfig config = InData();
  config.currentDirectory = folder.path();
  pc::Machine m(config);
  TestRun run;
  run.stopAfterFrame = 1;
  Window screen{};
  run.onFrameEnd = [&](TestRun&, int) {
    std::copy_n(pc::VideoWindow(), screen.size(), screen.begin());
  };
  const pc::ProgramEnd end = RunProgram(m, run);
  EXPECT_EQ(end.kind, pc::ProgramEnd::Kind::Stopped);
  EXPECT_EQ(run.frame, 1);
  for (auto* image : {playerImage.data(), lifeImage.data(), bonusImage.data(),
                      balls[1].image.data(), balls[7].image.data()}) {
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[2], 0);
  }
  // The last caption, HATA (2), in the top-left corner: its black box, 64 + 1 by 8 + 1, with
  // the text in the highest colour; the disc was drawn over it afterwards.
  int lit = 0;
  for (int y = 0; y <= 8; ++y) {
    for (int x = 16; x <= 64; ++x) {
      const std::uint8_t p = screen[y * 320 + x];
      EXPECT_TRUE(p == 0 || p == 255) << x << "," << y;
      lit += p == 255;
    }
  }
  EXPECT_GT(lit, 20);
}

}  // namespace
}  // namespace prog
