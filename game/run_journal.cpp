/*
 * Stands between the game and the host's observer, keeping the latest checkpoint and a list of
 * what was observed since. In normal running an event goes to the host, which may change its
 * value, and the result is noted. After beginRestore the game reruns from the checkpoint, and the
 * same calls take their values from the saved list and leave the host out. The rerun notes its
 * events as well, so the list is rebuilt by the time rerunDone reports to the host.
 */
#include "game/run_journal.h"

#include <bit>
#include <cstring>

namespace prog {

void RunJournal::checkpoint(Checkpoint::At at) {
  // A rerun passes the frame-loop top it re-enters at and no other: the checkpoint is the
  // latest before the state's moment. One that comes to another (a state made up, its checksum
  // made to match) ends there instead of playing on for a day of retraces.
  if (replaying() && ++rerunTops_ > allowedTops_) machine_.finishRerun();
  checkpoint_.at = at;
  checkpoint_.framesBegun = framesBegun_;
  checkpoint_.program = CaptureProgramState();
  checkpoint_.machine = machine_.captureState();
  observed_.clear();
  overflowed_ = false;
  machine_.clearLog();
}

// Leaves the running checkpoint and its notes as they are, and returns a separate copy.
Checkpoint RunJournal::endCheckpoint(const pc::ProgramEnd& end) const {
  Checkpoint c;
  c.at = Checkpoint::At::End;
  c.framesBegun = framesBegun_;
  c.program = CaptureProgramState();
  c.machine = machine_.captureState();
  c.end = end;
  return c;
}

std::vector<Observation> RunJournal::endObservations() const {
  if (!ending_) return {};
  return {{Observation::Kind::Ending, static_cast<std::uint8_t>(*ending_), 0, 1}};
}

void RunJournal::beginRestore(const Checkpoint& checkpoint, std::vector<Observation> observed) {
  ApplyProgramState(checkpoint.program);
  machine_.applyState(checkpoint.machine);
  checkpoint_ = checkpoint;
  framesBegun_ = checkpoint.framesBegun;
  ending_.reset();
  for (const Observation& o : observed) {
    // Kept apart from the replay list because endObservations reports it, and after an end nothing
    // runs again to set it.
    if (o.kind == Observation::Kind::Ending) ending_ = static_cast<Ending>(o.which);
  }
  overflowed_ = false;
  // After the program's end nothing runs again to note what the state holds.
  if (checkpoint.at == Checkpoint::At::End) {
    observed_ = observed;
  } else {
    observed_.clear();
  }
  // The move empties `observed`, so it has to follow the loop and the copy above.
  replay_ = std::move(observed);
  replayAt_ = 0;
  replayUsed_ = 0;
  rerunTops_ = 0;
  // A rerun from a frame top calls checkpoint() once for that same top, which must be let through;
  // from another start none is allowed.
  allowedTops_ = checkpoint.at == Checkpoint::At::FrameTop ? 1 : 0;
}

void RunJournal::rerunDone() {
  replay_.clear();
  replayAt_ = 0;
  replayUsed_ = 0;
  if (host_) host_->restored(checkpoint_.framesBegun, observed_);
}

// Equal observations in a row share one entry: the same clock reading noted three times is one
// entry with repeat 3. The merge is tried before the size limit, so a full list can still count
// repeats of its last entry.
void RunJournal::note(Observation::Kind kind, std::uint8_t which, std::uint32_t value) {
  if (!observed_.empty()) {
    Observation& last = observed_.back();
    if (last.kind == kind && last.which == which && last.value == value &&
        last.repeat < UINT32_MAX) {
      ++last.repeat;
      return;
    }
  }
  if (observed_.size() >= kMaxObservations) {
    overflowed_ = true;
    return;
  }
  observed_.push_back({kind, which, value, 1});
}

// Gives out an entry's value `repeat` times before moving on. On a different kind or `which` it
// returns nothing and stays where it is, and the caller keeps its own value.
std::optional<std::uint32_t> RunJournal::replayed(Observation::Kind kind, std::uint8_t which) {
  if (replayAt_ >= replay_.size()) return std::nullopt;
  const Observation& next = replay_[replayAt_];
  if (next.kind != kind || next.which != which) return std::nullopt;
  if (++replayUsed_ >= next.repeat) {
    ++replayAt_;
    replayUsed_ = 0;
  }
  return next.value;
}

void RunJournal::calibrated(std::int32_t& count) {
  using K = Observation::Kind;
  if (replaying()) {
    if (auto v = replayed(K::Calibrated, 0)) count = static_cast<std::int32_t>(*v);
  } else if (host_) {
    host_->calibrated(count);
  }
  // Noted last, so that the list holds the value the game goes on with, after any change by the
  // host or the replay.
  note(K::Calibrated, 0, static_cast<std::uint32_t>(count));
}

void RunJournal::frameBegin() {
  using K = Observation::Kind;
  // Counted in a rerun too, because beginRestore has set the count back to the checkpoint's.
  ++framesBegun_;
  if (replaying()) {
    replayed(K::FrameBegin, 0);
  } else if (host_) {
    host_->frameBegin();
  }
  note(K::FrameBegin, 0, 0);
}

void RunJournal::key(std::uint8_t& character) {
  using K = Observation::Kind;
  if (replaying()) {
    if (auto v = replayed(K::Key, 0)) character = static_cast<std::uint8_t>(*v);
  } else if (host_) {
    host_->key(character);
  }
  note(K::Key, 0, character);
}

void RunJournal::input(Input which, bool& value) {
  using K = Observation::Kind;
  const auto w = static_cast<std::uint8_t>(which);
  if (replaying()) {
    if (auto v = replayed(K::Input, w)) value = *v != 0;
  } else if (host_) {
    host_->input(which, value);
  }
  note(K::Input, w, value ? 1 : 0);
}

void RunJournal::clock(float& reading) {
  using K = Observation::Kind;
  if (replaying()) {
    if (auto v = replayed(K::Clock, 0)) reading = std::bit_cast<float>(*v);
  } else if (host_) {
    host_->clock(reading);
  }
  // The float's bits are kept rather than a converted number, so a replay returns exactly the same
  // reading.
  note(K::Clock, 0, std::bit_cast<std::uint32_t>(reading));
}

void RunJournal::sound(const char* name) {
  using K = Observation::Kind;
  // A name that is not in the table ends up with the index just past its last entry.
  std::uint8_t index = 0;
  while (index < kSoundNames.size() && std::strcmp(kSoundNames[index], name) != 0) ++index;
  if (replaying()) {
    replayed(K::Sound, index);
  } else if (host_) {
    host_->sound(name);
  }
  note(K::Sound, index, 0);
}

void RunJournal::frameEnd() {
  using K = Observation::Kind;
  if (replaying()) {
    replayed(K::FrameEnd, 0);
  } else if (host_) {
    host_->frameEnd();
  }
  note(K::FrameEnd, 0, 0);
}

void RunJournal::ending(Ending how) {
  using K = Observation::Kind;
  // Set in a rerun too, since endObservations depends on it.
  ending_ = how;
  const auto w = static_cast<std::uint8_t>(how);
  if (replaying()) {
    replayed(K::Ending, w);
  } else if (host_) {
    host_->ending(how);
  }
  note(K::Ending, w, 0);
}

}  // namespace prog
