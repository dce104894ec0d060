#include "host/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "game/program.h"
#include "host/data_dir.h"
#include "host/fanout_seam.h"
#include "host/replay/replay_file.h"
#include "host/replay/replay_writer.h"
#include "host/replay/run_monitor.h"
#include "host/screen_capture.h"
#include "host/speaker_synth.h"
#include "host/wav_writer.h"

namespace host {

namespace {

void Say(const std::string& message) {
  std::fprintf(stderr, "splitshot: %s\n", message.c_str());
}

}  // namespace

std::int64_t HostTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 +
         std::clamp<std::int64_t>(hundredths, 0, 99);
}

int RunSession(const Options& options, const Backend& backend, pc::ProgramEnd* programEnd) {
  std::string error;
  const auto dir = FindDataDir(options.dir, ExecutablePath(), error);
  if (!dir) {
    Say(error);
    return 2;
  }

  // The whole replay is read and checked before the program starts.
  std::optional<Replay> replay;
  if (options.replay) {
    replay = LoadReplay(*options.replay, error);
    if (!replay) {
      Say(error);
      return 2;
    }
  }

  std::unique_ptr<ReplayWriter> writer;
  if (const auto& path = options.record ? options.record : options.trace) {
    writer = std::make_unique<ReplayWriter>(*path);
    if (!writer->ok()) {
      Say(writer->error());
      return 2;
    }
  }

  std::unique_ptr<WavRecorder> wav;
  if (options.wav) {
    wav = std::make_unique<WavRecorder>(AmplitudeForVolume(options.volume));
    if (!wav->open(*options.wav, &error)) {
      Say("--wav " + options.wav->string() + ": " + error);
      return 2;
    }
  }

  ScreenCapture screens(options.screens);
  FanoutSeam seam;
  seam.add(backend.seam);
  if (!options.screens.empty()) seam.add(&screens);
  if (wav) seam.add(wav.get());

  pc::MachineConfig config;
  config.pacing = backend.pacing;
  config.startTimeOfDay = options.timeOfDay ? *options.timeOfDay : HostTimeOfDay();
  config.currentDirectory = *dir;
  config.lineInput =
      backend.lineInput.value_or(backend.liveInput ? pc::MachineConfig::LineInput::Keyboard
                                                   : pc::MachineConfig::LineInput::Host);
  config.readLine = backend.readLine;
  config.liveInput = backend.liveInput;
  config.continueWaits = replay.has_value();
  config.continueAfter = backend.playedBackHold;
  config.echoConsole = backend.echoConsole;
  config.seed = options.seed ? options.seed : replay ? replay->header.seed : std::nullopt;

  MonitorConfig watch;
  watch.replay = replay ? &*replay : nullptr;
  watch.check = !options.noCheck;
  watch.writer = writer.get();
  watch.player = backend.player;
  watch.listener = options.screens.empty() ? nullptr : &screens;
  watch.frameLimit = options.frames;
  watch.stopSignal = backend.stopSignal;
  watch.onEnding = backend.onEnding;
  RunMonitor monitor(watch);

  int exitCode = 0;
  {
    pc::Machine machine(config, &seam);
    pc::MachineScope current(machine);
    if (backend.onStart) backend.onStart(machine);
    struct EndNotice {
      explicit EndNotice(const std::function<void()>& f) : onEnd(f) {}
      ~EndNotice() {
        if (onEnd) onEnd();
      }
      EndNotice(const EndNotice&) = delete;
      EndNotice& operator=(const EndNotice&) = delete;
      const std::function<void()>& onEnd;
    } endNotice(backend.onEnd);
    const pc::ProgramEnd end = prog::RunProgram(&monitor);
    if (programEnd) *programEnd = end;
    exitCode = monitor.finish(end);
    screens.programEnded(machine.vga());
    if (wav && !wav->finish(machine.now(), &error)) Say("--wav: " + error);
  }

  if (!monitor.difference().empty()) {
    Say(options.replay->string() + ": " + monitor.difference());
  }
  if (!options.screens.empty()) screens.report();
  return exitCode;
}

}  // namespace host
