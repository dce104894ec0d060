#include "host/replay/run_monitor.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

std::string EndText(const EndLine& end) {
  std::string text;
  AppendEndLine(text, end);
  text.pop_back();  // the line break
  return text;
}

EndKind KindOf(prog::Ending how) {
  switch (how) {
    case prog::Ending::Escape:
      return EndKind::Escape;
    case prog::Ending::LevelComplete:
      return EndKind::Level;
    case prog::Ending::GameOver:
      return EndKind::GameOver;
  }
  return EndKind::Exit;
}

}  // namespace

RunMonitor::RunMonitor(const MonitorConfig& config) : config_(config) {
  current_.hasClock = current_.hasSounds = current_.hasState = true;
  current_.state.present.set();
}

void RunMonitor::calibrated(std::int32_t& count) {
  if (!restoring_ && config_.replay && config_.replay->header().calibration) {
    count = *config_.replay->header().calibration;
  }
  calibration_ = count;
  // Start-up seeds the generator before it calibrates and draws nothing in between.
  seed_ = pc::CurrentMachine().randomState();
}

void RunMonitor::stop(StopReason reason, int exitCode) {
  stopReason_ = reason;
  pc::StopProgram(exitCode);
}

bool RunMonitor::readPending() {
  if (pending_ != Pending::Unread) return true;
  switch (config_.replay->next()) {
    case ReplayReader::Next::Frame:
      pending_ = Pending::Frame;
      return true;
    case ReplayReader::Next::End:
      pending_ = Pending::Ended;
      return true;
    case ReplayReader::Next::Failed:
      break;
  }
  return false;
}

bool RunMonitor::outputFailed() const {
  return (config_.writer && config_.writer->failed()) ||
         (config_.outputs && config_.outputs->any());
}

void RunMonitor::frameBegin() {
  if (open_) closeFrame(true, true);
  const std::int64_t next = frame_ + 1;
  if (config_.stopSignal && *config_.stopSignal) {
    stop(StopReason::Signal, 128 + *config_.stopSignal);
  }
  if (outputFailed()) stop(StopReason::Output, 2);
  if (config_.frameLimit && next > *config_.frameLimit) stop(StopReason::FrameLimit, 0);
  if (config_.replay) {
    if (!readPending()) {
      // A signal that ended the wait for the next line is a stop like any other.
      if (config_.replay->interrupted() && config_.stopSignal && *config_.stopSignal) {
        stop(StopReason::Signal, 128 + *config_.stopSignal);
      }
      stop(StopReason::BadReplay, 2);
    }
    // A run from a state passes over the replay's lines of the frames before the state's.
    while (pending_ == Pending::Frame && config_.replay->frame().frame < next) {
      pending_ = Pending::Unread;
      if (!readPending()) stop(StopReason::BadReplay, 2);
    }
    if (pending_ == Pending::Ended) {
      const std::optional<EndLine>& end = config_.replay->end();
      if (config_.check && end && end->kind != EndKind::Stopped) {
        difference_ = "frame " + std::to_string(next) + ": the recording ends (" +
                      std::string(EndName(end->kind)) + ") with frame " +
                      std::to_string(config_.replay->lastFrame()) + ", but the run goes on";
        stop(StopReason::Difference, 3);
      }
      // A recording stopped from outside plays back to its last frame and exits 0: its exit
      // code tells how that run was stopped, not how this one ends.
      stop(StopReason::ReplayEnd,
           end && end->exit && end->kind != EndKind::Stopped ? *end->exit : 0);
    }
  }
  frame_ = next;
  if (frame_ == 1) {
    seed_ = pc::CurrentMachine().randomState();
    writeHeader();
  }
  open_ = true;
  current_.frame = frame_;
  current_.key = 0;
  current_.inputs.fill(false);
  current_.clock.clear();
  current_.sounds.clear();
  clockRead_ = 0;
  line_ = nullptr;
  // The pending line is used now or by a later frame; the line after it is read when the next
  // frame begins, after this one has been compared.
  if (pending_ == Pending::Frame && config_.replay->frame().frame == frame_) {
    line_ = &config_.replay->frame();
    pending_ = Pending::Unread;
  }
  if (config_.listener) config_.listener->frameBegan(frame_);
}

void RunMonitor::key(std::uint8_t& character) {
  if (!open_) return;
  if (restoring_) {
  } else if (line_ && line_->key) {
    character = *line_->key;
  } else if (config_.player) {
    config_.player->key(frame_, character);
  }
  current_.key = character;
}

void RunMonitor::input(prog::Input which, bool& value) {
  if (!open_) return;
  const int i = static_cast<int>(which);
  if (restoring_) {
  } else if (line_ && line_->inputs[i]) {
    value = *line_->inputs[i];
  } else if (config_.player) {
    config_.player->input(frame_, which, value);
  }
  current_.inputs[i] = value;
}

void RunMonitor::clock(float& reading) {
  // Readings outside the frames (the speed calibration) are neither replaced nor recorded: the
  // header's calibration stands for them.
  if (!open_) return;
  if (!restoring_ && line_ && line_->hasClock && clockRead_ < line_->clock.size()) {
    reading = std::bit_cast<float>(line_->clock[clockRead_]);
  }
  ++clockRead_;
  current_.clock.push_back(std::bit_cast<std::uint32_t>(reading));
}

bool RunMonitor::watchesClock() const {
  return open_;
}

void RunMonitor::sound(const char* name) {
  if (!open_) return;
  const auto sound = SoundFromName(name);
  if (!sound) {
    std::fprintf(stderr, "splitshot: the game played a sound without a replay name: %s\n", name);
    std::abort();
  }
  current_.sounds.push_back(*sound);
}

void RunMonitor::frameEnd() {
  if (open_) closeFrame(true, true);
  if (config_.onFrameEnd) config_.onFrameEnd();
}

void RunMonitor::ending(prog::Ending how) {
  ending_ = how;
  if (open_) closeFrame(false, true);
  if (config_.onEnding) config_.onEnding(how);
}

void RunMonitor::restored(std::int64_t framesBegun, std::span<const prog::Observation> since) {
  struct Restoring {
    bool& flag;
    explicit Restoring(bool& f) : flag(f) { flag = true; }
    ~Restoring() { flag = false; }
    Restoring(const Restoring&) = delete;
    Restoring& operator=(const Restoring&) = delete;
  } restoring(restoring_);
  open_ = false;
  line_ = nullptr;
  frame_ = framesBegun;
  if (config_.replay && config_.reopenReplay && config_.replay->lastFrame() > framesBegun) {
    config_.replay = config_.reopenReplay();
    pending_ = Pending::Unread;
  }
  // The replay's lines of the frames before the state's checkpoint are passed over.
  while (config_.replay && readPending() && pending_ == Pending::Frame &&
         config_.replay->frame().frame <= frame_) {
    pending_ = Pending::Unread;
  }
  using K = prog::Observation::Kind;
  for (const prog::Observation& o : since) {
    for (std::uint32_t n = 0; n < o.repeat; ++n) {
      switch (o.kind) {
        case K::Calibrated: {
          auto count = static_cast<std::int32_t>(o.value);
          calibrated(count);
          break;
        }
        case K::FrameBegin:
          frameBegin();
          break;
        case K::Key: {
          auto character = static_cast<std::uint8_t>(o.value);
          key(character);
          break;
        }
        case K::Input: {
          bool value = o.value != 0;
          input(static_cast<prog::Input>(o.which), value);
          break;
        }
        case K::Clock: {
          auto reading = std::bit_cast<float>(o.value);
          clock(reading);
          break;
        }
        case K::Sound:
          if (o.which < prog::kSoundNames.size()) sound(prog::kSoundNames[o.which]);
          break;
        case K::FrameEnd:
          frameEnd();
          break;
        case K::Ending:
          ending(static_cast<prog::Ending>(o.which));
          break;
      }
    }
  }
}

void RunMonitor::closeFrame(bool completed, bool running) {
  open_ = false;
  const bool compare = config_.check && line_ && difference_.empty();
  if (config_.writer || (compare && line_->hasState)) CaptureGameState(current_.state.values);
  writeHeader();
  if (config_.writer) config_.writer->frame(current_);
  const bool differs = compare && compareFrame();
  if (config_.listener) config_.listener->frameClosed(frame_, completed);
  if (differs && running) stop(StopReason::Difference, 3);
}

bool RunMonitor::compareFrame() {
  const std::string where = "frame " + std::to_string(frame_) + ": ";
  if (line_->hasSounds && line_->sounds != current_.sounds) {
    difference_ = where + "sounds: recorded " + SoundsText(line_->sounds) + ", produced " +
                  SoundsText(current_.sounds);
    return true;
  }
  if (line_->hasState) {
    const int field = FirstDifference(line_->state, current_.state.values);
    if (field >= 0) {
      difference_ = where + FieldName(field) + ": recorded " +
                    FieldValueText(field, line_->state.values[field]) + ", produced " +
                    FieldValueText(field, current_.state.values[field]);
      return true;
    }
  }
  return false;
}

void RunMonitor::writeHeader() {
  if (!config_.writer || headerWritten_) return;
  headerWritten_ = true;
  if (config_.startState) {
    // The state holds the seed, and the calibration's count if it was made before it.
    ReplayHeader header;
    header.calibration = calibration_;
    header.state = *config_.startState;
    config_.writer->header(header);
    return;
  }
  config_.writer->header({seed_, calibration_, std::nullopt});
}

int RunMonitor::finish(const pc::ProgramEnd& end) {
  const bool stoppedFromOutside =
      end.kind == pc::ProgramEnd::Kind::Stopped && stopReason_ == StopReason::None;
  if (open_) {
    // A frame that the program's own end cut short (a run-time stop) is part of the run; one
    // cut short from outside (the window closed) is not, since played back it would not stop
    // at the same point.
    if (stoppedFromOutside) {
      open_ = false;
    } else {
      closeFrame(false, false);
    }
  }
  writeHeader();
  EndLine produced;
  produced.exit = end.exitCode;
  switch (end.kind) {
    case pc::ProgramEnd::Kind::RuntimeError:
      produced.kind = EndKind::Error;
      produced.error = end.error;
      break;
    case pc::ProgramEnd::Kind::Stopped:
      produced.kind = EndKind::Stopped;
      // Stopped from outside at the level-complete or game-over wait, the game had already
      // decided how it ends: that is its end, and a play-back ends the same way.
      if (stoppedFromOutside && ending_ && *ending_ != prog::Ending::Escape) {
        produced.kind = KindOf(*ending_);
        produced.exit = 0;
      }
      break;
    case pc::ProgramEnd::Kind::Exit:
      produced.kind = ending_ ? KindOf(*ending_) : EndKind::Exit;
      break;
  }
  // The file format knows five ends; a program that exits with a code before its frame loop
  // (graphics that cannot start: exit code 1) is none of them, so its recording has no end
  // line, as a recording cut short.
  if (config_.writer && produced.kind != EndKind::Exit) config_.writer->end(produced);

  if (!difference_.empty()) return 3;
  if (stopReason_ == StopReason::BadReplay || stopReason_ == StopReason::Output || outputFailed()) {
    return 2;
  }
  if (stoppedFromOutside || stopReason_ == StopReason::Signal ||
      stopReason_ == StopReason::FrameLimit || !config_.replay || !config_.check) {
    return end.exitCode;
  }
  if (!readPending()) return 2;
  if (pending_ == Pending::Frame) {
    difference_ = "frame " + std::to_string(config_.replay->frame().frame) +
                  ": in the recording, but the run ended (" + std::string(EndName(produced.kind)) +
                  ") with frame " + std::to_string(frame_);
    return 3;
  }
  if (const auto& recorded = config_.replay->end()) {
    const bool same =
        recorded->kind == produced.kind &&
        (!recorded->error || recorded->error == produced.error) &&
        (recorded->kind == EndKind::Stopped || !recorded->exit || recorded->exit == produced.exit);
    if (!same) {
      difference_ = "end: recorded " + EndText(*recorded) + ", produced " + EndText(produced);
      return 3;
    }
  }
  return end.exitCode;
}

}  // namespace host
