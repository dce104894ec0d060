#include "game/program.h"

#include "game/frame_loop.h"
#include "game/game_main.h"
#include "game/state.h"
#include "modules/keyboard.h"
#include "modules/mouse.h"

namespace prog {

namespace {

// Puts the observer (and the journal) in place for the run and takes them away on every way
// out.
struct ObserverScope {
  ObserverScope(RunObserver* observer, RunJournal* journal) {
    runObserver = observer;
    runJournal = journal;
  }
  ~ObserverScope() {
    runObserver = nullptr;
    runJournal = nullptr;
  }
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;
};

// Runs the program from its start, or from a state: the checkpoint put back, the program entered
// where it was taken, the log run again up to the state's retrace.
[[noreturn]] void Enter(pc::Machine& machine, RunJournal& journal, const State* from) {
  if (!from) {
    ResetProgramState();
    journal.checkpoint(Checkpoint::At::Start);
    ProgramMain();
  }
  journal.beginRestore(from->checkpoint, from->observed);
  if (from->checkpoint.at == Checkpoint::At::End) {
    // Nothing runs again: the machine is as the program left it, and the run ends as it did.
    machine.beginRerun({}, 0, {}, [&journal] { journal.rerunDone(); });
    machine.finishRerun();
    throw pc::Termination{from->checkpoint.end};
  }
  const std::int64_t stopAt =
      from->retrace >= 0 ? from->retrace : from->checkpoint.machine.nextRetrace + kMaxRerunRetraces;
  machine.beginRerun(from->log, stopAt, from->queued, [&journal] { journal.rerunDone(); });
  if (from->checkpoint.at == Checkpoint::At::Start) ProgramMain();
  FrameLoop();
  // FrameLoop never returns: the program ends by throwing.
  ProgramMain();
}

}  // namespace

void ProgramMain() {
  // The modules start in this order: clock and number text, graphics start-up and pictures,
  // keyboard state, range test, beep, mouse. Only the keyboard's start-up does any work.
  ClearKeyFlags();
  GameMain();
}

void ResetProgramState() {
  ResetGameState();
  ResetKeyboardModule();
  mouseRegisters = {};
}

pc::ProgramEnd RunProgram(RunObserver* observer, RunStates* states,
                          std::shared_ptr<const State> start) {
  if (!states) {
    ResetProgramState();
    ObserverScope watching(observer, nullptr);
    try {
      ProgramMain();
    } catch (const pc::Termination& termination) {
      return termination.end;
    }
  }
  // A run without states never comes here: ProgramMain does not return.
  // cppcheck-suppress nullPointerRedundantCheck
  RunStates& run = *states;
  pc::Machine& machine = pc::CurrentMachine();
  RunJournal* journal = nullptr;
  {
    std::lock_guard lock(run.mutex_);
    run.journal_ = std::make_unique<RunJournal>(machine, observer);
    run.end_.reset();
    run.machine_ = &machine;
    journal = run.journal_.get();
  }
  ObserverScope watching(journal, journal);
  std::shared_ptr<const State> next = std::move(start);
  pc::ProgramEnd end;
  for (;;) {
    try {
      Enter(machine, *journal, next.get());
    } catch (const pc::Termination& termination) {
      // An end that came in a rerun (a state of the program's end): heard now.
      machine.finishRerun();
      end = termination.end;
      break;
    } catch (const pc::Unwind& unwind) {
      next = std::dynamic_pointer_cast<const State>(unwind.request);
    }
  }
  auto ended = std::make_shared<State>();
  ended->checkpoint = journal->endCheckpoint(end);
  ended->observed = journal->endObservations();
  std::lock_guard lock(run.mutex_);
  run.end_ = std::move(ended);
  run.machine_ = nullptr;
  return end;
}

}  // namespace prog
