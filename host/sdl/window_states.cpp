/*
 * Saves, loads and rewinds the running program by way of its states. save() and setRewinding()
 * only raise flags; the machine's thread acts on them in retrace(), and only between attach() and
 * detach(). A state taken for saving waits in taken_ until the window's thread, woken for it,
 * calls poll() to write it. Ordinary play fills the ring on even retraces, and rewinding empties
 * it again from the newest end.
 */
#include "host/sdl/window_states.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "host/state_file.h"

namespace host {

std::optional<std::filesystem::path> QuickStateFile() {
  // The XDG base directory rules: a relative XDG_DATA_HOME is to be ignored.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data && std::filesystem::path(data).is_absolute()) {
    return std::filesystem::path(data) / "splitshot" / "quick.state";
  }
  const char* home = std::getenv("HOME");
  if (home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "splitshot" / "quick.state";
  }
  return std::nullopt;
}

WindowStates::WindowStates(std::optional<std::filesystem::path> file, std::function<void()> wake,
                           std::string refusal)
    : file_(std::move(file)), wake_(std::move(wake)), refusal_(std::move(refusal)) {}

void WindowStates::attach(pc::Machine& machine, prog::RunStates& states) {
  std::lock_guard lock(mutex_);
  machine_ = &machine;
  states_ = &states;
  ring_.clear();
}

void WindowStates::detach() {
  std::lock_guard lock(mutex_);
  machine_ = nullptr;
  states_ = nullptr;
  ring_.clear();
}

void WindowStates::retrace(std::int64_t index, const pc::Monitor&) {
  bool taken = false;
  {
    std::lock_guard lock(mutex_);
    if (!states_) return;
    // One request gives one state, and it is taken before any rewind step of the same retrace, so
    // the file gets the machine as it stood when the retrace started.
    if (saveAsked_.exchange(false)) {
      taken_ = states_->take(takeError_);
      taken = true;
    }
    if (rewinding_) {
      rewindStep();
    } else if (index % 2 == 0 && refusal_.empty()) {
      // A state that cannot be taken (the log of a long wait is full) leaves a gap: rewind goes
      // on from the one before.
      std::string error;
      if (const auto state = states_->take(error)) ring_.push(*state);
    }
  }
  if (taken && wake_) wake_();
}

void WindowStates::rewindStep() {
  // The first retrace only counts and the second goes back, so rewind undoes game frames at the
  // pace they were played. When the ring gives nothing more, the machine simply runs on from where
  // it is.
  if (++sinceStep_ < 2) return;
  sinceStep_ = 0;
  if (auto state = ring_.pop()) {
    std::string error;
    states_->restore(*state, error);
  }
}

void WindowStates::restored(pc::Nanos, const pc::SpeakerTimer&) {
  std::lock_guard lock(mutex_);
  sinceStep_ = 0;
  if (!machine_) return;
  // Keys held in the state may have been let go since it was taken, and no release would come for
  // them, so they are checked against what the host holds now. Key 29, for example, is bit 5 of
  // byte 3.
  const pc::HeldKeys host = hostHeld_;
  machine_->releaseKeysNotHeld(
      [&host](int key) { return (host[static_cast<std::size_t>(key) / 8] >> (key % 8) & 1) != 0; });
}

void WindowStates::hostHolds(const pc::HeldKeys& keys) {
  std::lock_guard lock(mutex_);
  hostHeld_ = keys;
}

void WindowStates::save() {
  if (!file_) return;
  saveAsked_ = true;
}

std::optional<std::string> WindowStates::poll() {
  std::optional<prog::StateBytes> bytes;
  std::string error;
  {
    // The lock covers only the handover: writing the file under it would stall the machine's
    // thread at its next retrace. Past this point file_ is set, because save() asks for nothing
    // without one.
    std::lock_guard lock(mutex_);
    if (!taken_ && takeError_.empty()) return std::nullopt;
    bytes = std::exchange(taken_, std::nullopt);
    error = std::exchange(takeError_, {});
  }
  if (!bytes) return "no state saved: " + error;
  std::error_code ec;
  std::filesystem::create_directories(file_->parent_path(), ec);
  if (ec)
    return "no state saved: cannot make " + file_->parent_path().string() + ": " + ec.message();
  if (!WriteStateFile(*file_, *bytes, error)) return "no state saved: " + error;
  return std::string("state saved");
}

std::string WindowStates::load() {
  if (!refusal_.empty()) return "state not loaded: " + refusal_;
  if (!file_) return "no state: neither XDG_DATA_HOME nor HOME is set";
  std::error_code ec;
  if (!std::filesystem::exists(*file_, ec)) return "no state saved yet (F5 saves one)";
  std::string error;
  const auto bytes = ReadStateFile(*file_, error);
  if (!bytes) return "state not loaded: " + error;
  // The file is read before locking, for the same reason as in poll(). The program can end
  // meanwhile, so states_ is checked only once the lock is held.
  std::lock_guard lock(mutex_);
  if (!states_) return "state not loaded: the program has ended";
  if (!states_->restore(*bytes, error)) return "state not loaded: " + error;
  // Rewind goes back from the state loaded, not through the run that came before it.
  ring_.clear();
  return "state loaded";
}

std::size_t WindowStates::rewindStates() const {
  std::lock_guard lock(mutex_);
  return ring_.size();
}

std::size_t WindowStates::rewindBytes() const {
  std::lock_guard lock(mutex_);
  return ring_.bytes();
}

}  // namespace host
