// The wait for Enter after the last life, with a person's keyboard: a tap shorter than the
// machine takes to look must still end the program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "game/game_main.h"
#include "modules/keyboard.h"
#include "modules/test_machine.h"

namespace prog {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint8_t kEnterMake = 0x1C;
constexpr std::uint8_t kEnterBreak = 0x9C;

// Where the tap falls: while the program is still busy drawing its last frame (both halves are
// due when the wait first looks), or while the wait sleeps.
enum class TapWhile { Busy, Waiting };

// Runs the game-over exit in real pacing with the game's keyboard handler installed and taps
// Enter for under a millisecond from another thread; true when the program ended by itself.
bool TapEndsTheWait(TapWhile when) {
  pc::MachineConfig config;
  config.pacing = pc::Pacing::Real;
  config.liveInput = true;
  config.lineInput = pc::MachineConfig::LineInput::Keyboard;
  testing::TestMachine tm(config);
  ResetKeyboardModule();
  InstallKeyboard();
  std::atomic<bool> ended{false};
  std::atomic<bool> busy{true};
  std::thread person([&] {
    if (when == TapWhile::Busy) {
      std::this_thread::sleep_for(milliseconds(1));
    } else {
      while (busy) std::this_thread::yield();
      std::this_thread::sleep_for(milliseconds(5));
    }
    tm.machine.pushEvent({-1, pc::HostEvent::Kind::ScanCode, kEnterMake, true});
    const auto held = Clock::now();
    while (Clock::now() - held < std::chrono::microseconds(300)) {
    }
    tm.machine.pushEvent({-1, pc::HostEvent::Kind::ScanCode, kEnterBreak, false});
    // A lost key would leave the wait waiting: stop it after a generous while.
    const auto tapped = Clock::now();
    while (!ended && Clock::now() - tapped < milliseconds(2'000)) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    if (!ended) tm.machine.requestStop(99);
  });
  // The last frame's drawing: game code, which reaches no interrupt point.
  const auto start = Clock::now();
  while (Clock::now() - start < milliseconds(3)) {
  }
  busy = false;
  const pc::ProgramEnd end = testing::EndOf([] { GameOverExit(); });
  ended = true;
  person.join();
  return end.kind == pc::ProgramEnd::Kind::Exit && end.exitCode == 0;
}

TEST(GameOverWait, AnEnterTappedForUnderAMillisecondEndsTheProgramEveryTime) {
  for (int i = 0; i < 20; ++i) {
    const TapWhile when = i % 2 == 0 ? TapWhile::Busy : TapWhile::Waiting;
    if (!TapEndsTheWait(when)) {
      ADD_FAILURE() << "tap " << i + 1
                    << (when == TapWhile::Busy ? ", while busy" : ", while waiting")
                    << ": the wait did not end";
      break;  // each further tap would cost the watchdog's time too
    }
  }
}

}  // namespace
}  // namespace prog
