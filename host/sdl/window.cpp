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
#include <optional>
#include <thread>

#include "host/sdl/audio.h"
#include "host/sdl/input.h"
#include "host/sdl/machine_link.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/video.h"
#include "host/sdl/window_seam.h"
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

// The events by which the machine's thread wakes the window's.
struct WakeEvents {
  Uint32 screenChanged = SDL_RegisterEvents(2);
  Uint32 programEnded = screenChanged + 1;

  static void post(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }
};

// The program on a thread of its own, in real time, reaching the window through `seam` and
// `link`; `exitCode` is its end's, set before programEnded is posted.
std::thread StartMachine(const Options& options, WindowSeam& seam, Audio* audio, MachineLink& link,
                         const WakeEvents& wake, int& exitCode) {
  return std::thread([&options, &seam, audio, &link, &wake, &exitCode] {
    Backend backend;
    backend.pacing = pc::Pacing::Real;
    backend.seam = &seam;
    backend.liveInput = true;
    backend.stopSignal = StopSignals::caught();
    backend.onStart = [&](pc::Machine& machine) {
      if (audio) audio->start(machine.timeline().wallAt(0));
      link.attach(machine);
    };
    backend.onEnd = [&] { link.detach(); };
    try {
      exitCode = RunSession(options, backend);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "splitshot: %s\n", e.what());
      exitCode = 1;
    }
    link.detach();
    WakeEvents::post(wake.programEnded);
  });
}

// The window's thread: SDL's events to the machine and the window, the machine's pictures to the
// window, until the program ends.
class EventLoop {
 public:
  EventLoop(const Options& options, Video& video, MachineLink& link, WindowSeam& seam,
            const WakeEvents& wake, std::atomic<bool>& changePosted)
      : video_(video),
        link_(link),
        seam_(seam),
        wake_(wake),
        changePosted_(changePosted),
        folder_(options.screenshots.value_or(".")),
        input_([&link](const pc::HostEvent& event) { link.push(event); }) {}

  void run(WindowStats& stats);

 private:
  bool handle(const SDL_Event& event);  // false once the program has ended
  void screenshot();

  Video& video_;
  MachineLink& link_;
  WindowSeam& seam_;
  const WakeEvents& wake_;
  std::atomic<bool>& changePosted_;
  std::filesystem::path folder_;
  Input input_;
  ShownScreen screen_;
};

void EventLoop::run(WindowStats& stats) {
  for (bool running = true; running;) {
    // A signal may reach another thread, and SDL's quit event then waits for the next event:
    // the loop looks at least every 100 ms.
    if (*StopSignals::caught()) link_.stop(StopSignals::exitCode());
    int timeout = 100;
    if (const auto due = input_.repeatDue()) {
      timeout =
          static_cast<int>(std::clamp<std::int64_t>((*due - NowNs()) / 1'000'000 + 1, 0, 100));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
      running = handle(event);
      while (running && SDL_PollEvent(&event)) running = handle(event);
    }
    input_.flush();
    input_.repeat(NowNs());
    if (seam_.take(screen_)) {
      video_.show(screen_.picture);
      stats.shown(screen_);
    }
  }
}

bool EventLoop::handle(const SDL_Event& event) {
  if (event.type == wake_.programEnded) return false;
  if (event.type == wake_.screenChanged) {
    changePosted_ = false;
    return true;
  }
  switch (event.type) {
    case SDL_QUIT:  // the window closed (exit code 0), Ctrl+C or SIGTERM (130, 143)
      link_.stop(StopSignals::exitCode());
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) link_.stop(0);
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        video_.redraw();
      }
      break;
    default:
      break;
  }
  switch (input_.handle(event, NowNs())) {
    case Input::Action::ToggleFullscreen:
      video_.toggleFullscreen();
      break;
    case Input::Action::Screenshot:
      screenshot();
      break;
    case Input::Action::None:
      break;
  }
  return true;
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
  const bool started = StartSdl();
  SdlScope sdl;
  // After SDL_Init, so that SDL's own handlers (a quit event) are called after ours.
  const StopSignals signals;
  if (!started) return 1;
  std::string error;
  auto video = Video::Open(
      {options.fullscreen, options.scale, !options.noAspect, options.integerScaling}, error);
  if (!video) {
    std::fprintf(stderr, "splitshot: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<Audio> audio;
  if (!options.mute) audio = std::make_unique<Audio>(AmplitudeForVolume(options.volume));

  const WakeEvents wake;
  std::atomic<bool> changePosted{false};
  WindowSeam seam(
      [&] {
        if (!changePosted.exchange(true)) WakeEvents::post(wake.screenChanged);
      },
      audio.get());

  MachineLink link;
  int exitCode = 0;
  WindowStats stats;
  std::thread machineThread = StartMachine(options, seam, audio.get(), link, wake, exitCode);
  EventLoop(options, *video, link, seam, wake, changePosted).run(stats);
  machineThread.join();
  stats.report(audio.get());
  audio.reset();
  video.reset();
  return exitCode;
}

}  // namespace host
