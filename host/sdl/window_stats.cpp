#include "host/sdl/window_stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto i = static_cast<std::size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
  return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

WindowStats::WindowStats()
    : enabled_(std::getenv("SPLITSHOT_WINDOW_STATS") != nullptr),
      wallStart_(std::chrono::steady_clock::now()),
      cpuStart_(CpuSeconds()) {}

void WindowStats::report(const Audio* audio) const {
  if (!enabled_) return;
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
  const double cpuSeconds = CpuSeconds() - cpuStart_;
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

}  // namespace host
