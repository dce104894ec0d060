#include "host/libretro/program_thread.h"

#include <cstdio>
#include <exception>
#include <limits>

#include "host/session.h"

namespace host {

ProgramThread::ProgramThread(Options options, pc::HostSeam& seam,
                             std::function<void(pc::Machine&)> atEnd,
                             std::optional<pc::DosFolder> folder)
    : seam_(seam),
      atEnd_(std::move(atEnd)),
      thread_([this, o = std::move(options), f = std::move(folder)] { run(o, f); }) {}

namespace {

constexpr std::int64_t kEverything = std::numeric_limits<std::int64_t>::max();

}  // namespace

ProgramThread::~ProgramThread() {
  {
    std::lock_guard lock(machineMutex_);
    stopping_ = true;
    if (machine_) machine_->requestStop(0);
  }
  passable_ = kEverything;
  passable_.notify_all();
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
  backend.onEnding = [this](prog::Ending how) {
    if (how == prog::Ending::GameOver) gameOver_ = true;
  };
  backend.onEnd = [this] {
    pc::Machine* machine = nullptr;
    {
      std::lock_guard lock(machineMutex_);
      machine = machine_;
      machine_ = nullptr;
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
  reached_ = kEverything;
  reached_.notify_all();
}

void ProgramThread::retrace(std::int64_t index, const pc::Monitor& monitor) {
  seam_.retrace(index, monitor);
  reached_ = index;
  reached_.notify_all();
  for (std::int64_t passable = passable_; passable <= index; passable = passable_) {
    passable_.wait(passable);
  }
}

void ProgramThread::runTo(std::int64_t index) {
  if (index > passable_.load(std::memory_order_relaxed)) {
    passable_ = index;
    passable_.notify_all();
  }
  for (std::int64_t reached = reached_; reached < index; reached = reached_) reached_.wait(reached);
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
