// States of whole runs on the headless machine: a state taken at a retrace and restored, in the
// same run or in a new machine, goes on exactly as the run that was never interrupted.
#include "game/states.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/program.h"
#include "game/test_run.h"
#include "platform/machine.h"

namespace prog {
namespace {

using testing::InData;

// What a run showed and sounded, retrace by retrace, and what its observer heard.
struct Seen : pc::HostSeam {
  // Two are equal only if index, machine time and picture all agree, which lets whole runs be
  // compared with ==.
  struct Retrace {
    std::int64_t index;
    pc::Nanos time;
    std::uint32_t picture;  // a hash of the picture's pixels and palette
    bool operator==(const Retrace&) const = default;
  };
  std::vector<Retrace> retraces;
  std::vector<std::pair<pc::Nanos, std::uint16_t>> tones;
  std::vector<std::string> console;
  int restores = 0;
  // Must be set before the program runs: retrace() reads the machine's clock through it.
  pc::Machine* machine = nullptr;
  std::function<void(std::int64_t)> atRetrace;

  void retrace(std::int64_t index, const pc::Monitor& monitor) override {
    const pc::MonitorPicture& p = monitor.picture();
    // An FNV-1a style hash, wrapping at 32 bits, first over each pixel byte, then over each
    // palette colour packed into one number: {1, 2, 3} goes in as 0x030201.
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : p.pixels) h = (h ^ b) * 16777619u;
    for (const pc::Rgb& c : p.palette) h = (h ^ (c[0] | c[1] << 8 | c[2] << 16)) * 16777619u;
    retraces.push_back({index, machine->now(), h});
    // Called after the retrace is stored, so a callback finds the current one in retraces.back().
    if (atRetrace) atRetrace(index);
  }
  void speaker(pc::Nanos time, std::uint16_t hz) override { tones.emplace_back(time, hz); }
  void consoleLine(std::string_view text) override { console.emplace_back(text); }
  void restored(pc::Nanos, const pc::SpeakerTimer&) override { ++restores; }
};

// A player that presses by frame number: it knows the frame after a restore too.
struct ScriptedPlayer : RunObserver {
  std::int64_t frame = 0;
  std::vector<std::string> log;  // what it heard, frame by frame
  void frameBegin() override {
    ++frame;
    log.push_back("frame " + std::to_string(frame));
  }
  void input(Input which, bool& value) override {
    // The keys depend on the frame number alone: Space on multiples of 9, Left for remainders 0 to
    // 11 of 40, Right for 25 to 39. A resumed run with the right frame therefore presses the same.
    if (which == Input::Space) value = frame % 9 == 0;
    if (which == Input::Left) value = frame % 40 < 12;
    if (which == Input::Right) value = frame % 40 >= 25;
  }
  void sound(const char* name) override { log.emplace_back(name); }
  void ending(Ending how) override {
    log.push_back("end " + std::to_string(static_cast<int>(how)));
  }
  void restored(std::int64_t framesBegun, std::span<const Observation> since) override {
    // The checkpoint's count plus the frames begun since, where one note may stand for several: 80
    // and a FrameBegin note with repeat 2 give 82. The log is left as it was.
    frame = framesBegun;
    for (const Observation& o : since) {
      if (o.kind == Observation::Kind::FrameBegin) frame += o.repeat;
    }
  }
};

struct Outcome {
  Seen seen;
  ScriptedPlayer player;
  pc::ProgramEnd end;
  std::map<std::int64_t, StateBytes> states;
};

// Runs a whole seeded game, taking a state at each retrace of `takeAt`.
void RunGame(Outcome& out, const std::vector<std::int64_t>& takeAt,
             std::shared_ptr<const State> start = nullptr) {
  pc::MachineConfig config = InData();
  // A fixed seed and start time make separate runs comparable retrace by retrace.
  config.seed = 12345;
  config.startTimeOfDay = 10 * 360000;
  pc::Machine machine(config, &out.seen);
  out.seen.machine = &machine;
  pc::MachineScope scope(machine);
  RunStates states;
  // With nothing to take, a callback the caller set stays in place; the last test relies on that.
  // This one refers to locals, so it may run only during this call.
  if (!takeAt.empty())
    out.seen.atRetrace = [&](std::int64_t index) {
      for (std::int64_t at : takeAt) {
        if (at != index) continue;
        std::string error;
        auto bytes = states.take(error);
        // A failed ASSERT leaves only this callback and the game goes on; the caller notices by
        // the number of states.
        ASSERT_TRUE(bytes) << error;
        out.states[index] = std::move(*bytes);
      }
    };
  out.end = RunProgram(&out.player, &states, std::move(start));
}

// Keeps the order. Callers name T, since it cannot be deduced from a lambda passed as
// std::function.
template <typename T>
std::vector<T> From(const std::vector<T>& all, std::function<bool(const T&)> keep) {
  std::vector<T> kept;
  for (const T& t : all) {
    if (keep(t)) kept.push_back(t);
  }
  return kept;
}

TEST(States, RestoredInANewMachineTheRunGoesOnAsItWent) {
  Outcome whole;
  // The 2 s wait, the calibration, play.
  const std::vector<std::int64_t> at = {0, 5, 150, 200, 230, 260, 400, 1000};
  RunGame(whole, at);
  ASSERT_EQ(whole.states.size(), at.size());
  for (std::int64_t index : at) {
    SCOPED_TRACE("the state of retrace " + std::to_string(index));
    const StateBytes& bytes = whole.states[index];
    EXPECT_LE(bytes.size(), kMaxStateSize);
    std::string error;
    auto state = ReadState(bytes, SPLITSHOT_DATA_DIR, error);
    ASSERT_TRUE(state) << error;
    Outcome resumed;
    RunGame(resumed, {}, state);
    EXPECT_EQ(resumed.end.kind, whole.end.kind);
    EXPECT_EQ(resumed.end.exitCode, whole.end.exitCode);
    // Includes the state's own retrace, which the resumed run shows again.
    const auto after = [&](const Seen::Retrace& r) { return r.index >= index; };
    const auto wholeAfter = From<Seen::Retrace>(whole.seen.retraces, after);
    const auto resumedAfter = From<Seen::Retrace>(resumed.seen.retraces, after);
    ASSERT_FALSE(resumedAfter.empty());
    EXPECT_EQ(resumedAfter.front().index, index) << "it begins at its own retrace";
    EXPECT_TRUE(resumedAfter == wholeAfter) << "the same pictures at the same times";
    const pc::Nanos from = resumedAfter.front().time;
    using Tone = std::pair<pc::Nanos, std::uint16_t>;
    // Tones carry no retrace index, so they are cut by the machine time of the first resumed
    // retrace.
    const auto later = [&](const Tone& t) { return t.first >= from; };
    EXPECT_TRUE(From<Tone>(resumed.seen.tones, later) == From<Tone>(whole.seen.tones, later));
    // The player heard the same frames and sounds from the state's frame on.
    const std::vector<std::string>& all = whole.player.log;
    const std::vector<std::string>& tail = resumed.player.log;
    // Keeps the comparison's start inside the whole log. The resumed log has to match its end:
    // with 500 entries against 120, the comparison starts at entry 380, counting from 0.
    ASSERT_LE(tail.size(), all.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.end() - static_cast<long>(tail.size())));
    EXPECT_EQ(resumed.seen.restores, 1);
  }
}

TEST(States, RestoredInTheSameRunTheRunGoesBackAndOnAsItWent) {
  Outcome whole;
  RunGame(whole, {});
  // Each pair: the state's retrace, the retrace at which the run goes back to it.
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {3, 100}, {160, 180}, {240, 241}, {300, 420}};
  for (const auto& c : cases) {
    const std::int64_t at = c.first, back = c.second;
    SCOPED_TRACE("back from " + std::to_string(back) + " to " + std::to_string(at));
    Outcome twice;
    pc::MachineConfig config = InData();
    config.seed = 12345;
    config.startTimeOfDay = 10 * 360000;
    pc::Machine machine(config, &twice.seen);
    twice.seen.machine = &machine;
    pc::MachineScope scope(machine);
    RunStates states;
    std::shared_ptr<const State> kept;
    // Doubles as the flag that the run has gone back: once set it is at least 1, as the current
    // retrace is already stored. The run reaches the same retrace a second time, and without the
    // flag it would go back again and again.
    std::size_t restoredFrom = 0;
    twice.seen.atRetrace = [&](std::int64_t index) {
      std::string error;
      if (index == at && !kept) {
        auto bytes = states.take(error);
        ASSERT_TRUE(bytes) << error;
        kept = ReadState(*bytes, SPLITSHOT_DATA_DIR, error);
        ASSERT_TRUE(kept) << error;
      } else if (index == back && restoredFrom == 0) {
        restoredFrom = twice.seen.retraces.size();
        EXPECT_TRUE(states.restore(kept));
      }
    };
    twice.end = RunProgram(&twice.player, &states);
    ASSERT_GT(restoredFrom, 0u);
    // What was stored from the restore on. restore() only files a request, so the next retrace
    // heard is expected to be the state's own.
    const std::vector<Seen::Retrace> again(
        twice.seen.retraces.begin() + static_cast<long>(restoredFrom), twice.seen.retraces.end());
    const auto fromAt = From<Seen::Retrace>(whole.seen.retraces,
                                            [&](const Seen::Retrace& r) { return r.index >= at; });
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front().index, at);
    EXPECT_TRUE(again == fromAt);
    EXPECT_EQ(twice.end.exitCode, whole.end.exitCode);
    EXPECT_EQ(twice.seen.restores, 1);
  }
}

TEST(States, TakenInRealPacingFromAnotherThreadTheyRestoreInSimulatedTime) {
  pc::MachineConfig config = InData();
  config.seed = 7;
  config.pacing = pc::Pacing::Real;
  config.liveInput = true;
  Seen seen;
  pc::Machine machine(config, &seen);
  seen.machine = &machine;
  RunStates states;
  // Guards the map of states, which the machine's thread fills; after the join it is read without
  // the lock.
  std::mutex mutex;
  std::map<std::int64_t, StateBytes> taken;
  std::map<std::int64_t, Seen::Retrace> shown;
  // The host's thread asks for states and presses keys while the program runs on its own.
  std::thread program([&] {
    pc::MachineScope scope(machine);
    ScriptedPlayer player;
    RunProgram(&player, &states);
  });
  // Taking has to happen on the machine's thread at a retrace, so the host's thread only hands
  // over a function. A refusal, such as before the program has started, is passed over, and a
  // second state of one retrace replaces the first.
  auto takeNext = [&] {
    machine.atNextRetrace([&] {
      std::string error;
      auto bytes = states.take(error);
      std::lock_guard lock(mutex);
      if (bytes) taken[machine.lastRetrace()] = std::move(*bytes);
    });
  };
  for (int step = 0; step < 40; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    // Scan code 0x39 is Space pressed; 0xB9, the same with bit 7 set, is its release.
    machine.pushEvent({-1, pc::HostEvent::Kind::ScanCode, 0x39, true});  // Space
    machine.pushEvent({-1, pc::HostEvent::Kind::ScanCode, 0xB9, false});
    takeNext();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  machine.requestStop(0);
  program.join();
  // Done only after the join, since the program's thread adds to the retraces until then.
  for (const Seen::Retrace& r : seen.retraces) shown[r.index] = r;
  // However busy the machine, the requests came at retraces of the 2 s wait and on.
  ASSERT_FALSE(taken.empty());
  for (const auto& entry : taken) {
    const std::int64_t index = entry.first;
    const StateBytes& bytes = entry.second;
    SCOPED_TRACE("the state of retrace " + std::to_string(index));
    std::string error;
    auto state = ReadState(bytes, SPLITSHOT_DATA_DIR, error);
    ASSERT_TRUE(state) << error;
    Outcome resumed;
    bool first = true;
    resumed.seen.atRetrace = [&](std::int64_t at) {
      if (!first) return;
      // Only the first retrace is compared: keys pressed after the state was taken are not in it,
      // so the runs may part from there.
      first = false;
      ASSERT_EQ(at, index);
      const Seen::Retrace& now = resumed.seen.retraces.back();
      const Seen::Retrace& then = shown.at(index);
      EXPECT_TRUE(now == then) << "the same picture at the same machine time: then " << then.time
                               << " ns, picture " << then.picture << "; now " << now.time
                               << " ns, picture " << now.picture;
      pc::StopProgram(0);
    };
    // RunGame configures seed 12345, not this run's 7, so the state itself has to carry the run.
    RunGame(resumed, {}, state);
    // Without this, a run that showed no retrace would pass unchecked.
    EXPECT_FALSE(first);
  }
}

}  // namespace
}  // namespace prog
