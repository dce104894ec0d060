// The program on a thread of its own, in step with the frontend. The program is native code that
// blocks inside its waits, so it keeps its own stack on its own thread; the frontend lets it run
// in simulated time to the start of the next retrace and waits there for it, and the program
// waits in turn until it is let go again. Exactly one of the two threads runs at a time (but
// at the start, before the first hand-over, and while a stopped program unwinds), so what the
// seam collects needs no lock of its own: the hand-over orders it.
//
// A state (game/states.h) is taken and restored while the program waits at a retrace: restoring
// lets it go, it unwinds and runs its state's log unheard, and it waits again at the state's own
// retrace, earlier or later than the one it left.
//
// The hand-over is two atomic counters, each written by one thread: how far the program may run
// and how far it has run, each with a 32-bit change count beside it that the other thread waits
// on (the library spins briefly, then sleeps on a futex: a 32-bit atomic is a futex word itself,
// where a 64-bit one waits through a shared table); no mutex is taken on the way. A longer spin of
// our own was measured to cost more processor time than it saved on a loaded machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "game/states.h"
#include "host/options.h"
#include "platform/machine.h"

namespace host {

class ProgramThread final : private pc::HostSeam {
 public:
  // Starts the program with `options` (its folder in options.dir); `seam` sees what the machine
  // does, `atEnd` is called on the program's thread when the program has ended, while its
  // machine still exists. The program runs until retrace 0 starts and waits there.
  // `folder`, where given, is the program's current directory instead of options.dir. With a
  // `start` state the program starts from it and waits at the state's retrace instead.
  ProgramThread(Options options, pc::HostSeam& seam, std::function<void(pc::Machine&)> atEnd,
                std::optional<pc::DosFolder> folder = std::nullopt,
                std::shared_ptr<const prog::State> start = nullptr);
  // Stops the program if it still runs and waits for its thread.
  ~ProgramThread() override;
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  // Lets the program run until retrace `index` has started, or until it ends; returns when it
  // waits there. Indexes come in rising order.
  void runTo(std::int64_t index);
  // After runTo: whether the program has ended, and with what exit code.
  bool ended() const;
  int exitCode() const;
  // After runTo: whether the game is over and the program waits for Enter to leave.
  bool gameOver() const { return gameOver_; }
  // From any thread: an input event for the machine, if it still runs.
  void push(const pc::HostEvent& event);

  // After runTo: the state of this retrace, or of the program's end; nullopt with `error`.
  std::optional<prog::StateBytes> take(std::string& error) const;
  // After runTo: the program goes back to `state` and waits at its retrace. False when it cannot
  // (it had ended, or it ended instead): a new ProgramThread starts from the state then.
  bool restore(std::shared_ptr<const prog::State> state);
  // After runTo: the keys the machine holds that `host` does not are let go.
  void releaseKeysNotHeld(const pc::HeldKeys& host);
  // After restore: whether the game was over at the state.
  void setGameOver(bool over) { gameOver_ = over; }

 private:
  void run(const Options& options, std::optional<pc::DosFolder> folder);
  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void speaker(pc::Nanos time, std::uint16_t hz) override { seam_.speaker(time, hz); }
  void consoleLine(std::string_view text) override { seam_.consoleLine(text); }
  void graphicsMode(bool on) override { seam_.graphicsMode(on); }
  void restored(pc::Nanos now, const pc::SpeakerTimer& speaker) override;

  pc::HostSeam& seam_;
  std::function<void(pc::Machine&)> atEnd_;
  mutable std::mutex machineMutex_;  // for machine_ and the stop, which other threads reach
  pc::Machine* machine_ = nullptr;
  bool stopping_ = false;
  // The program waits at the start of any retrace from here on; kEverything: run to the end.
  std::atomic<std::int64_t> passable_{0};
  std::atomic<std::uint32_t> passableChanges_{0};
  // The last retrace whose start the program has reached; kEverything: it has ended.
  std::atomic<std::int64_t> reached_{-1};
  std::atomic<std::uint32_t> reachedChanges_{0};
  int exitCode_ = 0;                          // written before reached_ says the end
  prog::RunStates* states_ = nullptr;         // while the program runs; under machineMutex_
  std::optional<prog::StateBytes> endState_;  // written before reached_ says the end
  std::string endStateError_;
  std::shared_ptr<const prog::State> start_;
  // A restore asked for and not yet at its retrace: retraces before the program goes back are
  // nobody's, and the program does not wait at them.
  std::atomic<bool> restoring_{false};
  bool wentBack_ = false;  // the program's thread's own: restored() came
  std::atomic<bool> gameOver_{false};
  std::thread thread_;  // last: started once the rest is in place
};

}  // namespace host
