// The checkpoint of a run and what came since: the program's and the machine's state at the top
// of the latest frame-loop iteration (or at the program's start), where nothing is live on the
// program's stack, and every call the program made to its observer since. It stands between the
// program and the host's observer: it passes each call on and notes it, and while a state's log
// runs again (Machine::rerunning) it answers from its notes instead and passes nothing on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/program_state.h"
#include "modules/run_observer.h"
#include "platform/machine.h"

namespace prog {

struct Checkpoint {
  // At the program's start, at a frame-loop top, or after the program's end (how it ended in
  // `end`: nothing runs again from there).
  enum class At : std::uint8_t { Start, FrameTop, End };
  At at = At::Start;
  std::int64_t framesBegun = 0;  // frames begun before it
  ProgramState program;
  pc::MachineState machine;
  pc::ProgramEnd end;
};

// At most this many notes (runs of equal calls) since a checkpoint.
inline constexpr std::size_t kMaxObservations = 8192;

class RunJournal final : public RunObserver {
 public:
  RunJournal(pc::Machine& machine, RunObserver* host) : machine_(machine), host_(host) {}

  // Takes a checkpoint here; the notes and the machine's log start again.
  void checkpoint(Checkpoint::At at);
  // The checkpoint of the program's end, and what an observer hears of a run restored to it:
  // how the program said it ends, if it did.
  Checkpoint endCheckpoint(const pc::ProgramEnd& end) const;
  std::vector<Observation> endObservations() const;
  const Checkpoint& lastCheckpoint() const { return checkpoint_; }
  const std::vector<Observation>& observed() const { return observed_; }
  // More calls came since the checkpoint than a state can hold.
  bool overflowed() const { return overflowed_; }

  // Puts `checkpoint` back into the program and the machine; until the machine's rerun ends the
  // calls are answered from `observed`. Then the host's observer hears restored().
  void beginRestore(const Checkpoint& checkpoint, std::vector<Observation> observed);
  void rerunDone();

  void calibrated(std::int32_t& count) override;
  void frameBegin() override;
  void key(std::uint8_t& character) override;
  void input(Input which, bool& value) override;
  void clock(float& reading) override;
  void sound(const char* name) override;
  void frameEnd() override;
  void ending(Ending how) override;

 private:
  bool replaying() const { return machine_.rerunning(); }
  void note(Observation::Kind kind, std::uint8_t which, std::uint32_t value);
  // The next note's value when it is of this kind, taken from the notes being answered from.
  std::optional<std::uint32_t> replayed(Observation::Kind kind, std::uint8_t which);

  pc::Machine& machine_;
  RunObserver* host_;
  Checkpoint checkpoint_;
  std::int64_t framesBegun_ = 0;
  std::vector<Observation> observed_;
  bool overflowed_ = false;
  std::optional<Ending> ending_;
  std::vector<Observation> replay_;
  std::size_t replayAt_ = 0;
  std::uint32_t replayUsed_ = 0;  // of replay_[replayAt_]'s repeats
  int rerunTops_ = 0;             // frame-loop tops the rerun has passed
  int allowedTops_ = 0;
};

// The journal of the run on this thread's machine, while RunProgram keeps one.
inline RunJournal* runJournal = nullptr;

// The top of a frame-loop iteration: a checkpoint, if a journal is kept.
inline void AtFrameLoopTop() {
  if (runJournal) runJournal->checkpoint(Checkpoint::At::FrameTop);
}

}  // namespace prog
