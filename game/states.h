// States of a run: any retrace boundary of a run, as bytes (docs/state-format.md), given back
// exactly. A state is the checkpoint the run took at the top of its latest frame-loop iteration
// (or at the program's start), what the program read and the machine was given since (each
// stamped in machine time), and the retrace it stands at. Restoring it unwinds the program's
// thread, puts the checkpoint back, enters the program there again and runs the log in simulated
// time, unheard, up to that retrace; from there the run goes on as it went. No native stack is
// ever kept, and code is kept by name.
//
// How a backend uses it:
//
// - Make a RunStates for the run and give it to RunProgram (a session does this when its
//   host::Backend asks for states, and hands it to the backend in Backend::onStates).
// - Take a state with RunStates::take() on the machine's thread at a retrace boundary: inside
//   HostSeam::retrace(), in a function given to Machine::atNextRetrace() (the way for a backend
//   whose own thread wants one: the window), or from another thread while the machine's thread
//   is held inside retrace() (the libretro core's program thread, parked at a retrace's start);
//   or at any time after the program has ended (the state of its end).
// - Read a state with ReadState() on any thread. It checks the frame (magic, format version,
//   layout, length, CRC-32), every value, and the graphics files named, and touches nothing of
//   any run: a refused state leaves the run as it was, with a message that says why.
// - Restore with RunStates::restore() from any thread while the program runs: the program goes
//   back at its next interrupt point, its seam hears HostSeam::restored(), graphicsMode() and
//   retrace() of the state's retrace, and its observer RunObserver::restored(). Once the program
//   has ended it returns false: start a new run from the state (RunProgram's `start`).
// - The host's own keys are not in a state: after restored(), a backend lets go of the keys the
//   state holds and the host does not with Machine::releaseKeysNotHeld().
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/crc32.h"
#include "game/run_journal.h"
#include "platform/machine.h"

namespace prog {

using StateBytes = std::vector<std::uint8_t>;

// No state is longer, whatever the run: a state in play is about 115 KiB, and the libretro core's
// fixed size, this and its own part, stays within 256 KB.
inline constexpr std::size_t kMaxStateSize = 240 * 1024;
// A state's retrace lies at most a day's retraces beyond its checkpoint; a state of the program's
// end runs again no further than that either.
inline constexpr std::int64_t kMaxRerunRetraces = 24LL * 60 * 60 * 71;

// A state read and checked, ready to be restored.
struct State final : pc::RestoreRequest {
  Checkpoint checkpoint;
  std::vector<Observation> observed;
  pc::MachineLog log;
  // The retrace the state stands at; -1 for a state taken after the program's end.
  std::int64_t retrace = -1;
  std::vector<pc::HostEvent> queued;  // events queued and not yet delivered then
  // What the backend that took the state kept of its own, as it wrote it (empty for none): the
  // command line's sound. A state checks only its length; the backend reads it.
  std::vector<std::uint8_t> hostPart;
};

// A backend's own part of a state is at most this long.
inline constexpr std::size_t kMaxHostPart = 12 * 1024;

class RunStates {
 public:
  RunStates() = default;
  ~RunStates() = default;
  RunStates(const RunStates&) = delete;
  RunStates& operator=(const RunStates&) = delete;

  // The state of this moment (see above for when), with the backend's own part of it
  // (`hostPart`, at most kMaxHostPart bytes), or nullopt with `error` set (a log too long for a
  // state, or the program not started).
  std::optional<StateBytes> take(std::string& error,
                                 std::span<const std::uint8_t> hostPart = {}) const;
  // Any thread: the program goes back to `state` at its next interrupt point. False when the
  // program is not running (not yet started, or ended).
  bool restore(std::shared_ptr<const State> state);
  // ReadState and restore in one: false, with `error` saying why, when the state is refused (the
  // run goes on as it was) or the program is not running. The graphics files a state names are
  // read from the machine's current directory.
  bool restore(std::span<const std::uint8_t> bytes, std::string& error);
  // Whether the program has ended.
  bool ended() const;

 private:
  friend pc::ProgramEnd RunProgram(RunObserver*, RunStates*, std::shared_ptr<const State>);
  mutable std::mutex mutex_;
  pc::Machine* machine_ = nullptr;  // while the program runs
  std::unique_ptr<RunJournal> journal_;
  std::shared_ptr<const State> end_;  // after the program's end
};

// Reads and checks a state; null with `error` saying why when it is refused. `dataFolder` is the
// emulated current directory, where the graphics driver and font the state names are read.
std::shared_ptr<const State> ReadState(std::span<const std::uint8_t> bytes,
                                       const pc::DosFolder& dataFolder, std::string& error);

// The bytes of a state.
StateBytes WriteState(const State& state);

}  // namespace prog
