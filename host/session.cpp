#include "host/session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "game/program.h"
#include "host/data_dir.h"
#include "host/fanout_seam.h"
#include "host/files/file_errors.h"
#include "host/files/file_identity.h"
#include "host/replay/replay_reader.h"
#include "host/replay/replay_writer.h"
#include "host/replay/run_monitor.h"
#include "host/screen_capture.h"
#include "host/speaker_synth.h"
#include "host/state_file.h"
#include "host/state_sound.h"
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

namespace {

// Every file the run will write, named as its option, for the checks before any is opened.
std::vector<NamedFile> Outputs(const Options& options) {
  std::vector<NamedFile> outputs;
  if (options.record) outputs.push_back({"--record " + options.record->string(), *options.record});
  if (options.trace) outputs.push_back({"--trace " + options.trace->string(), *options.trace});
  if (options.wav) outputs.push_back({"--wav " + options.wav->string(), *options.wav});
  for (const ScreenAt& s : options.screens) {
    outputs.push_back({"--screen-at " + std::to_string(s.frame) + ":" + s.file.string(), s.file});
  }
  for (const ScreenAt& s : options.saveStates) {
    outputs.push_back({"--save-state " + std::to_string(s.frame) + ":" + s.file.string(), s.file});
  }
  return outputs;
}

// Both the screens and the states of chosen frames hear the frames begin and end.
class FrameListeners final : public FrameListener {
 public:
  void add(FrameListener* listener) {
    if (listener) listeners_.push_back(listener);
  }
  bool empty() const { return listeners_.empty(); }
  void frameBegan(std::int64_t frame) override {
    for (FrameListener* l : listeners_) l->frameBegan(frame);
  }
  void frameClosed(std::int64_t frame, bool finished) override {
    for (FrameListener* l : listeners_) l->frameClosed(frame, finished);
  }

 private:
  std::vector<FrameListener*> listeners_;
};

// A message of the replay reader: one about a line names the file first.
std::string ReplayMessage(const std::filesystem::path& file, const std::string& message) {
  return message.starts_with("line ") ? file.string() + ": " + message : message;
}

// The folder an output goes to must be there to be written in.
std::optional<std::string> CheckFolders(const std::vector<NamedFile>& outputs) {
  namespace fs = std::filesystem;
  for (const NamedFile& out : outputs) {
    std::error_code ec;
    const fs::path folder = fs::absolute(out.path, ec).parent_path();
    if (fs::is_directory(out.path, ec))
      return "cannot write " + out.path.string() + ": it is a folder";
    if (!fs::is_directory(folder, ec)) return CannotOpenText("cannot write", out.path, ENOENT);
  }
  return std::nullopt;
}

}  // namespace

int RunSession(const Options& options, const Backend& backend, pc::ProgramEnd* programEnd) {
  std::string error;
  std::error_code ec;
  std::optional<std::filesystem::path> dir;
  if (!backend.folder) {
    dir = FindDataDir(options.dir, ExecutablePath(), error);
    if (!dir) {
      Say(error);
      return 2;
    }
  }

  // The replay's header is read now, its lines as the run reaches them.
  std::unique_ptr<ReplayReader> replay;
  if (options.replay) {
    replay = std::make_unique<ReplayReader>(*options.replay);
    if (replay->interrupted() && backend.stopSignal && *backend.stopSignal) {
      return 128 + *backend.stopSignal;
    }
    if (replay->failed()) {
      Say(ReplayMessage(*options.replay, replay->error()));
      return 2;
    }
  }

  // The state the run starts from: --load-state's, or the one a recording of version 2 holds.
  std::shared_ptr<const prog::State> start = backend.startState;
  const prog::StateBytes* startBytes = nullptr;
  std::optional<prog::StateBytes> loaded;
  if (options.loadState) {
    loaded = ReadStateFile(*options.loadState, error);
    if (!loaded) {
      Say(error);
      return 2;
    }
  }
  if (replay && replay->header().state) {
    if (loaded) {
      Say("--load-state cannot be combined with a replay that starts from a state of its own");
      return 2;
    }
    loaded = *replay->header().state;
  }
  if (loaded) {
    start = prog::ReadState(*loaded, backend.folder ? *backend.folder : pc::DosFolder(*dir), error);
    if (!start) {
      Say((options.loadState ? *options.loadState : *options.replay).string() + ": " + error);
      return 2;
    }
    startBytes = &*loaded;
  }
  // The sound the state kept, for a WAV file that goes on from it.
  std::optional<SpeakerSynth::Memory> startSound;
  if (loaded && !start->hostPart.empty()) {
    startSound = DecodeStateSound(start->hostPart, SpeakerSynth::kDefaultSampleRate, error);
    if (!startSound) {
      Say((options.loadState ? *options.loadState : *options.replay).string() + ": " + error);
      return 2;
    }
  }

  // Every output is checked before any is opened, and opened beside its place before any takes
  // it: a run that cannot start leaves every file as it was.
  const std::vector<NamedFile> outputs = Outputs(options);
  std::vector<NamedFile> inputs;
  if (options.replay) inputs.push_back({"--replay " + options.replay->string(), *options.replay});
  if (options.loadState) {
    inputs.push_back({"--load-state " + options.loadState->string(), *options.loadState});
  }
  if (auto refused = CheckOutputs(inputs, dir.value_or(std::filesystem::path()), outputs)) {
    Say(*refused);
    return 2;
  }
  if (auto refused = CheckFolders(outputs)) {
    Say(*refused);
    return 2;
  }
  // The screenshots' folder too, although F12 writes there only later, if at all.
  if (options.screenshots && !std::filesystem::is_directory(*options.screenshots, ec)) {
    const bool there = std::filesystem::exists(*options.screenshots, ec);
    Say("--screenshots " + options.screenshots->string() +
        (there ? ": not a folder" : ": no such folder"));
    return 2;
  }

  std::unique_ptr<ReplayWriter> writer;
  if (const auto& path = options.record ? options.record : options.trace) {
    writer = std::make_unique<ReplayWriter>();
    if (!writer->open(*path)) {
      Say(writer->error());
      return 2;
    }
  }

  std::unique_ptr<WavRecorder> wav;
  if (options.wav) {
    wav = std::make_unique<WavRecorder>(AmplitudeForVolume(options.volume));
    if (!wav->open(*options.wav, &error)) {
      Say(error);
      return 2;
    }
  }
  // The outputs take their names together, all or none: a recording once its header is in it
  // (the run's first frame), so that no kill leaves an empty one; the sound file now, or with
  // the recording.
  if (writer && wav) {
    writer->placeWith([&writer, &wav] {
      OutputFile* const both[] = {&writer->file(), &wav->file()};
      return Place(both);
    });
  } else if (wav && !wav->place()) {
    Say(wav->error());
    return 2;
  }

  // The states a run saves keep its sound: without a WAV file, a synthesiser of its own that
  // writes nowhere.
  std::unique_ptr<WavRecorder> soundForStates;
  if (!wav && !options.saveStates.empty()) soundForStates = std::make_unique<WavRecorder>();
  WavRecorder* const sound = wav ? wav.get() : soundForStates.get();
  if (sound && startSound) sound->resumeFrom(*startSound);

  OutputFailures failures;
  ScreenCapture screens(options.screens, &failures);
  StateCapture savedStates(options.saveStates, &failures);
  if (sound && !options.saveStates.empty()) {
    savedStates.setHostPart(
        [sound] { return EncodeStateSound(sound->sampleRate(), sound->memory()); });
  }
  FanoutSeam seam;
  seam.add(backend.seam);
  if (!options.screens.empty()) seam.add(&screens);
  if (!options.saveStates.empty()) seam.add(&savedStates);
  if (sound) seam.add(sound);
  FrameListeners listeners;
  if (!options.screens.empty()) listeners.add(&screens);
  if (!options.saveStates.empty()) listeners.add(&savedStates);

  pc::MachineConfig config;
  config.pacing = backend.pacing;
  config.startTimeOfDay = options.timeOfDay ? *options.timeOfDay : HostTimeOfDay();
  config.currentDirectory = backend.folder ? *backend.folder : pc::DosFolder(*dir);
  config.lineInput =
      backend.lineInput.value_or(backend.liveInput ? pc::MachineConfig::LineInput::Keyboard
                                                   : pc::MachineConfig::LineInput::Host);
  config.readLine = backend.readLine;
  config.liveInput = backend.liveInput;
  config.continueWaits = replay != nullptr;
  config.continueAfter = backend.playedBackHold;
  config.echoConsole = backend.echoConsole;
  config.seed = options.seed ? options.seed : replay ? replay->header().seed : std::nullopt;

  MonitorConfig watch;
  watch.replay = replay.get();
  watch.check = !options.noCheck;
  watch.writer = writer.get();
  watch.player = backend.player;
  watch.listener = listeners.empty() ? nullptr : &listeners;
  watch.startState = startBytes;
  if (replay) {
    watch.reopenReplay = [&] {
      replay = std::make_unique<ReplayReader>(*options.replay);
      return replay.get();
    };
  }
  watch.outputs = &failures;
  watch.frameLimit = options.frames;
  watch.stopSignal = backend.stopSignal;
  watch.onEnding = backend.onEnding;
  watch.onFrameEnd = backend.onFrameEnd;
  RunMonitor monitor(watch);

  int exitCode = 0;
  {
    pc::Machine machine(config, &seam);
    pc::MachineScope current(machine);
    if (backend.onStart) backend.onStart(machine);
    // Kept until onEnd has returned: a backend may take the state of the program's end there.
    std::unique_ptr<prog::RunStates> states;
    if (backend.onStates || start || !options.saveStates.empty()) {
      states = std::make_unique<prog::RunStates>();
      savedStates.setStates(states.get());
      if (backend.onStates) backend.onStates(*states);
    }
    struct EndNotice {
      explicit EndNotice(const std::function<void()>& f) : onEnd(f) {}
      ~EndNotice() {
        if (onEnd) onEnd();
      }
      EndNotice(const EndNotice&) = delete;
      EndNotice& operator=(const EndNotice&) = delete;
      const std::function<void()>& onEnd;
    } endNotice(backend.onEnd);
    const pc::ProgramEnd end = prog::RunProgram(&monitor, states.get(), start);
    if (programEnd) *programEnd = end;
    exitCode = monitor.finish(end);
    screens.programEnded(machine.vga());
    savedStates.programEnded();
    // A sound file that could not take its name with the recording says nothing more.
    if (wav && !wav->finish(machine.now(), &error) && !(writer && writer->failed())) {
      failures.add(error);
    }
  }
  if (writer && !writer->finish() && exitCode != 3) exitCode = 2;

  if (replay && !replay->warning().empty()) Say(ReplayMessage(*options.replay, replay->warning()));
  const bool stopped = backend.stopSignal && *backend.stopSignal;
  if (replay && replay->interrupted() && stopped) {
    // A signal ended the wait for the replay's next line: a stop, not a bad replay.
    if (exitCode == 2) exitCode = 128 + *backend.stopSignal;
  } else if (replay && replay->failed()) {
    Say(ReplayMessage(*options.replay, replay->error()));
  }
  if (!monitor.difference().empty()) {
    Say(options.replay->string() + ": " + monitor.difference());
  }
  if (writer && writer->failed()) Say(writer->error());
  if (failures.any()) {
    Say(failures.first());
    if (exitCode != 3) exitCode = 2;
  }
  if (!options.screens.empty() && !screens.report() && exitCode == 0) exitCode = 2;
  if (!options.saveStates.empty() && !savedStates.report() && exitCode == 0) exitCode = 2;
  return exitCode;
}

}  // namespace host
