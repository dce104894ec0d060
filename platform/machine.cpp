#include "platform/machine.h"

#include <algorithm>
#include <cfenv>
#include <thread>

#include "platform/rounding_mode.h"

namespace pc {

namespace {

Machine* current = nullptr;

// In real pacing a fixed cost is slept off only once the machine is this far ahead of the wall
// clock, so that a sweep of hundreds of tones does not make hundreds of tiny sleeps.
constexpr Nanos kSleepSlack = 2'000'000;

}  // namespace

Machine::Machine(MachineConfig config, HostSeam* host)
    : config_(std::move(config)), host_(host ? host : &defaultHost_), timeline_(config_.pacing) {
  keyboard_.vector9 = &BiosKeyboardInterrupt;
}

Machine::~Machine() = default;

std::optional<ExitProc> Machine::takeExitProc() {
  if (exitProcs_.empty()) return std::nullopt;
  const ExitProc proc = exitProcs_.back();
  exitProcs_.pop_back();
  return proc;
}

void Machine::pushEvent(HostEvent event) {
  {
    std::lock_guard lock(eventsMutex_);
    if (rerunFlag_) {
      // Comes in while a state's log runs again: queued when the run is back at its moment.
      pushedMeanwhile_.push_back(event);
      return;
    }
    if (event.time < 0) {
      event.time = timeline_.pacing() == Pacing::Real ? timeline_.wallNow() : 0;
    }
    if (!events_.empty() && events_.back().time > event.time) {
      // Keep the queue in time order; events of equal time keep the order they came in.
      auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                                 [](Nanos t, const HostEvent& e) { return t < e.time; });
      events_.insert(at, event);
    } else {
      events_.push_back(event);
    }
    queuedCount_.store(events_.size(), std::memory_order_release);
  }
  eventsChanged_.notify_all();
}

void Machine::requestStop(int exitCode) {
  stopExitCode_ = exitCode;
  stopRequested_ = true;
  eventsChanged_.notify_all();
}

void Machine::setPaused(bool paused) {
  {
    std::lock_guard lock(eventsMutex_);
    if (paused_ == paused) return;
    if (paused) {
      timeline_.freezeWall();
    } else {
      timeline_.thawWall();
    }
    paused_ = paused;
  }
  eventsChanged_.notify_all();
}

void Machine::holdWhilePaused() {
  // A host whose thread must not block is asked to sleep in short steps, so that its own
  // event handling (which resumes the machine) goes on meanwhile.
  constexpr auto kHostSleepStep = std::chrono::milliseconds(20);
  while (paused_ && !stopRequested_ && !restoreRequested_) {
    if (sleep_) {
      sleep_(std::chrono::steady_clock::now() + kHostSleepStep);
    } else {
      std::unique_lock lock(eventsMutex_);
      eventsChanged_.wait(lock, [this] { return !paused_ || stopRequested_ || restoreRequested_; });
    }
  }
}

std::optional<Nanos> Machine::nextEventTime() {
  if (queuedCount_.load(std::memory_order_acquire) == 0) return std::nullopt;
  std::lock_guard lock(eventsMutex_);
  if (events_.empty()) return std::nullopt;
  return events_.front().time;
}

void Machine::interruptPoint() {
  if (inInterrupt_) return;  // interrupts are off inside a handler
  if (paused_ && !rerun_) holdWhilePaused();
  if (stopRequested_) {
    stopRequested_ = false;
    StopProgram(stopExitCode_);
  }
  if (restoreRequested_.load()) {
    std::shared_ptr<const RestoreRequest> request;
    {
      std::lock_guard lock(eventsMutex_);
      request = std::move(restore_);
      restoreRequested_ = false;
    }
    if (request) throw Unwind{std::move(request)};
  }
  // Most calls find nothing queued; they need not take the lock.
  while (queuedCount_.load(std::memory_order_acquire) != 0) {
    if (oneEventAtATime_ && delivered_) return;
    HostEvent event;
    {
      std::lock_guard lock(eventsMutex_);
      if (events_.empty() || events_.front().time > timeline_.now()) return;
      event = events_.front();
      events_.pop_front();
      queuedCount_.store(events_.size(), std::memory_order_release);
    }
    delivered_ = true;
    event.time = timeline_.now();
    if (log_.delivered.size() < kMaxLoggedEvents) {
      log_.delivered.push_back(event);
    } else {
      log_.overflowed = true;
    }
    deliver(event);
  }
}

void Machine::deliver(const HostEvent& event) {
  switch (event.kind) {
    case HostEvent::Kind::MouseLeft:
      mouseLeft_ = event.down;
      break;
    case HostEvent::Kind::ScanCode: {
      if (event.scanCode == 0xE0) {
        extendedNext_ = true;
      } else {
        const int key = (extendedNext_ ? 0x80 : 0) | (event.scanCode & 0x7F);
        const auto bit = static_cast<std::uint8_t>(1u << (key % 8));
        if (event.scanCode & 0x80) {
          heldKeys_[key / 8] = static_cast<std::uint8_t>(heldKeys_[key / 8] & ~bit);
        } else {
          heldKeys_[key / 8] = static_cast<std::uint8_t>(heldKeys_[key / 8] | bit);
        }
        extendedNext_ = false;
      }
      keyboard_.port60 = event.scanCode;
      struct InterruptScope {
        bool& flag;
        explicit InterruptScope(bool& f) : flag(f) { flag = true; }
        ~InterruptScope() { flag = false; }
        InterruptScope(const InterruptScope&) = delete;
        InterruptScope& operator=(const InterruptScope&) = delete;
      } scope(inInterrupt_);
      CallInterrupt(keyboard_.vector9);
      break;
    }
  }
}

void Machine::announceRetraces(Nanos upTo) {
  if (upTo < nextRetraceAt_) return;  // most calls: a few microseconds since the last retrace
  const std::int64_t started = RetraceTiming::retracesStartedBy(upTo);
  // A jump over many frames (a long delay, a busy host) shows the window once: it did not change.
  nextRetrace_ = std::max(nextRetrace_, started - 1);
  for (; nextRetrace_ < started; ++nextRetrace_) {
    monitor_.retraceStarts(nextRetrace_);
    lastRetrace_ = nextRetrace_;
    if (rerun_) {
      // Unheard until the state's own retrace; one that was jumped over ends the rerun too.
      if (nextRetrace_ < rerun_->stopAt) continue;
      endRerun();
    }
    if (atRetraceWaiting_.load()) {
      std::vector<std::function<void()>> due;
      {
        std::lock_guard lock(eventsMutex_);
        due.swap(atRetrace_);
        atRetraceWaiting_ = false;
      }
      for (const auto& f : due) f();
    }
    host_->retrace(nextRetrace_, monitor_);
  }
  nextRetraceAt_ = RetraceTiming::retraceStart(nextRetrace_);
}

void Machine::advanceTo(Nanos target) {
  const bool real = this->real();
  for (;;) {
    interruptPoint();
    if (oneEventAtATime_ && delivered_) return;  // the wait looks first
    Nanos step = target;
    if (auto next = nextEventTime(); next && *next < step) step = std::max(*next, timeline_.now());
    // Stop at each retrace start on the way, so that the window is shown at that moment.
    const Nanos retrace = RetraceTiming::retraceStart(nextRetrace_);
    if (retrace <= step) step = std::max(retrace, timeline_.now());
    if (real && step > timeline_.now() && step == retrace) {
      monitor_.retraceStarts(nextRetrace_);
      host_->retraceAhead(nextRetrace_, monitor_);
    }
    if (real && step > timeline_.now() && sleep_) {
      auto queued = [this] {
        std::lock_guard lock(eventsMutex_);
        return events_.size();
      };
      const std::size_t before = queued();
      sleep_(timeline_.wallAt(step));
      if (interrupted() || queued() != before || timeline_.wallNow() < step) {
        // Woken early: go on from the wall clock's time, not beyond the step.
        timeline_.moveTo(std::min(step, timeline_.wallNow()));
        announceRetraces(timeline_.now());
        continue;
      }
    } else if (real && step > timeline_.now()) {
      std::unique_lock lock(eventsMutex_);
      const std::size_t queued = events_.size();
      eventsChanged_.wait_until(lock, timeline_.wallAt(step),
                                [&] { return interrupted() || events_.size() != queued; });
      if (interrupted() || events_.size() != queued) {
        // Woken early: go on from the wall clock's time, not beyond the step.
        lock.unlock();
        timeline_.moveTo(std::min(step, timeline_.wallNow()));
        announceRetraces(timeline_.now());
        continue;
      }
    }
    timeline_.moveTo(step);
    announceRetraces(step);
    if (step >= target) break;
  }
  interruptPoint();
}

void Machine::spend(Nanos cost) {
  const Nanos target = timeline_.now() + cost;
  // Nothing can happen within a fixed cost but the retraces it passes, unless events are due.
  const bool fast = real() ? target - timeline_.wallNow() < kSleepSlack
                           : queuedCount_.load(std::memory_order_acquire) == 0;
  if (fast) {
    // A retrace on the way is heard at its start, as on the slow path: the host then sees it at
    // the same machine time whichever path a run took, live or run again from a state.
    if (nextRetraceAt_ <= target && nextRetraceAt_ > timeline_.now()) {
      timeline_.moveTo(nextRetraceAt_);
      announceRetraces(nextRetraceAt_);
    }
    timeline_.moveTo(target);
    announceRetraces(target);
    interruptPoint();
    return;
  }
  advanceTo(target);
}

Nanos Machine::quietUntil() {
  if (stopRequested_ || paused_) return timeline_.now();
  Nanos until = nextRetraceAt_;
  if (const auto next = nextEventTime()) until = std::min(until, *next);
  return until;
}

void Machine::beginWait() {
  ++waits_;
  Nanos to = timeline_.now();
  if (rerun_) {
    // The wall clock of the run that is run again, from its log.
    const std::vector<WaitJump>& jumps = rerun_->jumps;
    std::size_t& next = rerun_->nextJump;
    while (next < jumps.size() && jumps[next].wait < waits_) ++next;
    if (next < jumps.size() && jumps[next].wait == waits_) to = jumps[next++].to;
  } else if (real()) {
    to = timeline_.wallNow();
  }
  if (to > timeline_.now()) {
    if (log_.jumps.size() < kMaxLoggedEvents) {
      log_.jumps.push_back({waits_, to});
    } else {
      log_.overflowed = true;
    }
    timeline_.moveTo(to);
    announceRetraces(to);
  }
}

void Machine::speakerTone(std::uint16_t hz) {
  const std::int64_t tick = std::max(SpeakerTimer::TickAt(timeline_.now()), speakerTick_);
  speaker_.runTo(tick);
  speaker_.tone(tick, hz);
  speakerTick_ = tick;
  host_->speaker(timeline_.now(), hz);
}

void Machine::atNextRetrace(std::function<void()> f) {
  std::lock_guard lock(eventsMutex_);
  atRetrace_.push_back(std::move(f));
  atRetraceWaiting_ = true;
}

void Machine::requestRestore(std::shared_ptr<const RestoreRequest> request) {
  {
    std::lock_guard lock(eventsMutex_);
    restore_ = std::move(request);
    restoreRequested_ = true;
  }
  eventsChanged_.notify_all();
}

MachineState Machine::captureState() const {
  MachineState s;
  s.now = timeline_.now();
  s.startTimeOfDay = config_.startTimeOfDay;
  s.seed = config_.seed;
  s.vga = vga_;
  s.keyboard = keyboard_;
  s.textScreen = textScreen_;
  s.graph = graph_;
  s.randomState = randomState_;
  s.exitProcs = exitProcs_;
  s.ioResult = ioResult_;
  s.mouseLeft = mouseLeft_;
  s.heldKeys = heldKeys_;
  s.extendedNext = extendedNext_;
  s.nextRetrace = nextRetrace_;
  s.speaker = speaker_;
  s.speaker.runTo(SpeakerTimer::TickAt(s.now));
  return s;
}

void Machine::applyState(const MachineState& s) {
  timeline_.restart(s.now);
  config_.startTimeOfDay = s.startTimeOfDay;
  config_.seed = s.seed;
  vga_ = s.vga;
  keyboard_ = s.keyboard;
  textScreen_ = s.textScreen;
  graph_ = s.graph;
  randomState_ = s.randomState;
  exitProcs_ = s.exitProcs;
  ioResult_ = s.ioResult;
  mouseLeft_ = s.mouseLeft;
  heldKeys_ = s.heldKeys;
  extendedNext_ = s.extendedNext;
  nextRetrace_ = s.nextRetrace;
  nextRetraceAt_ = RetraceTiming::retraceStart(nextRetrace_);
  lastRetrace_ = nextRetrace_ - 1;
  monitor_.retraceStarts(std::max<std::int64_t>(lastRetrace_, 0));
  speaker_ = s.speaker;
  speakerTick_ = SpeakerTimer::TickAt(s.now);
  inInterrupt_ = false;
  oneEventAtATime_ = false;
  delivered_ = false;
  std::lock_guard lock(eventsMutex_);
  events_.clear();
  queuedCount_.store(0, std::memory_order_release);
}

void Machine::clearLog() {
  log_.delivered.clear();
  log_.jumps.clear();
  log_.overflowed = false;
  waits_ = 0;
}

std::vector<HostEvent> Machine::queuedEvents() {
  std::lock_guard lock(eventsMutex_);
  return {events_.begin(), events_.end()};
}

void Machine::beginRerun(MachineLog log, std::int64_t stopAt, std::vector<HostEvent> queued,
                         std::function<void()> done) {
  if (rerun_) {
    // A restore asked for during another's rerun.
    host_ = rerun_->host;
    rerun_.reset();
  }
  clearLog();
  {
    std::lock_guard lock(eventsMutex_);
    events_.assign(log.delivered.begin(), log.delivered.end());
    queuedCount_.store(events_.size(), std::memory_order_release);
    rerunFlag_ = true;
  }
  Rerun rerun;
  rerun.stopAt = stopAt;
  rerun.jumps = std::move(log.jumps);
  rerun.queued = std::move(queued);
  rerun.done = std::move(done);
  rerun.host = host_;
  rerun_ = std::move(rerun);
  host_ = &defaultHost_;
}

void Machine::endRerun() {
  Rerun rerun = std::move(*rerun_);
  rerun_.reset();
  host_ = rerun.host;
  const Nanos now = timeline_.now();
  {
    std::lock_guard lock(eventsMutex_);
    events_.assign(rerun.queued.begin(), rerun.queued.end());
    for (HostEvent e : pushedMeanwhile_) {
      e.time = std::max(e.time, now);
      auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                                 [](Nanos t, const HostEvent& q) { return t < q.time; });
      events_.insert(at, e);
    }
    pushedMeanwhile_.clear();
    queuedCount_.store(events_.size(), std::memory_order_release);
    rerunFlag_ = false;
  }
  // The wall clock of real pacing goes on from this moment.
  timeline_.restart(now);
  SpeakerTimer speaker = speaker_;
  speaker.runTo(SpeakerTimer::TickAt(now));
  host_->restored(now, speaker);
  host_->graphicsMode(graph_.active);
  if (rerun.done) rerun.done();
}

void Machine::finishRerun() {
  if (rerun_) endRerun();
}

void Machine::releaseKeysNotHeld(const std::function<bool(int key)>& hostHolds) {
  for (int key = 0; key < 256; ++key) {
    if ((heldKeys_[key / 8] >> (key % 8) & 1) == 0 || hostHolds(key)) continue;
    if (key & 0x80) pushEvent({-1, HostEvent::Kind::ScanCode, 0xE0, false});
    pushEvent(
        {-1, HostEvent::Kind::ScanCode, static_cast<std::uint8_t>((key & 0x7F) | 0x80), false});
  }
}

void Machine::continuePlayedBackWait() {
  if (config_.continueAfter <= 0) return;
  beginWait();
  const Nanos until = timeline_.now() + config_.continueAfter;
  waitFor(
      [&] { return timeline_.now() >= until || keyboard_.pendingScan != 0 || !keyboard_.empty(); });
}

bool Machine::waitFor(const std::function<bool()>& ready) {
  beginWait();
  // A program polling a real PC sees each key event before the next one comes in: here the
  // events come one at a time and the wait looks after each, so that the release of a key that
  // was tapped faster than the machine looked cannot take its character away unseen.
  struct OneEventAtATime {
    Machine& m;
    bool wasOn;
    explicit OneEventAtATime(Machine& machine) : m(machine), wasOn(machine.oneEventAtATime_) {
      m.oneEventAtATime_ = true;
    }
    ~OneEventAtATime() { m.oneEventAtATime_ = wasOn; }
    OneEventAtATime(const OneEventAtATime&) = delete;
    OneEventAtATime& operator=(const OneEventAtATime&) = delete;
  } oneAtATime(*this);
  delivered_ = false;
  interruptPoint();
  for (;;) {
    if (ready()) return true;
    if (delivered_) {
      delivered_ = false;
      interruptPoint();
      continue;
    }
    const auto next = nextEventTime();
    if (next) {
      advanceTo(std::max(*next, timeline_.now()));
    } else if (config_.liveInput) {
      // Keep the display running while waiting for the host: in simulated time a host that
      // drives the machine retrace by retrace (the libretro core) supplies the input between two.
      advanceTo(RetraceTiming::retraceStart(nextRetrace_));
    } else {
      return false;  // no source can supply what is awaited
    }
  }
}

Machine& CurrentMachine() {
  return *current;
}
bool HasCurrentMachine() {
  return current != nullptr;
}

// The coprocessor starts rounding to nearest, ties to even, and the program never changes that;
// its rounding (rintl) relies on the host thread doing the same.
MachineScope::MachineScope(Machine& machine)
    : previous_(current), previousRounding_(HostRounding()) {
  current = &machine;
  if (previousRounding_ != FE_TONEAREST) SetHostRounding(FE_TONEAREST);
}
MachineScope::~MachineScope() {
  current = previous_;
  if (previousRounding_ != FE_TONEAREST) SetHostRounding(previousRounding_);
}

}  // namespace pc
