/*
 * Exercises a simulated PC through the calls a DOS-style program makes: ports, interrupts,
 * keyboard, speaker, files, console and random numbers. Tests that need machine state build a
 * TestMachine, which the free functions then act on. Input is pushed as events stamped in
 * nanoseconds, time moves on through advanceTo, Delay or a wait, and results are read back from
 * those functions, from the machine or from a HostSeam that logs its callbacks. The clock is
 * simulated, so exact times can be expected; the RealPacing tests run against the wall clock and
 * check bounds instead.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace pc {
namespace {

// A machine made current for one test.
struct TestMachine {
  explicit TestMachine(MachineConfig config = {}, HostSeam* host = nullptr)
      : machine(withQuietConsole(std::move(config)), host), scope(machine) {}
  // Takes its own copy, so a config that a test or fixture passes in keeps its setting.
  static MachineConfig withQuietConsole(MachineConfig c) {
    c.echoConsole = false;
    return c;
  }
  // Must stay declared before scope: members are built in this order and destroyed in reverse, so
  // the scope refers to a machine that exists for its whole life.
  Machine machine;
  MachineScope scope;
};

// A program's end arrives as a thrown Termination, which this turns into a value to compare. If
// the call returns normally the test is marked as failed, and the default ProgramEnd lets the
// caller's checks go on.
ProgramEnd EndOf(const std::function<void()>& program) {
  try {
    program();
  } catch (const Termination& t) {
    return t.end;
  }
  ADD_FAILURE() << "the program did not end";
  return {};
}

// ---- Retrace timing -----------------------------------------------------------------------

TEST(RetraceTiming, FrameIs449LinesOfTheDotClock) {
  // 449 lines of 800 dots are 359,200 dots; at 25.175 MHz that is about 14.268 ms, or 70.0863
  // frames a second. The tolerance of 1 ns leaves room for rounding to whole nanoseconds.
  const Nanos period = RetraceTiming::retraceStart(1) - RetraceTiming::retraceStart(0);
  EXPECT_NEAR(static_cast<double>(period), 1e9 / 70.0863, 1.0);
  // The bit is set for lines 412 and 413: two lines of 800 dots at 25.175 MHz.
  const Nanos start = RetraceTiming::retraceStart(0);
  // The search starts where the bit has just become set, so it finds the end of the same pulse,
  // about 63,555 ns later.
  const Nanos end = RetraceTiming::nextTimeBitIs(start, false);
  EXPECT_NEAR(static_cast<double>(end - start), 2 * 800 / 25.175e6 * 1e9, 1.0);
  EXPECT_NEAR(static_cast<double>(start), 412 * 800 / 25.175e6 * 1e9, 1.0);
}

TEST(RetraceTiming, BlockingWaitSeesTheBitWhenPollingWould) {
  // Poll the bit every 100 ns across three frames and compare with the computed edges.
  bool previous = RetraceTiming::inRetrace(0);
  Nanos from = 0;
  // 42.9 ms is just over three frames of 14.268 ms. The step of 100 ns is far shorter than the
  // 63.5 µs pulse, so polling cannot step over one.
  for (Nanos t = 100; t < 3 * 14'300'000; t += 100) {
    const bool bit = RetraceTiming::inRetrace(t);
    if (bit != previous) {
      // Searched from the last change seen, where the bit still had its old value. The edge must
      // then lie after the previous poll and no later than this one, and be the first nanosecond
      // with the new value.
      const Nanos edge = RetraceTiming::nextTimeBitIs(from, bit);
      EXPECT_GT(edge, t - 100) << "at " << t;
      EXPECT_LE(edge, t) << "at " << t;
      EXPECT_EQ(RetraceTiming::inRetrace(edge), bit);
      EXPECT_NE(RetraceTiming::inRetrace(edge - 1), bit);
      previous = bit;
      from = t;
    }
  }
}

TEST(RetraceTiming, WaitsReturnAtOnceWhenTheBitAlreadyReads) {
  TestMachine tm;
  WaitRetraceBit(true);
  const Nanos inside = tm.machine.now();
  EXPECT_EQ(Port(0x3DA) & 0x08, 0x08);
  // Neither this wait nor the port read before it may move the clock, since the bit is already
  // set.
  WaitRetraceBit(true);
  EXPECT_EQ(tm.machine.now(), inside);
  WaitRetraceBit(false);
  EXPECT_EQ(Port(0x3DA) & 0x08, 0);
  EXPECT_GT(tm.machine.now(), inside);
}

// Logs the machine's time at each callback. The machine pointer is dereferenced there, so it has
// to be set before the clock first reaches a retrace.
struct RetraceCounter : HostSeam {
  std::vector<std::int64_t> indices;
  std::vector<Nanos> times;
  Machine* machine = nullptr;
  void retrace(std::int64_t index, const Monitor&) override {
    indices.push_back(index);
    times.push_back(machine->now());
  }
};

TEST(RetraceTiming, EachRetraceIsAnnouncedAtItsStart) {
  RetraceCounter seam;
  TestMachine tm({}, &seam);
  // The seam has to exist before the machine that takes it, so the link back can be made only now.
  seam.machine = &tm.machine;
  // Waiting for the set bit and then the clear bit passes exactly one retrace, so five rounds give
  // the indices 0 to 4.
  for (int i = 0; i < 5; ++i) {
    WaitRetraceBit(true);
    WaitRetraceBit(false);
  }
  ASSERT_EQ(seam.indices.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(seam.indices[i], i);
    EXPECT_EQ(seam.times[i], RetraceTiming::retraceStart(i));
  }
}

// ---- Palette --------------------------------------------------------------------------------

TEST(DefaultPalette, StandardBiosColours) {
  const Palette& p = DefaultPalette();
  struct Case {
    int index;
    DacColor colour;
  };
  // The entries sit at the borders of the palette's blocks: the text colours, the grey ramp from
  // 16 to 31, the hue wheels from 32 on, with less saturated ones at 56 and darker ones at 104 and
  // 176, and black from 248.
  const Case cases[] = {
      {0, {0, 0, 0}},       {5, {42, 0, 42}},    {6, {42, 21, 0}},    {15, {63, 63, 63}},
      {16, {0, 0, 0}},      {23, {24, 24, 24}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},
      {36, {63, 0, 63}},    {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},
      {52, {0, 63, 63}},    {55, {0, 16, 63}},   {56, {31, 31, 63}},  {104, {0, 0, 28}},
      {176, {0, 0, 16}},    {247, {11, 12, 16}}, {248, {0, 0, 0}},    {255, {0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(p[c.index], c.colour) << "colour " << c.index;
  // The scale is v * 255 / 63, which takes full intensity to 255; shifting left by two bits would
  // stop at 252.
  EXPECT_EQ(DacTo8Bit(63), 255);
  EXPECT_EQ(DacTo8Bit(42), 170);
  EXPECT_EQ(DacTo8Bit(21), 85);
}

// ---- Keyboard -------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // Raw scan codes as the keyboard sends them: a release is the press code plus 0x80, so 0x0D is
  // followed by 0x8D, and 0xE0 announces a grey key.
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> characters;  // what ReadKey hands out
};

TEST(BiosKeyboard, TypedCharactersOfAUsKeyboard) {
  // Keys without a character give two bytes, 0 and then the scan code, as the left arrow's {0,
  // 0x4B} shows. In the fake shift case, 0xE0 0x2A must type nothing and leave the arrow after it
  // unchanged.
  const KeyCase cases[] = {
      {"plus from shift and =", {0x2A, 0x0D, 0x8D, 0xAA}, {'+'}},
      {"plus from right shift and =", {0x36, 0x0D, 0x8D, 0xB6}, {'+'}},
      {"keypad plus", {0x4E, 0xCE}, {'+'}},
      {"minus", {0x0C, 0x8C}, {'-'}},
      {"keypad minus", {0x4A, 0xCA}, {'-'}},
      {"equals without shift", {0x0D, 0x8D}, {'='}},
      {"grey left arrow", {0xE0, 0x4B, 0xE0, 0xCB}, {0, 0x4B}},
      {"grey right arrow with fake shift", {0xE0, 0x2A, 0xE0, 0x4D}, {0, 0x4D}},
      {"keypad left arrow", {0x4B, 0xCB}, {0, 0x4B}},
      {"letters", {0x1E, 0x9E, 0x2A, 0x1E}, {'a', 'A'}},
      {"space and enter", {0x39, 0x1C}, {' ', 13}},
      {"release types nothing", {0xB9, 0x9C}, {}},
  };
  for (const KeyCase& c : cases) {
    // A new machine for each case, because some sequences end with a key still down: the letters
    // case never releases shift.
    TestMachine tm;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      // The index serves as the time in nanoseconds, which keeps the bytes in order and well
      // before the 1000 that the clock is moved to.
      tm.machine.pushEvent({static_cast<Nanos>(i), HostEvent::Kind::ScanCode, c.bytes[i], true});
    }
    tm.machine.advanceTo(1000);
    std::vector<std::uint8_t> got;
    while (KeyPressed()) got.push_back(ReadKey());
    EXPECT_EQ(got, c.characters) << c.name;
  }
}

TEST(BiosKeyboard, BufferHoldsFifteenKeys) {
  TestMachine tm;
  for (int i = 0; i < 20; ++i) {
    tm.machine.pushEvent({i, HostEvent::Kind::ScanCode, 0x1E, true});  // 'a' repeated
  }
  tm.machine.advanceTo(100);
  int count = 0;
  while (KeyPressed()) {
    ReadKey();
    ++count;
  }
  // The BIOS buffer is a ring of 16 slots with one kept free to tell full from empty, so 5 of the
  // 20 presses are dropped.
  EXPECT_EQ(count, 15);
}

// Global because an interrupt handler is a plain function without arguments and cannot capture a
// test's locals. The contents outlive a test, hence the clear before use.
std::vector<std::uint8_t> seenBytes;
InterruptHandler chained = nullptr;
void RecordingHandler() {
  seenBytes.push_back(Port(0x60));
  CallInterrupt(chained);
}

TEST(BiosKeyboard, EventsReachTheInstalledHandlerAtTheirTime) {
  TestMachine tm;
  seenBytes.clear();
  // The old handler is fetched before the new one is installed; in the other order
  // RecordingHandler would chain to itself without end.
  chained = GetIntVec(9);
  SetIntVec(9, &RecordingHandler);
  // Pushed out of order on purpose: delivery goes by the time stamp. At 2 ms only the 1 ms event
  // is due, and Delay(10) then runs past the one at 5 ms.
  tm.machine.pushEvent({5'000'000, HostEvent::Kind::ScanCode, 0x39, true});
  tm.machine.pushEvent({1'000'000, HostEvent::Kind::ScanCode, 0x01, true});
  tm.machine.advanceTo(2'000'000);
  EXPECT_EQ(seenBytes, std::vector<std::uint8_t>{0x01});
  Delay(10);
  EXPECT_EQ(seenBytes, (std::vector<std::uint8_t>{0x01, 0x39}));
  // The chained BIOS handler stored both characters.
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), ' ');
}

TEST(BiosKeyboard, WaitForAKeyNoSourceCanSupplyGoesOnAtOnce) {
  TestMachine tm;
  const Nanos before = tm.machine.now();
  // With no event queued and no live input this wait could never be satisfied, so it returns
  // without moving the clock. Once a key is queued, the next wait jumps straight to its time.
  WaitKeyWaiting();
  EXPECT_EQ(tm.machine.now(), before);
  tm.machine.pushEvent({3'000'000'000, HostEvent::Kind::ScanCode, 0x1C, true});
  WaitKeyWaiting();
  EXPECT_EQ(tm.machine.now(), 3'000'000'000);
  EXPECT_TRUE(KeyPressed());
}

// A host that drives the machine retrace by retrace and types Enter at one of them.
class KeyAtRetrace final : public HostSeam {
 public:
  explicit KeyAtRetrace(std::int64_t at) : at_(at) {}
  void retrace(std::int64_t index, const Monitor&) override {
    seen = index;
    // Called from inside the wait, so the key is queued while the clock stands at this retrace.
    // The time -1 already lies in the past, and the wait ends here instead of at a later retrace.
    if (index == at_) CurrentMachine().pushEvent({-1, HostEvent::Kind::ScanCode, 0x1C, true});
  }
  std::int64_t seen = -1;

 private:
  std::int64_t at_;
};

TEST(BiosKeyboard, LiveInputInSimulatedTimeWaitsRetraceByRetrace) {
  MachineConfig config;
  config.liveInput = true;
  KeyAtRetrace host(40);
  TestMachine tm(config, &host);
  WaitKeyWaiting();
  EXPECT_EQ(host.seen, 40);
  EXPECT_EQ(tm.machine.now(), RetraceTiming::retraceStart(40));
  EXPECT_TRUE(KeyPressed());
}

// ---- Mouse ----------------------------------------------------------------------------------

TEST(MouseDriver, LeftButtonInBxBitZero) {
  TestMachine tm;
  Registers r;
  r.ax = 3;
  // Starts with bits set other than the left button's, so that reading 0 proves the call writes
  // the whole register.
  r.bx = 0xFFFE;
  Intr(0x33, r);
  EXPECT_EQ(r.bx, 0);
  tm.machine.pushEvent({0, HostEvent::Kind::MouseLeft, 0, true});
  Intr(0x33, r);
  EXPECT_EQ(r.bx & 1, 1);
  // A function number that the test expects to be ignored: BX must come back as it went in.
  Registers other;
  other.ax = 7;
  other.bx = 42;
  Intr(0x33, other);
  EXPECT_EQ(other.bx, 42);
}

// ---- Speaker, delay, time of day ----------------------------------------------------------

struct SpeakerLog : HostSeam {
  std::vector<std::pair<Nanos, std::uint16_t>> events;
  void speaker(Nanos t, std::uint16_t hz) override { events.emplace_back(t, hz); }
};

TEST(Speaker, TonesAreStampedAndCostTime) {
  SpeakerLog log;
  TestMachine tm({}, &log);
  // Each of the four calls costs kToneCost, and an event carries the time before its own cost: 440
  // at 0, 19 at two costs, silence at three.
  Sound(440);
  // The PC's timer divides about 1.193 MHz by a 16-bit count. 18 Hz would need about 66,288, which
  // does not fit, while 19 Hz needs about 62,799. The call still takes its time but logs nothing.
  Sound(18);  // unchanged
  Sound(19);
  NoSound();
  ASSERT_EQ(log.events.size(), 3u);
  EXPECT_EQ(log.events[0], (std::pair<Nanos, std::uint16_t>{0, 440}));
  EXPECT_EQ(log.events[1], (std::pair<Nanos, std::uint16_t>{2 * kToneCost, 19}));
  EXPECT_EQ(log.events[2], (std::pair<Nanos, std::uint16_t>{3 * kToneCost, 0}));
  EXPECT_EQ(tm.machine.now(), 4 * kToneCost);
  Delay(3);
  EXPECT_EQ(tm.machine.now(), 4 * kToneCost + 3'000'000);
}

TEST(TimeOfDay, CountsFromTheStartTimeAndWrapsAtMidnight) {
  MachineConfig config;
  config.startTimeOfDay = ((23 * 60 + 59) * 60 + 59) * 100 + 98;  // 23:59:59.98
  TestMachine tm(config);
  std::uint16_t h, m, s, hs;
  GetTime(h, m, s, hs);
  EXPECT_EQ((std::vector<int>{h, m, s, hs}), (std::vector<int>{23, 59, 59, 98}));
  EXPECT_EQ(tm.machine.now(), kTimeReadCost);
  // The start is 8,639,998 hundredths into a day of 8,640,000. Another 30 ms adds 3, giving
  // 8,640,001, which wraps to 1: 00:00:00.01.
  Delay(30);
  GetTime(h, m, s, hs);
  EXPECT_EQ((std::vector<int>{h, m, s, hs}), (std::vector<int>{0, 0, 0, 1}));
}

// ---- Console ----------------------------------------------------------------------------------

TEST(Console, LinesGoToTheTextScreen) {
  TestMachine tm;
  WriteLn("Palet hatasi var...");
  const auto& cells = tm.machine.textScreen().cells;
  EXPECT_EQ(std::string(cells.begin(), cells.begin() + 19), "Palet hatasi var...");
  EXPECT_EQ(tm.machine.textScreen().cursorRow, 1);
  // With the line above, 31 lines are written to 25 rows. The cursor's row stays empty, so rows 0
  // to 23 end up holding "6" to "29".
  for (int i = 0; i < 30; ++i) WriteLn(std::to_string(i));
  EXPECT_EQ(cells[24 * 80 - 80], '2');  // "29" on the last written row after scrolling
  EXPECT_EQ(tm.machine.textScreen().cursorRow, 24);
}

TEST(Console, ReadLnAsksTheHostForALineOnlyWhenItRuns) {
  int linesRead = 0;
  MachineConfig config;
  config.readLine = [&] { ++linesRead; };
  TestMachine tm(config);
  // Time passing must not ask for a line by itself.
  Delay(10);
  EXPECT_EQ(linesRead, 0);
  ReadLn();
  ReadLn();
  EXPECT_EQ(linesRead, 2);
  EXPECT_EQ(tm.machine.now(), 10'000'000) << "the host's line takes no machine time";
}

TEST(Console, ReadLnFromTheKeyboardWaitsForEnter) {
  MachineConfig config;
  config.lineInput = MachineConfig::LineInput::Keyboard;
  TestMachine tm(config);
  tm.machine.pushEvent({1'000'000, HostEvent::Kind::ScanCode, 0x1E, true});
  tm.machine.pushEvent({2'000'000, HostEvent::Kind::ScanCode, 0x1C, true});
  // This key comes after Enter and must stay pending: the wait has to stop at 2 ms.
  tm.machine.pushEvent({3'000'000, HostEvent::Kind::ScanCode, 0x1F, true});
  ReadLn();
  EXPECT_EQ(tm.machine.now(), 2'000'000);
}

// ---- Files ----------------------------------------------------------------------------------

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and test name keep tests that run at the same time out of each other's
    // directories.
    dir = std::filesystem::temp_directory_path() /
          ("splitshot-files-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "data") << "0123456789";
    std::ofstream(dir / "MixedCase") << "x";
    std::ofstream(dir / "locked") << "y";
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    config.currentDirectory = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  MachineConfig config;
};

// While it lives, the process can open no more files: its limit is the lowest free handle.
class NoHandleLeft {
 public:
  NoHandleLeft() {
    const int lowestFree = ::dup(0);
    rlimit lowered{};
    if (lowestFree < 0 || ::close(lowestFree) != 0 || ::getrlimit(RLIMIT_NOFILE, &saved_) != 0) {
      ADD_FAILURE() << "cannot find the lowest free handle";
      return;
    }
    lowered = saved_;
    // The limit is one more than the highest handle allowed. If 5 is the lowest free handle, a
    // limit of 5 permits 0 to 4, which are all taken. The hard limit stays as it was, so the soft
    // one can be raised again.
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) ADD_FAILURE() << "cannot lower the limit";
  }
  ~NoHandleLeft() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  NoHandleLeft(const NoHandleLeft&) = delete;
  NoHandleLeft& operator=(const NoHandleLeft&) = delete;

 private:
  rlimit saved_{};
};

TEST_F(Files, OpenResults) {
  TestMachine tm(config);
  struct Case {
    const char* name;
    int result;
    bool noHandleLeft = false;
  };
  // Names match whatever their case, so "DATA" opens data. A missing file in an existing directory
  // gives 2, a missing directory 3; paths with "..", a drive or a leading backslash also give 3.
  const Case cases[] = {{"data", 0},      {"DATA", 0},         {"mixedcase", 0}, {"missing", 2},
                        {"nodir\\x", 3},  {"sub", 5},          {"locked", 5},    {"..\\data", 3},
                        {"C:data", 3},    {"sub\\missing", 2}, {"", 2},          {"\\data", 3},
                        {"data", 4, true}};  // too many open files
  for (const Case& c : cases) {
    File f;
    Assign(f, c.name);
    {
      // Lives just for the Reset, so the checks that follow run with the normal limit back in
      // place.
      std::optional<NoHandleLeft> limit;
      if (c.noHandleLeft) limit.emplace();
      Reset(f, 1);
    }
    EXPECT_EQ(IOResult(), c.result) << c.name << (c.noHandleLeft ? " with no handle left" : "");
    EXPECT_EQ(IOResult(), 0) << "reading the result clears it";
  }
}

TEST_F(Files, SizeReadAndClose) {
  TestMachine tm(config);
  File f;
  Assign(f, "data");
  Reset(f, 1);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(FileSize(f), 10);
  char buffer[10] = {};
  // A read of zero records must leave both the buffer and the file position alone; the next read
  // still starts at "0".
  BlockRead(f, buffer, 0);
  EXPECT_EQ(buffer[0], 0);
  BlockRead(f, buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  Close(f);
}

TEST_F(Files, FailuresStopTheProgram) {
  TestMachine tm(config);
  struct Case {
    const char* what;
    std::function<void(File&)> act;
    int error;
  };
  char buffer[32];
  // Unlike a failed Reset, which leaves a code for IOResult, these end the program at once. The
  // file has 10 bytes, so asking for 11 is a short read, and the buffer of 32 has room for it.
  const Case cases[] = {
      {"short read", [&](File& f) { BlockRead(f, buffer, 11); }, 100},
      {"size of a closed file", [&](File& f) { Close(f); FileSize(f); }, 103},
      {"close twice", [&](File& f) { Close(f); Close(f); }, 103},
  };
  for (const Case& c : cases) {
    File f;
    Assign(f, "data");
    Reset(f, 1);
    ASSERT_EQ(IOResult(), 0);
    const ProgramEnd end = EndOf([&] { c.act(f); });
    EXPECT_EQ(end.kind, ProgramEnd::Kind::RuntimeError) << c.what;
    EXPECT_EQ(end.exitCode, c.error) << c.what;
  }
}

// ---- Run-time ---------------------------------------------------------------------------------

std::vector<int> exitOrder;
void FirstExitProc() { exitOrder.push_back(1); }
void SecondExitProc() { exitOrder.push_back(2); }

TEST(Runtime, RunErrorRunsExitProcsThenWritesItsLine) {
  TestMachine tm;
  exitOrder.clear();
  AddExitProc(&FirstExitProc);
  AddExitProc(&SecondExitProc);
  const ProgramEnd end = EndOf([] { RunError(205); });
  EXPECT_EQ(end.kind, ProgramEnd::Kind::RuntimeError);
  EXPECT_EQ(end.exitCode, 205);
  EXPECT_EQ(end.error, 205);
  // Exit procedures run in reverse order of being added.
  EXPECT_EQ(exitOrder, (std::vector<int>{2, 1}));
  const auto& cells = tm.machine.textScreen().cells;
  EXPECT_EQ(std::string(cells.begin(), cells.begin() + 29), "Runtime error 205 at 0000:000");
}

TEST(Runtime, HaltAndStopEndWithTheirCodes) {
  TestMachine tm;
  EXPECT_EQ(EndOf([] { Halt(1); }).exitCode, 1);
  EXPECT_EQ(EndOf([] { Halt(1); }).kind, ProgramEnd::Kind::Exit);
  // The request itself returns; the program ends at its next call into the machine, here
  // KeyPressed.
  tm.machine.requestStop(0);
  const ProgramEnd stopped = EndOf([] { KeyPressed(); });
  EXPECT_EQ(stopped.kind, ProgramEnd::Kind::Stopped);
}

// ---- Random ---------------------------------------------------------------------------------

TEST(Random, FixedGeneratorFromAKnownSeed) {
  MachineConfig config;
  config.seed = 305419896;  // 12345678h
  TestMachine tm(config);
  Randomize();
  EXPECT_EQ(tm.machine.randomState(), 305419896u);
  // s := s * 134775813 + 1 mod 2^32, result s / 2^32.
  const std::uint32_t expected[] = {305419896u * 134775813u + 1u,
                                    (305419896u * 134775813u + 1u) * 134775813u + 1u};
  EXPECT_EQ(Random(), expected[0] / 4294967296.0L);
  EXPECT_EQ(Random(), expected[1] / 4294967296.0L);
  // Pins the multiplier and increment to a number, since the values above come from the same
  // formula. Unsigned 32-bit arithmetic supplies the modulo 2^32 by wrapping.
  EXPECT_EQ(expected[0], 0xCB5B9059u);
}

TEST(Random, SeedFromTheTimeOfDay) {
  MachineConfig config;
  config.startTimeOfDay = ((13 * 60 + 14) * 60 + 15) * 100 + 16;
  TestMachine tm(config);
  Randomize();
  // One byte for each part of the time, hour highest: 13, 14, 15, 16 are 0D, 0E, 0F, 10.
  EXPECT_EQ(tm.machine.randomState(), 0x0D0E0F10u);
}

// ---- Real pacing ------------------------------------------------------------------------------

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

TEST(RealPacing, WaitsFollowTheWallClockBySleeping) {
  MachineConfig config;
  config.pacing = Pacing::Real;
  TestMachine tm(config);
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  for (int i = 0; i < 14; ++i) {  // 14 retraces: about 200 ms
    WaitRetraceBit(true);
    WaitRetraceBit(false);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  // The fourteenth retrace starts at 13.09 + 13 * 14.27, about 198.6 ms, so 0.18 leaves some
  // slack. There is no upper bound, as a busy computer may stretch the waits.
  EXPECT_GE(wall, 0.18);
  EXPECT_LT(cpu, wall * 0.25) << "the waits must sleep, not spin";
}

TEST(RealPacing, AnEventWakesASleepingWait) {
  MachineConfig config;
  config.pacing = Pacing::Real;
  // Keeps the wait open although nothing is queued yet; the key comes from another thread.
  config.liveInput = true;
  TestMachine tm(config);
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tm.machine.pushEvent({-1, HostEvent::Kind::ScanCode, 0x39, true});
  });
  WaitKeyWaiting();
  // Joined before the checks, since destroying a thread that is still joinable ends the process.
  host.join();
  EXPECT_TRUE(KeyPressed());
  EXPECT_GE(tm.machine.now(), 45'000'000);
}

}  // namespace
}  // namespace pc
