// The emulated PC: one machine, one timeline. The host creates a Machine, makes it current with
// a MachineScope, and runs the program on it; the services of pc.h and graph.h act on the
// current machine.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/dos_folder.h"
#include "platform/graph_state.h"
#include "platform/host_event.h"
#include "platform/machine_state.h"
#include "platform/monitor.h"
#include "platform/pc.h"
#include "platform/text_screen.h"
#include "platform/timeline.h"
#include "platform/vga.h"

namespace pc {

// How the program ended, as the host sees it.
struct ProgramEnd {
  enum class Kind { Exit, RuntimeError, Stopped };
  Kind kind = Kind::Exit;
  int exitCode = 0;
  int error = 0;  // the run-time error number for RuntimeError
};

// Thrown by Halt, RunError and a stop request; caught by the host's run loop.
struct Termination {
  ProgramEnd end;
};

// What a backend offers the machine. Every call comes on the machine's thread.
class HostSeam {
 public:
  virtual ~HostSeam() = default;
  // Vertical retrace number `index` starts: the monitor shows `monitor.picture()` from now on
  // (drawn when first asked for, once for all who ask).
  virtual void retrace(std::int64_t /*index*/, const Monitor& /*monitor*/) {}
  // Real pacing: the machine goes idle until retrace number `index` starts. Unless a host event
  // comes first, the monitor will show `monitor.picture()` then: a backend can have it ready for
  // that moment. retrace() comes all the same, with the picture as it turned out.
  virtual void retraceAhead(std::int64_t /*index*/, const Monitor& /*monitor*/) {}
  // The speaker changed at machine time `time`: a tone of `hz` Hz, or off when hz is 0.
  virtual void speaker(Nanos /*time*/, std::uint16_t /*hz*/) {}
  // A line was written to the console (code page 437 bytes, without the line break).
  virtual void consoleLine(std::string_view /*text*/) {}
  // Graphics mode was entered (true) or left (false).
  virtual void graphicsMode(bool /*on*/) {}
  // The machine was put back to a state: machine time is `now` (earlier or later than before),
  // the speaker's timer is `speaker`, run up to now. graphicsMode() and retrace() follow, as of
  // the state's moment; the program goes on from there.
  virtual void restored(Nanos /*now*/, const SpeakerTimer& /*speaker*/) {}
};

// What the program's layer asks the machine to go back to (see game/states.h); the machine only
// hands it back as an Unwind.
class RestoreRequest {
 public:
  virtual ~RestoreRequest() = default;
};

// Thrown at an interrupt point once a restore has been asked for: the program's thread unwinds
// to the run's entry, which puts the state back and enters the program again.
struct Unwind {
  std::shared_ptr<const RestoreRequest> request;
};

struct MachineConfig {
  Pacing pacing = Pacing::Simulated;
  // Time of day when the machine starts, in hundredths of a second since midnight.
  std::int64_t startTimeOfDay = 12 * 360000;
  // The emulated current directory: a host folder, or files in memory.
  DosFolder currentDirectory{std::filesystem::path(".")};
  // Where ReadLn reads from: the emulated keyboard, or the host, whose readLine reads one line
  // of its own input when ReadLn runs (and returns at the end of that input, as if Enter had
  // been pressed); without a readLine ReadLn returns at once.
  enum class LineInput { Keyboard, Host };
  LineInput lineInput = LineInput::Host;
  std::function<void()> readLine;
  // Whether host events can arrive while the program runs (a window, the libretro core), or all
  // of them are queued before it starts (headless). Without live input a wait for a key that no
  // queued event can supply goes on at once; with it the wait lets retraces pass.
  bool liveInput = false;
  // A played-back run: the game-over and level-complete waits go on at once, or, with a
  // `continueAfter` (a window that shows the run), after that much machine time or at a typed
  // key, whichever comes first.
  bool continueWaits = false;
  Nanos continueAfter = 0;
  // Overrides the seed the time of day would give (the generator's state right after seeding).
  std::optional<std::uint32_t> seed;
  // Write console lines to standard output as well.
  bool echoConsole = true;
};

class Machine {
 public:
  explicit Machine(MachineConfig config, HostSeam* host = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  const MachineConfig& config() const { return config_; }
  HostSeam& host() { return *host_; }

  // ---- For the host (any thread) ----
  // Queues an event; in real pacing a time of -1 stamps it with the wall clock's machine time.
  void pushEvent(HostEvent event);
  // Asks the program to stop at its next interrupt point (ends with Kind::Stopped).
  void requestStop(int exitCode = 0);
  // Pauses or resumes the machine. While paused the program is held at its next interrupt
  // point: machine time, and with it the time of day, the retraces and the frame loop, stand
  // still, and events pushed meanwhile are stamped with the moment the pause began. In real
  // pacing the wall clock is taken to have stood still too, so nothing sees a jump after it.
  // A stop request still ends a paused program.
  void setPaused(bool paused);
  bool paused() const { return paused_.load(); }
  // Machine time now (for the machine's thread; others get a recent value).
  Nanos now() const { return timeline_.now(); }
  // Where the machine's thread must not block (a browser page, whose one thread has to go back
  // to its event loop), real pacing calls `sleep` to wait for a wall-clock moment instead of
  // waiting on the event queue; it may return early, when host events have come in. Set it
  // before the program starts; without one the machine blocks its thread.
  using SleepFunction = std::function<void(std::chrono::steady_clock::time_point until)>;
  void setSleepFunction(SleepFunction sleep) { sleep_ = std::move(sleep); }
  // Runs `f` once on the machine's thread at the start of the next retrace, before the host
  // hears of it: the moment a state can be taken from another thread.
  void atNextRetrace(std::function<void()> f);
  // The program unwinds at its next interrupt point with `request` (an Unwind).
  void requestRestore(std::shared_ptr<const RestoreRequest> request);

  // ---- States (machine thread, or while the machine's thread is held at a retrace) ----
  MachineState captureState() const;
  // Puts a state back. Host events queued meanwhile are dropped.
  void applyState(const MachineState& state);
  // The host events delivered and the waits moved by the wall clock since clearLog().
  const MachineLog& log() const { return log_; }
  void clearLog();
  // The events queued and not yet delivered.
  std::vector<HostEvent> queuedEvents();
  // The retrace whose start was announced last (-1: none yet).
  std::int64_t lastRetrace() const { return lastRetrace_; }
  // Runs again what `log` records, in simulated time and unheard by the host, until retrace
  // `stopAt` starts or the program ends (finishRerun). Then the host hears restored(),
  // graphicsMode() and that retrace, `queued` is queued, events the host pushed meanwhile are
  // queued at that moment, the pacing is the machine's own again, and `done` is called.
  void beginRerun(MachineLog log, std::int64_t stopAt, std::vector<HostEvent> queued,
                  std::function<void()> done);
  bool rerunning() const { return rerun_.has_value(); }
  // A rerun to the program's end: the program has ended.
  void finishRerun();
  // Keys the PC keyboard holds down (see HeldKeys).
  HeldKeys heldKeys() const { return heldKeys_; }
  // Queues the release of each key the keyboard holds that `hostHolds` (given the key as
  // extended << 7 | make code) says the host does not hold.
  void releaseKeysNotHeld(const std::function<bool(int key)>& hostHolds);

  // ---- For the services (machine thread) ----
  Timeline& timeline() { return timeline_; }
  Vga& vga() { return vga_; }
  BiosKeyboard& keyboard() { return keyboard_; }
  TextScreen& textScreen() { return textScreen_; }
  GraphState& graph() { return graph_; }
  const Monitor& monitor() const { return monitor_; }

  // Delivers every pending event whose time has come; stops the program if asked to.
  void interruptPoint();
  // Advances machine time to `target`, delivering events and announcing retraces on the way.
  void advanceTo(Nanos target);
  // Advances by a fixed cost (an operation that takes time but does not wait).
  void spend(Nanos cost);
  // The first moment at which something besides the program's own steps happens: the next
  // retrace starts or the next queued event is due; now when a stop or a pause is asked for.
  Nanos quietUntil();
  // Waits until `ready()` holds, or until no source can make it hold. Returns ready().
  bool waitFor(const std::function<bool()>& ready);
  // Starts a blocking wait: in real pacing, a wait that starts behind the wall clock starts from
  // the wall clock's time.
  void beginWait();
  // A wait of the program that a played-back run goes on from by itself (continueWaits).
  void continuePlayedBackWait();

  // The speaker's timer: a tone of `hz`, or off for 0, from now on.
  void speakerTone(std::uint16_t hz);
  // Whether console lines go to standard output (not while a state's log runs again).
  bool echoing() const { return config_.echoConsole && !rerun_; }

  bool mouseLeft() const { return mouseLeft_; }
  // The random number generator's state.
  std::uint32_t randomState() const { return randomState_; }
  void setRandomState(std::uint32_t state) { randomState_ = state; }
  // The exit procedures, taken newest first.
  void addExitProc(ExitProc proc) { exitProcs_.push_back(proc); }
  std::optional<ExitProc> takeExitProc();
  // The DOS error of the last file operation; taking it clears it.
  void setIoResult(int code) { ioResult_ = code; }
  int takeIoResult() { return std::exchange(ioResult_, 0); }

 private:
  void deliver(const HostEvent& event);
  void holdWhilePaused();
  void announceRetraces(Nanos upTo);
  std::optional<Nanos> nextEventTime();
  bool real() const { return timeline_.pacing() == Pacing::Real && !rerun_; }
  bool interrupted() const { return stopRequested_ || paused_ || restoreRequested_; }
  void endRerun();

  struct Rerun {
    std::int64_t stopAt = -1;
    std::size_t nextJump = 0;
    std::vector<WaitJump> jumps;
    std::vector<HostEvent> queued;
    std::function<void()> done;
    HostSeam* host = nullptr;
  };

  MachineConfig config_;
  HostSeam defaultHost_;
  HostSeam* host_;
  Timeline timeline_;
  Vga vga_;
  BiosKeyboard keyboard_;
  TextScreen textScreen_;
  GraphState graph_;
  Monitor monitor_{vga_, textScreen_, graph_.active};

  SleepFunction sleep_;
  std::mutex eventsMutex_;
  std::condition_variable eventsChanged_;
  std::deque<HostEvent> events_;             // in time order
  std::atomic<std::size_t> queuedCount_{0};  // events_.size(), readable without the lock
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> paused_{false};
  std::atomic<int> stopExitCode_{0};
  bool inInterrupt_ = false;
  bool oneEventAtATime_ = false;  // inside a blocking wait
  bool delivered_ = false;        // an event was delivered since the wait last looked
  bool mouseLeft_ = false;
  std::int64_t nextRetrace_ = 0;  // index of the next retrace start to announce
  Nanos nextRetraceAt_ = RetraceTiming::retraceStart(0);  // and its machine time
  std::uint32_t randomState_ = 0;
  std::vector<ExitProc> exitProcs_;
  int ioResult_ = 0;
  SpeakerTimer speaker_;
  std::int64_t speakerTick_ = 0;  // the tick of the speaker's last change
  std::int64_t lastRetrace_ = -1;
  HeldKeys heldKeys_{};
  bool extendedNext_ = false;

  MachineLog log_;
  std::uint32_t waits_ = 0;     // waits begun since clearLog()
  std::optional<Rerun> rerun_;  // machine thread only; pushEvent reads it under eventsMutex_
  bool rerunFlag_ = false;      // under eventsMutex_
  std::vector<HostEvent> pushedMeanwhile_;        // during a rerun, under eventsMutex_
  std::vector<std::function<void()>> atRetrace_;  // under eventsMutex_
  std::atomic<bool> atRetraceWaiting_{false};
  std::shared_ptr<const RestoreRequest> restore_;  // under eventsMutex_
  std::atomic<bool> restoreRequested_{false};
};

// Ends the program from outside (a frame limit, a closed window, a signal): runs the exit
// procedures and unwinds with Kind::Stopped. Never returns.
[[noreturn]] void StopProgram(int exitCode);

// The machine the services act on.
Machine& CurrentMachine();
bool HasCurrentMachine();

// Makes a machine current for its lifetime.
class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
  int previousRounding_;
};

}  // namespace pc
