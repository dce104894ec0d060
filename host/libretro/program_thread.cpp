#include "host/libretro/program_thread.h"

#include <cstdio>
#include <exception>

#include "host/session.h"

namespace host {

ProgramThread::ProgramThread(Options options, pc::HostSeam& seam,
                             std::function<void(pc::Machine&)> atEnd,
                             std::optional<pc::DosFolder> folder)
    : seam_(seam),
      atEnd_(std::move(atEnd)),
      thread_([this, o = std::move(options), f = std::move(folder)] { run(o, f); }) {}

ProgramThread::~ProgramThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (machine_) machine_->requestStop(0);
  }
  changed_.notify_all();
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
    std::lock_guard lock(mutex_);
    machine_ = &machine;
    if (stopping_) machine.requestStop(0);
  };
  backend.onEnding = [this](prog::Ending how) {
    if (how == prog::Ending::GameOver) gameOver_ = true;
  };
  backend.onEnd = [this] {
    pc::Machine* machine = nullptr;
    {
      std::lock_guard lock(mutex_);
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
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    exitCode_ = exitCode;
  }
  changed_.notify_all();
}

void ProgramThread::retrace(std::int64_t index, const pc::Monitor& monitor) {
  seam_.retrace(index, monitor);
  std::unique_lock lock(mutex_);
  reached_ = index;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || index < passable_; });
}

void ProgramThread::runTo(std::int64_t index) {
  std::unique_lock lock(mutex_);
  passable_ = std::max(passable_, index);
  changed_.notify_all();
  changed_.wait(lock, [&] { return ended_ || reached_ >= index; });
}

bool ProgramThread::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

int ProgramThread::exitCode() const {
  std::lock_guard lock(mutex_);
  return exitCode_;
}

void ProgramThread::push(const pc::HostEvent& event) {
  std::lock_guard lock(mutex_);
  if (machine_) machine_->pushEvent(event);
}

}  // namespace host
