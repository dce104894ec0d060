// One run of the program on a new machine, with everything the options ask for around it:
// the data folder, a recording, a replay being played back and checked, a trace, screens of
// chosen frames, a WAV file. Both backends (headless and window) run the program through here.
#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/states.h"
#include "host/options.h"
#include "modules/run_observer.h"
#include "platform/machine.h"

namespace host {

class InputSource;

struct Backend {
  pc::Pacing pacing = pc::Pacing::Simulated;
  pc::HostSeam* seam = nullptr;  // the backend's own seam (window, audio), may be null
  bool liveInput = false;        // host events can arrive while the program runs
  // The program's current directory when it is not a host folder (files in memory); then
  // Options::dir is not looked at.
  std::optional<pc::DosFolder> folder;
  // Called on the machine's thread once the machine exists, before the program starts.
  std::function<void(pc::Machine&)> onStart;
  // Called on the machine's thread when the program has ended, however it ended, while the
  // machine still exists.
  std::function<void()> onEnd;
  // Called on the machine's thread before the program starts, with the run's states
  // (game/states.h, which says how to take and restore them); a backend that takes or restores
  // states keeps the reference until onEnd has returned. A run without it keeps no checkpoints.
  std::function<void(prog::RunStates&)> onStates;
  // The run starts from this state (read with prog::ReadState) instead of the program's start.
  std::shared_ptr<const prog::State> startState;
  // Called on the machine's thread as soon as the program has decided how it ends, before its
  // level-complete or game-over wait.
  std::function<void(prog::Ending)> onEnding;
  // Called on the machine's thread at the end of each frame of the game.
  std::function<void()> onFrameEnd;
  // Where the program's console line input comes from: by default the emulated keyboard when
  // input is live (a window), else the host's readLine (headless: standard input).
  std::optional<pc::MachineConfig::LineInput> lineInput;
  std::function<void()> readLine;
  // Set by a signal handler to the signal's number: the run stops before its next frame, with
  // exit code 128 + the number.
  const volatile std::sig_atomic_t* stopSignal = nullptr;
  // Plays where no replay says otherwise (the scripted player of the tests).
  InputSource* player = nullptr;
  // Console lines go to standard output too (off for benchmarks).
  bool echoConsole = true;
  // A played-back run goes on at the game's end waits after this much time, or at a typed key
  // (a window, so that its last screen is seen); 0: at once.
  pc::Nanos playedBackHold = 0;
};

// Runs the program to its end; returns the process exit code (the program's, or 2/3 for a bad
// or differing replay). `programEnd`, where given, is set to how the program ended, if it ran.
int RunSession(const Options& options, const Backend& backend,
               pc::ProgramEnd* programEnd = nullptr);

// The host's time of day now, in hundredths of a second since midnight.
std::int64_t HostTimeOfDay();

}  // namespace host
