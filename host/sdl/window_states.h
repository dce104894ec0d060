// States in the window: a quick save and load of one state file, and rewind while a key is
// held. The machine's thread takes the states, at retrace starts; the window's thread asks for
// them and writes and reads the file.
//
// Rewind keeps a state of every game frame (every second retrace) in a ring of bounded memory.
// While rewind is held, the machine goes back one of them every second retrace: the window
// shows only the pictures of the states gone back to, and the sound is held quiet.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "game/states.h"
#include "host/rewind_ring.h"
#include "platform/machine.h"

namespace host {

// Where the window keeps its state: $XDG_DATA_HOME/splitshot, else ~/.local/share/splitshot.
std::optional<std::filesystem::path> QuickStateFile();

class WindowStates final : public pc::HostSeam {
 public:
  // The rewind ring's budget: more than a minute of play.
  static constexpr std::size_t kRewindBudget = 64u << 20;

  // `wake` reaches the window's thread (a state taken for saving is ready). A run that records,
  // writes a trace or plays a replay back takes no state back (`refusal` says why): its file
  // would not play, or its check would fail, from the moment the run went back.
  WindowStates(std::optional<std::filesystem::path> file, std::function<void()> wake,
               std::string refusal = {});

  // ---- The machine's thread ----
  // The program runs with these states from now on, until detach().
  void attach(pc::Machine& machine, prog::RunStates& states);
  void detach();
  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void restored(pc::Nanos now, const pc::SpeakerTimer& speaker) override;

  // ---- The window's thread ----
  // The keys the host holds, as the PC keyboard's (extended << 7 | make code): after a state is
  // put back, the machine lets go of the others.
  void hostHolds(const pc::HeldKeys& keys);
  // The state of the next retrace is taken; poll() writes it.
  void save();
  // Puts the saved state back; what happened, for the title.
  std::string load();
  // Why this run takes no state back, or empty.
  const std::string& refusal() const { return refusal_; }
  void setRewinding(bool on) { rewinding_ = on; }
  bool rewinding() const { return rewinding_; }
  // A state asked for by save() is written: what happened, for the title.
  std::optional<std::string> poll();

  // For the tests: how many states the ring holds and their bytes.
  std::size_t rewindStates() const;
  std::size_t rewindBytes() const;

 private:
  void rewindStep();

  const std::optional<std::filesystem::path> file_;
  const std::function<void()> wake_;
  const std::string refusal_;
  std::atomic<bool> rewinding_{false};
  std::atomic<bool> saveAsked_{false};

  mutable std::mutex mutex_;  // guards what the two threads share below
  pc::Machine* machine_ = nullptr;
  prog::RunStates* states_ = nullptr;
  pc::HeldKeys hostHeld_{};
  std::optional<prog::StateBytes> taken_;
  std::string takeError_;
  RewindRing ring_{kRewindBudget};
  int sinceStep_ = 0;  // retraces since rewind last went back
};

}  // namespace host
