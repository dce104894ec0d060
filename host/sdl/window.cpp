#include "host/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/fanout_seam.h"
#include "host/sdl/audio.h"
#include "host/sdl/away_pause.h"
#include "host/sdl/controller.h"
#include "host/sdl/end_screen.h"
#include "host/sdl/input.h"
#include "host/sdl/machine_link.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/video.h"
#include "host/sdl/window_seam.h"
#include "host/sdl/window_states.h"
#include "host/sdl/window_stats.h"
#include "host/session.h"
#include "host/speaker_synth.h"
#include "host/stop_signals.h"

namespace host {

namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct SdlScope {
  SdlScope() = default;
  ~SdlScope() { SDL_Quit(); }
  SdlScope(const SdlScope&) = delete;
  SdlScope& operator=(const SdlScope&) = delete;
};

// Without a display SDL falls back on drivers that show nothing; only asked for by name do they
// count as one.
bool HasDisplay() {
  if (std::getenv("SDL_VIDEODRIVER")) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  for (const char* none : {"offscreen", "dummy", "evdev"}) {
    if (std::strcmp(driver, none) == 0) return false;
  }
  return true;
}

// SDL's video and events, with a display to show them on; says why not when there is none.
bool StartSdl() {
  QuietStandardError quiet;
  const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  quiet.end();
  if (started && HasDisplay()) return true;
  std::fprintf(stderr,
               "splitshot: no display to open a window on%s%s; --headless runs without one\n",
               started ? "" : ": ", started ? "" : SDL_GetError());
  return false;
}

// Where a display is named, SDL is all but sure to find one: the program can start while SDL and
// the window come up, which takes a good part of a tenth of a second. Elsewhere SDL may still
// find one (the console's own, through KMS), or none: then the program starts only once there is
// a window, so that it leaves no trace (its console line, a recording) when there is not.
bool DisplayNamed() {
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The event by which the machine's thread wakes the window's: with a new picture the window would
// not look for in time by itself, and at the end. Between them the window has nothing to wait
// for but its own events.
const Uint32 kWakeEvent = SDL_RegisterEvents(1);

void PostWakeEvent() {
  SDL_Event event{};
  event.type = kWakeEvent;
  SDL_PushEvent(&event);  // before SDL has started it goes nowhere; hasEnded() tells the end
}

// How long a played-back run shows its last screen at the game's end waits, unless a key is
// typed: the replay format lets it go on at once, which in a window would end it unseen.
constexpr pc::Nanos kPlayedBackHold = 3'000'000'000;

// The program on a thread of its own, in real time, reaching the window through `seam` and
// `link`; `exitCode` and `end` are its end's, set before the seam hears of the end.
class MachineThread {
 public:
  MachineThread(const Options& options, WindowSeam& seam, WindowStates& states, MachineLink& link)
      : thread_([&options, &seam, &states, &link, this] {
          FanoutSeam seams;
          seams.add(&states);  // first: a rewind asked at a retrace hides that retrace's picture
          seams.add(&seam);
          Backend backend;
          backend.pacing = pc::Pacing::Real;
          backend.seam = &seams;
          backend.liveInput = true;
          backend.stopSignal = StopSignals::caught();
          backend.playedBackHold = kPlayedBackHold;
          pc::Machine* running = nullptr;
          backend.onStart = [&](pc::Machine& machine) {
            running = &machine;
            seam.started(machine.timeline());
            startAudio(&machine.timeline());
            link.attach(machine);
          };
          backend.onStates = [&](prog::RunStates& runStates) {
            if (running) states.attach(*running, runStates);
          };
          if (!options.replay) {
            backend.onEnding = [&seam](prog::Ending how) {
              if (how == prog::Ending::GameOver) seam.waitsForEnter();
            };
          }
          backend.onEnd = [&] {
            states.detach();
            if (running) seam.programEnded(running->textScreen());
            stopAudio();
            link.detach();
          };
          try {
            exitCode_ = RunSession(options, backend, &end_);
          } catch (const std::exception& e) {
            // Out of memory or threads: a resource failure.
            std::fprintf(stderr, "splitshot: %s\n", e.what());
            exitCode_ = 2;
          }
          link.detach();
          seam.ended();
        }) {}
  ~MachineThread() { join(); }
  MachineThread(const MachineThread&) = delete;
  MachineThread& operator=(const MachineThread&) = delete;

  // Once the thread has ended.
  int exitCode() {
    join();
    return exitCode_;
  }
  const pc::ProgramEnd& end() {
    join();
    return end_;
  }
  // The sound, which may come after the program has started: it follows the machine's clock
  // (which stands still while the machine is paused) and stops before the machine is gone.
  void setAudio(Audio* audio) {
    std::lock_guard lock(audioMutex_);
    audio_ = audio;
    if (audio_ && clock_) audio_->start(*clock_);
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  void startAudio(const pc::Timeline* clock) {
    std::lock_guard lock(audioMutex_);
    clock_ = clock;
    if (audio_) audio_->start(*clock_);
  }
  void stopAudio() {
    std::lock_guard lock(audioMutex_);
    if (audio_ && clock_) audio_->stop();
    clock_ = nullptr;
  }

  int exitCode_ = 0;
  pc::ProgramEnd end_;
  std::mutex audioMutex_;
  Audio* audio_ = nullptr;               // guarded by audioMutex_
  const pc::Timeline* clock_ = nullptr;  // guarded by audioMutex_; the running machine's
  std::thread thread_;
};

// The window's thread: SDL's events to the machine and the window, the machine's pictures to the
// window, until the program ends.
class EventLoop {
 public:
  EventLoop(const Options& options, Video& video, MachineLink& link, WindowSeam& seam,
            WindowStates& states, Audio* audio)
      : video_(video),
        link_(link),
        seam_(seam),
        states_(states),
        audio_(audio),
        folder_(options.screenshots.value_or(".")),
        input_([&link](const pc::HostEvent& event) { link.push(event); }),
        away_(link, !options.noPause),
        controllers_([this](const std::set<int>& usages) { input_.padHeld(usages, NowNs()); },
                     [this](bool on) { rewind(on); }) {}

  void run(WindowStats& stats);
  ShownScreen& screen() { return screen_; }

 private:
  bool handle(const SDL_Event& event, WindowStats& stats);  // false once the program has ended
  void screenshot();
  void rewind(bool on);
  // Says in the title what a state key did, for a moment.
  void tell(const std::string& what);
  void showTitle();

  Video& video_;
  MachineLink& link_;
  WindowSeam& seam_;
  WindowStates& states_;
  Audio* audio_;
  std::string told_;  // what a state key did, said until toldUntil_
  WindowSeam::Clock::time_point toldUntil_;
  std::filesystem::path folder_;
  Input input_;
  AwayPause away_;
  Controllers controllers_;
  ShownScreen screen_;
  std::string title_ = "splitshot";
};

// SDL's own wait counts whole milliseconds: it ends up to this much before the moment to present
// at; the rest is slept precisely.
constexpr auto kEarly = std::chrono::milliseconds(1);
// A picture made ready ahead of its retrace is shown this long before it: the program has drawn
// it and only waits for the retrace, and a PC's monitor shows what is drawn as its beam reaches
// it, the rows the game draws in mostly within that same refresh, not a refresh later. Of the
// 14.3 ms between retraces, what is left gives the machine's thread time to wake and draw.
constexpr auto kShownAhead = std::chrono::milliseconds(10);

// How long before its retrace the window's thread must see a picture to show it on time.
constexpr auto kLead = kShownAhead + kEarly;

void EventLoop::run(WindowStats& stats) {
  using Clock = WindowSeam::Clock;
  // When the game's next picture is likely to be due: two retraces after the last, as the game
  // draws. The window looks for it then by itself, and the machine's thread need not wake it
  // through the display's connection (a round trip through the X server each time).
  std::optional<Clock::time_point> expected;
  for (bool running = !seam_.hasEnded(); running;) {
    // A signal may reach another thread, and SDL's quit event then waits for the next event:
    // the loop looks at least every 100 ms.
    if (*StopSignals::caught()) link_.stop(StopSignals::exitCode());
    const Clock::time_point now = Clock::now();
    // A picture not shown yet is shown a fixed time before its retrace (at once if that has
    // passed).
    std::optional<Clock::time_point> wakeAt = seam_.nextLook(screen_, expected);
    if (const auto due = input_.repeatDue()) {
      const Clock::time_point repeat{std::chrono::nanoseconds(*due)};
      wakeAt = wakeAt ? std::min(*wakeAt, repeat) : repeat;
    }
    int timeout = 100;
    if (wakeAt) {
      // Rounded up: a wait that ended short of `wakeAt` would find nothing to do and come back
      // at once, again and again.
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
      timeout = static_cast<int>(std::clamp<std::int64_t>(ms, 0, 100));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
      running = handle(event, stats);
      while (running && SDL_PollEvent(&event)) running = handle(event, stats);
    }
    input_.flush();
    input_.repeat(NowNs());
    if (const auto saved = states_.poll()) tell(*saved);
    showTitle();
    if (seam_.take(screen_, Clock::now() + kLead)) {
      // The machine may have drawn it well ahead of the clock: it is shown a fixed time before
      // its retrace, at a steady pace.
      if (screen_.due) std::this_thread::sleep_until(*screen_.due - kShownAhead);
      video_.show(screen_.picture);
      stats.presented(screen_.picture, Clock::now());
      expected.reset();
      if (screen_.due && screen_.picture.mode == pc::MonitorPicture::Mode::Graphics) {
        using pc::RetraceTiming;
        const std::int64_t r = screen_.picture.retrace;
        expected = *screen_.due + std::chrono::nanoseconds(RetraceTiming::retraceStart(r + 2) -
                                                           RetraceTiming::retraceStart(r));
      }
    } else if (expected && Clock::now() >= *expected - kLead) {
      expected.reset();  // it did not come: the machine's thread wakes the window when it does
    }
  }
}

bool EventLoop::handle(const SDL_Event& event, WindowStats& stats) {
  if (event.type == kWakeEvent) return !seam_.hasEnded();
  switch (event.type) {
    case SDL_KEYDOWN:
      if (!event.key.repeat) stats.inputDown(false);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      stats.inputDown(true);
      break;
    case SDL_QUIT:  // the window closed (exit code 0), Ctrl+C or SIGTERM (130, 143)
      link_.stop(StopSignals::exitCode());
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) link_.stop(0);
      away_.handle(event.window);
      video_.windowEvent(event.window);
      break;
    default:
      break;
  }
  controllers_.handle(event);
  switch (input_.handle(event, NowNs())) {
    case Input::Action::ToggleFullscreen:
      video_.toggleFullscreen();
      break;
    case Input::Action::Screenshot:
      screenshot();
      break;
    case Input::Action::SaveState:
      states_.save();
      break;
    case Input::Action::LoadState:
      states_.hostHolds(input_.heldPcKeys());
      tell(states_.load());
      break;
    case Input::Action::Rewind:
      rewind(true);
      break;
    case Input::Action::RewindEnd:
      rewind(false);
      break;
    case Input::Action::None:
      break;
  }
  return true;
}

void EventLoop::rewind(bool on) {
  if (on == states_.rewinding()) return;
  if (on && !states_.refusal().empty()) {
    tell("no rewind: " + states_.refusal());
    return;
  }
  states_.hostHolds(input_.heldPcKeys());
  states_.setRewinding(on);
  seam_.holdPictures(on);
  if (audio_) audio_->setQuiet(on);
  if (on) {
    told_.clear();
  } else {
    tell("rewound");
  }
}

void EventLoop::tell(const std::string& what) {
  std::printf("splitshot: %s\n", what.c_str());
  std::fflush(stdout);
  told_ = what;
  toldUntil_ = WindowSeam::Clock::now() + std::chrono::seconds(2);
}

// The title says what the game waits for when that is not plain: the player to come back, or
// Enter at game over, where the game gives no word of its own; and for a moment what a state key
// did.
void EventLoop::showTitle() {
  if (!told_.empty() && WindowSeam::Clock::now() >= toldUntil_) told_.clear();
  std::string title = "splitshot";
  if (away_.paused()) {
    title += " (paused)";
  } else if (states_.rewinding()) {
    title += " (rewinding)";
  } else if (!told_.empty()) {
    title += " (" + told_ + ")";
  } else if (seam_.waitingForEnter()) {
    title += " (Game over: Enter leaves)";
  }
  if (title == title_) return;
  title_ = title;
  video_.setTitle(title_);
}

void EventLoop::screenshot() {
  std::string error;
  if (const auto file = SaveScreenshot(folder_, screen_.picture, error)) {
    std::printf("splitshot: screenshot %s\n", file->c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "splitshot: no screenshot: %s\n", error.c_str());
  }
}

}  // namespace

int RunWindowed(const Options& options) {
  // Before the machine's thread and SDL start, so that no signal is lost and an ignored one stays
  // ignored: SDL then installs no handlers of its own, and the event loop looks at the signal.
  const StopSignals signals;
  WindowStats stats;
  WindowSeam seam(PostWakeEvent, kLead);
  MachineLink link;
  std::string refusal;
  if (options.replay) {
    refusal = "not while a replay plays";
  } else if (options.record || options.trace) {
    refusal = "not while recording";
  }
  WindowStates states(QuickStateFile(), PostWakeEvent, refusal);
  SdlScope sdl;  // SDL ends after the machine's thread, which may still post to it
  std::optional<MachineThread> machine;
  if (DisplayNamed()) machine.emplace(options, seam, states, link);
  bool started = false;
  {
    const StopSignals::EndAtOnce whileSdlStarts;
    started = StartSdl();
  }
  std::unique_ptr<Video> video;
  if (started) {
    std::string error;
    video = Video::Open(
        {options.fullscreen, options.scale, !options.noAspect, options.integerScaling}, error);
    if (!video) std::fprintf(stderr, "splitshot: cannot open a window: %s\n", error.c_str());
  }
  if (!video) {
    link.stop(0);
    return 1;  // the program, if it started, ends at once
  }
  std::unique_ptr<Audio> audio;
  if (!options.mute) audio = std::make_unique<Audio>(AmplitudeForVolume(options.volume));
  seam.setSpeaker(audio.get());
  if (!machine) machine.emplace(options, seam, states, link);
  machine->setAudio(audio.get());
  EventLoop loop(options, *video, link, seam, states, audio.get());
  loop.run(stats);
  int exitCode = machine->exitCode();
  // A signal after the program's last frame stops the run all the same.
  if (exitCode == 0) exitCode = StopSignals::exitCode();
  if (HoldsEndScreen(machine->end()) && !link.stopAsked()) {
    stats.showing(pc::MonitorPicture::Mode::Text);
    HoldEndScreen(*video, seam, loop.screen(), exitCode);
    if (StopSignals::exitCode() != 0) exitCode = StopSignals::exitCode();
  }
  seam.setSpeaker(nullptr);
  stats.report(audio.get());
  return exitCode;
}

}  // namespace host
