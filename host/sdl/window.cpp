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

// The events by which the machine's thread wakes the window's, when that is not waiting for the
// next retrace: before the first, while the machine is behind the wall clock, at the end.
struct WakeEvents {
  Uint32 retrace = SDL_RegisterEvents(2);
  Uint32 programEnded = retrace + 1;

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
    backend.onStart = [&](pc::Machine& machine) {
      seam.setTimeline(&machine.timeline());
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
            const WakeEvents& wake)
      : video_(video),
        link_(link),
        seam_(seam),
        wake_(wake),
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
  std::filesystem::path folder_;
  Input input_;
  ShownScreen screen_;
};

// SDL's own wait counts whole milliseconds: it ends up to this much before the next retrace,
// and the seam's wait, woken by the machine's thread directly, takes the rest.
constexpr auto kEarly = std::chrono::milliseconds(1);
// A retrace this late has not been missed by a moment: the machine is behind the wall clock or
// stands still, and wakes the window's thread through SDL when it goes on.
constexpr auto kLate = std::chrono::milliseconds(3);

void EventLoop::run(WindowStats& stats) {
  using Clock = WindowSeam::Clock;
  for (bool running = true; running;) {
    const WindowSeam::Schedule schedule = seam_.schedule();
    const Clock::time_point now = Clock::now();
    const bool onTime = schedule.next && now < *schedule.next + kLate;
    std::optional<Clock::time_point> wakeAt;
    if (onTime) {
      wakeAt = *schedule.next - kEarly;
    } else {
      seam_.askToWake();
    }
    if (const auto due = input_.repeatDue()) {
      const Clock::time_point repeat{std::chrono::nanoseconds(*due)};
      wakeAt = wakeAt ? std::min(*wakeAt, repeat) : repeat;
    }
    int timeout = -1;
    if (wakeAt) {
      const auto ms = std::chrono::floor<std::chrono::milliseconds>(*wakeAt - now).count();
      timeout = static_cast<int>(std::clamp<std::int64_t>(ms, 0, 1000));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
      running = handle(event);
      while (running && SDL_PollEvent(&event)) running = handle(event);
    }
    input_.flush();
    input_.repeat(NowNs());
    if (running && onTime && Clock::now() >= *schedule.next - kEarly) {
      seam_.waitForRetrace(schedule.retraces, *schedule.next + kLate);
    }
    if (seam_.take(screen_)) {
      // The machine may have run ahead of the clock by a moment: the monitor shows the picture
      // when its retrace starts.
      if (screen_.due) std::this_thread::sleep_until(*screen_.due);
      video_.show(screen_.picture);
      stats.presented(screen_.picture, Clock::now());
    }
  }
}

bool EventLoop::handle(const SDL_Event& event) {
  if (event.type == wake_.programEnded) return false;
  if (event.type == wake_.retrace) return true;
  switch (event.type) {
    case SDL_QUIT:  // the window closed, Ctrl+C or SIGTERM
      link_.stop();
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) link_.stop();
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
  WindowSeam seam([&wake] { WakeEvents::post(wake.retrace); }, audio.get());

  MachineLink link;
  int exitCode = 0;
  WindowStats stats;
  std::thread machineThread = StartMachine(options, seam, audio.get(), link, wake, exitCode);
  EventLoop(options, *video, link, seam, wake).run(stats);
  machineThread.join();
  stats.report(audio.get());
  audio.reset();
  video.reset();
  return exitCode;
}

}  // namespace host
