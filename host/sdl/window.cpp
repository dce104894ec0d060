#include "host/sdl/window.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "host/sdl/audio.h"
#include "host/sdl/input.h"
#include "host/sdl/machine_link.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/video.h"
#include "host/sdl/window_seam.h"
#include "host/session.h"
#include "host/speaker_synth.h"
#include "host/stop_signals.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct SdlScope {
  SdlScope() = default;
  ~SdlScope() { SDL_Quit(); }
  SdlScope(const SdlScope&) = delete;
  SdlScope& operator=(const SdlScope&) = delete;
};

// With SPLITSHOT_WINDOW_STATS set: what the window showed and played, written when it closes.
class WindowStats {
 public:
  WindowStats() : enabled_(std::getenv("SPLITSHOT_WINDOW_STATS") != nullptr) {}
  void shown(const ShownScreen& screen) {
    if (enabled_ && screen.graphics && screen.retrace >= 0) retraces_.push_back(screen.retrace);
  }
  void report(double wallSeconds, double cpuSeconds, const Audio* audio) const;

 private:
  bool enabled_;
  std::vector<std::int64_t> retraces_;
};

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto i = static_cast<std::size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
  return sorted[std::min(i, sorted.size() - 1)];
}

void WindowStats::report(double wallSeconds, double cpuSeconds, const Audio* audio) const {
  if (!enabled_) return;
  std::fprintf(stderr, "window: %.1f s, cpu %.2f s = %.1f %% of one core\n", wallSeconds,
               cpuSeconds, 100 * cpuSeconds / std::max(wallSeconds, 1e-9));
  // Frame pacing in machine time: the game draws once every two retraces (28.54 ms).
  std::vector<double> intervals, deviations;
  for (std::size_t i = 1; i < retraces_.size(); ++i) {
    const double ms = static_cast<double>(pc::RetraceTiming::retraceStart(retraces_[i]) -
                                          pc::RetraceTiming::retraceStart(retraces_[i - 1])) /
                      1e6;
    intervals.push_back(ms);
  }
  std::sort(intervals.begin(), intervals.end());
  const double frame =
      2 *
      static_cast<double>(pc::RetraceTiming::retraceStart(1) - pc::RetraceTiming::retraceStart(0)) /
      1e6;
  for (double ms : intervals) deviations.push_back(std::abs(ms - frame));
  std::sort(deviations.begin(), deviations.end());
  const auto single = std::count_if(intervals.begin(), intervals.end(),
                                    [&](double ms) { return ms < frame * 0.75; });
  std::fprintf(stderr,
               "frames: %zu shown; interval min %.2f p50 %.2f max %.2f ms; |interval - %.2f ms| "
               "p99 %.3f ms; %ld shown one retrace apart\n",
               retraces_.size(), intervals.empty() ? 0 : intervals.front(),
               Percentile(intervals, 0.5), intervals.empty() ? 0 : intervals.back(), frame,
               Percentile(deviations, 0.99), static_cast<long>(single));
  if (audio && audio->playing()) {
    std::vector<double> lags;
    for (pc::Nanos lag : audio->handOverLags()) lags.push_back(static_cast<double>(lag) / 1e6);
    const double buffer = static_cast<double>(audio->bufferTime()) / 1e6;
    std::fprintf(stderr,
                 "audio: %zu buffers of %.2f ms; machine time to hand-over p50 %.2f p99 %.2f max "
                 "%.2f ms; heard after about p99 + one buffer = %.2f ms; %lld tone changes late, "
                 "by up to %.2f ms\n",
                 lags.size(), buffer, Percentile(lags, 0.5), Percentile(lags, 0.99),
                 lags.empty() ? 0 : lags.back(), Percentile(lags, 0.99) + buffer,
                 static_cast<long long>(audio->lateChanges()),
                 static_cast<double>(audio->latestChange()) / 1e6);
  }
}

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

}  // namespace

int RunWindowed(const Options& options) {
  QuietStandardError quiet;
  const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  quiet.end();
  SdlScope sdl;
  // After SDL_Init, so that SDL's own handlers (a quit event) are called after ours.
  const StopSignals signals;
  if (!started || !HasDisplay()) {
    std::fprintf(stderr,
                 "splitshot: no display to open a window on%s%s; --headless runs without one\n",
                 started ? "" : ": ", started ? "" : SDL_GetError());
    return 1;
  }
  std::string error;
  auto video = Video::Open(
      {options.fullscreen, options.scale, !options.noAspect, options.integerScaling}, error);
  if (!video) {
    std::fprintf(stderr, "splitshot: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<Audio> audio;
  if (!options.mute) audio = std::make_unique<Audio>(AmplitudeForVolume(options.volume));

  const Uint32 screenChanged = SDL_RegisterEvents(2);
  const Uint32 programEnded = screenChanged + 1;
  auto post = [](Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  };
  std::atomic<bool> changePosted{false};
  WindowSeam seam(
      [&] {
        if (!changePosted.exchange(true)) post(screenChanged);
      },
      audio.get());

  MachineLink link;
  int exitCode = 0;
  const auto wallStart = Clock::now();
  const double cpuStart = CpuSeconds();
  std::thread machineThread([&] {
    Backend backend;
    backend.pacing = pc::Pacing::Real;
    backend.seam = &seam;
    backend.liveInput = true;
    backend.stopSignal = StopSignals::caught();
    backend.onStart = [&](pc::Machine& machine) {
      seam.setTextScreen(&machine.textScreen());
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
    post(programEnded);
  });

  Input input([&](const pc::HostEvent& event) { link.push(event); });
  ShownScreen screen;
  WindowStats stats;
  std::optional<std::filesystem::path> folder = options.screenshots;
  auto handle = [&](const SDL_Event& event) -> bool {
    if (event.type == programEnded) return false;
    if (event.type == screenChanged) {
      changePosted = false;
      return true;
    }
    switch (event.type) {
      case SDL_QUIT:  // the window closed (exit code 0), Ctrl+C or SIGTERM (130, 143)
        link.stop(StopSignals::exitCode());
        return true;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) link.stop(0);
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          video->redraw();
        }
        break;
      default:
        break;
    }
    switch (input.handle(event, NowNs())) {
      case Input::Action::ToggleFullscreen:
        video->toggleFullscreen();
        break;
      case Input::Action::Screenshot:
        if (const auto file = SaveScreenshot(folder.value_or("."), screen, error)) {
          std::printf("splitshot: screenshot %s\n", file->c_str());
          std::fflush(stdout);
        } else {
          std::fprintf(stderr, "splitshot: no screenshot: %s\n", error.c_str());
        }
        break;
      case Input::Action::None:
        break;
    }
    return true;
  };

  for (bool running = true; running;) {
    // A signal may reach another thread, and SDL's quit event then waits for the next event:
    // the loop looks at least every 100 ms.
    if (*StopSignals::caught()) link.stop(StopSignals::exitCode());
    int timeout = 100;
    if (const auto due = input.repeatDue()) {
      timeout =
          static_cast<int>(std::clamp<std::int64_t>((*due - NowNs()) / 1'000'000 + 1, 0, 100));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
      running = handle(event);
      while (running && SDL_PollEvent(&event)) running = handle(event);
    }
    input.flush();
    input.repeat(NowNs());
    if (seam.take(screen)) {
      video->show(screen);
      stats.shown(screen);
    }
  }

  machineThread.join();
  const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
  const double cpuSeconds = CpuSeconds() - cpuStart;
  stats.report(wallSeconds, cpuSeconds, audio.get());
  audio.reset();
  video.reset();
  return exitCode;
}

}  // namespace host
