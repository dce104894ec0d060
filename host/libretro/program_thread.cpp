#include "host/libretro/program_thread.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>

#include "host/session.h"

namespace host {

ProgramThread::ProgramThread(Options options, pc::HostSeam& seam,
                             std::function<void(pc::Machine&)> atEnd,
                             std::optional<pc::DosFolder> folder,
                             std::shared_ptr<const prog::State> start)
    : seam_(seam),
      atEnd_(std::move(atEnd)),
      passable_(start ? std::max<std::int64_t>(start->retrace, 0) : 0),
      start_(std::move(start)),
      thread_([this, o = std::move(options), f = std::move(folder)] { run(o, f); }) {}

namespace {

constexpr std::int64_t kEverything = std::numeric_limits<std::int64_t>::max();

#if defined(_WIN32)
// Where the C++ library has no futex (MinGW's), it waits on an atomic through a table of its own,
// which in GCC 12 can miss a wake-up: the program's thread and the frontend's then wait for each
// other for good. There the two wait on a condition variable instead.
std::mutex waitMutex;
std::condition_variable waitChanged;
#endif

void Publish(std::atomic<std::int64_t>& value, std::atomic<std::uint32_t>& changes,
             std::int64_t to) {
#if defined(_WIN32)
  {
    std::lock_guard lock(waitMutex);
    value = to;
    ++changes;
  }
  waitChanged.notify_all();
#else
  value = to;
  ++changes;
  changes.notify_all();
#endif
}

// Returns once `done(value)` holds. The change count is read before the value, so that a change
// between the two makes the wait return at once.
template <class Done>
void WaitUntil(const std::atomic<std::int64_t>& value, const std::atomic<std::uint32_t>& changes,
               Done done) {
#if defined(_WIN32)
  std::unique_lock lock(waitMutex);
  waitChanged.wait(lock, [&] { return done(value.load()); });
  static_cast<void>(changes);
#else
  for (;;) {
    const std::uint32_t seen = changes;
    if (done(value.load())) return;
    changes.wait(seen);
  }
#endif
}

}  // namespace

ProgramThread::~ProgramThread() {
  {
    std::lock_guard lock(machineMutex_);
    stopping_ = true;
    if (machine_) machine_->requestStop(0);
  }
  Publish(passable_, passableChanges_, kEverything);
  thread_.join();
}

void ProgramThread::run(const Options& options, std::optional<pc::DosFolder> folder) {
  Backend backend;
  backend.folder = std::move(folder);
  backend.pacing = pc::Pacing::Simulated;
  backend.seam = this;
  backend.liveInput = true;
  backend.echoConsole = false;
  backend.onStart = [this](pc::Machine& machine) {
    std::lock_guard lock(machineMutex_);
    machine_ = &machine;
    if (stopping_) machine.requestStop(0);
  };
  backend.startState = start_;
  backend.onStates = [this](prog::RunStates& states) {
    std::lock_guard lock(machineMutex_);
    states_ = &states;
  };
  backend.onEnding = [this](prog::Ending how) {
    if (how == prog::Ending::GameOver) gameOver_ = true;
  };
  backend.onEnd = [this] {
    pc::Machine* machine = nullptr;
    {
      std::lock_guard lock(machineMutex_);
      machine = machine_;
      machine_ = nullptr;
      // The states go with the run: the state of its end is kept for after it.
      if (states_) endState_ = states_->take(endStateError_);
      states_ = nullptr;
    }
    if (machine && atEnd_) atEnd_(*machine);
  };
  int exitCode = 1;
  try {
    exitCode = RunSession(options, backend);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "splitshot: %s\n", e.what());
  }
  exitCode_ = exitCode;
  Publish(reached_, reachedChanges_, kEverything);
}

void ProgramThread::retrace(std::int64_t index, const pc::Monitor& monitor) {
  if (restoring_ && !wentBack_) return;  // the program goes back at its next interrupt point
  seam_.retrace(index, monitor);
  if (std::exchange(wentBack_, false)) restoring_ = false;
  Publish(reached_, reachedChanges_, index);
  WaitUntil(passable_, passableChanges_,
            [this, index](std::int64_t passable) { return passable > index || restoring_; });
}

void ProgramThread::restored(pc::Nanos now, const pc::SpeakerTimer& speaker) {
  if (restoring_) wentBack_ = true;
  seam_.restored(now, speaker);
}

std::optional<prog::StateBytes> ProgramThread::take(std::string& error) const {
  if (ended()) {
    if (!endState_) error = endStateError_.empty() ? "the program kept no state" : endStateError_;
    return endState_;
  }
  std::lock_guard lock(machineMutex_);
  if (!states_) {
    error = "no state can be taken: the program has not started";
    return std::nullopt;
  }
  return states_->take(error);
}

bool ProgramThread::restore(std::shared_ptr<const prog::State> state) {
  if (ended() || !state) return false;
  const std::int64_t retrace = state->retrace;
  {
    std::lock_guard lock(machineMutex_);
    if (!states_) return false;
    restoring_ = true;
    if (!states_->restore(std::move(state))) {
      restoring_ = false;
      return false;
    }
  }
  // Let go from the retrace it waits at; it waits again at the state's. The seam has heard that
  // retrace once restoring_ is false again.
  Publish(passable_, passableChanges_, std::max<std::int64_t>(retrace, 0));
  WaitUntil(reached_, reachedChanges_,
            [this](std::int64_t reached) { return reached == kEverything || !restoring_; });
  // A state of the program's end: the program has ended, as it should.
  return !ended() || retrace == -1;
}

void ProgramThread::releaseKeysNotHeld(const pc::HeldKeys& host) {
  std::lock_guard lock(machineMutex_);
  if (!machine_) return;
  machine_->releaseKeysNotHeld(
      [&host](int key) { return (host[static_cast<std::size_t>(key) / 8] >> (key % 8) & 1) != 0; });
}

void ProgramThread::runTo(std::int64_t index) {
  if (index > passable_.load(std::memory_order_relaxed))
    Publish(passable_, passableChanges_, index);
  WaitUntil(reached_, reachedChanges_, [index](std::int64_t reached) { return reached >= index; });
}

bool ProgramThread::ended() const {
  return reached_ == kEverything;
}

int ProgramThread::exitCode() const {
  return ended() ? exitCode_ : 0;
}

void ProgramThread::push(const pc::HostEvent& event) {
  std::lock_guard lock(machineMutex_);
  if (machine_) machine_->pushEvent(event);
}

}  // namespace host
