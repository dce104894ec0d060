/*
 * Measures a run in a window and prints the figures to stderr, if SPLITSHOT_WINDOW_STATS is set.
 * presented() collects them picture by picture: the first moments, the time spent on each kind of
 * screen, and, for graphics only, the presents whose spacing is judged later. report() turns these
 * into lines without changing them, together with the sound output's own figures. With the value
 * "lag" it also lists each graphics present and each input recorded, for measuring the delay
 * between them.
 */
#include "host/sdl/window_stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>

namespace host {

namespace {

// User and system time of the whole process, all threads together, so a share "of one core" can
// exceed 100 %.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes the nearest element, without interpolation; the values must already be in ascending order.
// Of 5 values, p = 0.99 gives index 3.96, rounded to 4, the largest; of 4 values, p = 0.5 gives
// 1.5, rounded up to 2, the third.
double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto i = static_cast<std::size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
  return sorted[std::min(i, sorted.size() - 1)];
}

double Milliseconds(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double UnixSeconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

double SteadySeconds(WindowStats::Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

const char* StatsAsked() {
  return std::getenv("SPLITSHOT_WINDOW_STATS");
}
bool LagAsked(const char* asked) {
  return asked != nullptr && std::string_view(asked) == "lag";
}

// Where the player stands in the picture: the leftmost column of its shirt's colour in the rows
// it stands in (its top row is 160), or -1 when it is not drawn.
int PlayerColumn(const pc::MonitorPicture& picture) {
  constexpr pc::Rgb kShirt{0x00, 0x7D, 0xFF};
  constexpr int kTop = 160;
  int column = -1;
  for (int y = kTop; y < picture.height; ++y) {
    const auto row = picture.row(y);
    // Once a column is found, later rows are searched only to the left of it: after a hit at 120,
    // columns 0 to 119 are enough, since only a smaller one could replace it.
    const int limit = column < 0 ? picture.width : column;
    for (int x = 0; x < limit; ++x) {
      if (picture.palette[row[static_cast<std::size_t>(x)]] == kShirt) {
        column = x;
        break;
      }
    }
  }
  return column;
}

// The program's own waits at its start: 2 s at the text screen, 1 s of speed calibration.
constexpr pc::Nanos kStartWaits = 3'000'000'000;

}  // namespace

// The variable set to any value, even an empty one, turns the figures on; only exactly "lag" adds
// the lag lines. Wall and CPU time count from this construction, so what the process used earlier
// is left out.
WindowStats::WindowStats()
    : enabled_(StatsAsked() != nullptr),
      lag_(LagAsked(StatsAsked())),
      wallStart_(Clock::now()),
      cpuStart_(CpuSeconds()) {}

void WindowStats::presented(const pc::MonitorPicture& picture, Clock::time_point at) {
  if (!enabled_) return;
  const Moment now{std::chrono::system_clock::now(), picture.retrace};
  if (!firstShown_) firstShown_ = now;
  showing(picture.mode);
  // Judged by the picture's machine time, not by the wall clock, so a late present does not count
  // as play before the program's waits are over.
  if (!firstPlayed_ && pc::RetraceTiming::retraceStart(picture.retrace) >= kStartWaits) {
    firstPlayed_ = now;
  }
  // Text screens change only now and then, so their presents would say nothing about the pacing of
  // the game's frames.
  if (picture.mode != pc::MonitorPicture::Mode::Graphics) return;
  presents_.push_back({picture.retrace, at});
  if (lag_) shown_.push_back({at, picture.retrace, PlayerColumn(picture)});
}

WindowStats::Spent WindowStats::spentSoFar() const {
  return {std::chrono::duration<double>(Clock::now() - wallStart_).count(),
          CpuSeconds() - cpuStart_};
}

// Adds the time since modeSince_ to the screen now showing, on copies, so that a report can be
// made in the middle of a screen without booking that time twice. Before the first picture there
// is no mode and both sums are zero.
std::pair<WindowStats::Spent, WindowStats::Spent> WindowStats::spentOnScreens(Spent upTo) const {
  Spent text = text_, graphics = graphics_;
  if (mode_) {
    Spent& spent = *mode_ == pc::MonitorPicture::Mode::Text ? text : graphics;
    spent.wall += upTo.wall - modeSince_.wall;
    spent.cpu += upTo.cpu - modeSince_.cpu;
  }
  return {text, graphics};
}

void WindowStats::showing(pc::MonitorPicture::Mode mode) {
  // An empty mode_ equals no mode, so the first picture gets through and starts the count.
  if (!enabled_ || mode == mode_) return;
  const Spent now = spentSoFar();
  // The time is booked while mode_ still names the screen being left. If text has shown since 0.5
  // s and graphics comes at 3.5 s, text gains 3 s and graphics starts from zero.
  std::tie(text_, graphics_) = spentOnScreens(now);
  mode_ = mode;
  modeSince_ = now;
}

void WindowStats::report(const Audio* audio) const {
  if (!enabled_) return;
  const Spent all = spentSoFar();
  // The lower bound keeps a run of no measurable length from dividing by zero.
  std::fprintf(stderr, "window: %.1f s, cpu %.2f s = %.1f %% of one core\n", all.wall, all.cpu,
               100 * all.cpu / std::max(all.wall, 1e-9));
  auto moment = [](const char* what, const std::optional<Moment>& m) {
    if (!m) return;
    std::fprintf(stderr,
                 "start: %s presented at unix time %.6f s, retrace %lld at machine time %.3f ms\n",
                 what, UnixSeconds(m->at), static_cast<long long>(m->retrace),
                 static_cast<double>(pc::RetraceTiming::retraceStart(m->retrace)) / 1e6);
  };
  reportScreens();
  moment("the first picture", firstShown_);
  moment("the first picture after 3 s", firstPlayed_);
  reportPacing();
  reportLag();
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

// "screen: text|play-field W s, cpu C s = P % of one core", each from its first picture on.
void WindowStats::reportScreens() const {
  const auto [text, graphics] = spentOnScreens(spentSoFar());
  for (const auto& [name, spent] : {std::pair{"text", text}, std::pair{"play-field", graphics}}) {
    if (spent.wall <= 0) continue;
    std::fprintf(stderr, "screen: %s %.1f s, cpu %.3f s = %.1f %% of one core\n", name, spent.wall,
                 spent.cpu, 100 * spent.cpu / spent.wall);
  }
}

void WindowStats::reportPacing() const {
  // The game draws once every two retraces (28.54 ms); a sound effect holds its frame longer.
  using pc::RetraceTiming;
  // Machine time is in nanoseconds; dividing by 1e6 gives the milliseconds that the wall-clock
  // intervals are in.
  const double twoRetraces =
      2 * static_cast<double>(RetraceTiming::retraceStart(1) - RetraceTiming::retraceStart(0)) /
      1e6;
  std::vector<double> twoApart, offTwo, offMachine;
  long single = 0, longer = 0;
  // Looks at neighbouring pairs, so fewer than two presents leave the lists empty, and the figures
  // below then print as 0.
  for (std::size_t i = 1; i < presents_.size(); ++i) {
    const Present& a = presents_[i - 1];
    const Present& b = presents_[i];
    const double wall = Milliseconds(b.at - a.at);
    const double machine = static_cast<double>(RetraceTiming::retraceStart(b.retrace) -
                                               RetraceTiming::retraceStart(a.retrace)) /
                           1e6;
    // Taken for every pair, whatever its distance: a frame held for four retraces (57.08 ms) and
    // presented after 57.50 ms is off by 0.42 ms, not by a whole frame.
    offMachine.push_back(std::abs(wall - machine));
    // Only pairs exactly two retraces apart are held against the fixed interval; the others are
    // counted, since their length differs by design of the game or by a skipped or extra picture.
    if (b.retrace - a.retrace == 2) {
      twoApart.push_back(wall);
      offTwo.push_back(std::abs(wall - twoRetraces));
    } else if (b.retrace - a.retrace == 1) {
      ++single;
    } else {
      ++longer;
    }
  }
  // Percentile() needs the order, and front() and back() then serve as minimum and maximum.
  for (auto* v : {&twoApart, &offTwo, &offMachine}) std::sort(v->begin(), v->end());
  std::fprintf(stderr,
               "frames: %zu presented; the wall-clock interval between presents two retraces "
               "apart (%zu): min %.3f p50 %.3f p99 %.3f max %.3f ms, |interval - %.2f ms| p99 "
               "%.3f ms; %ld one retrace apart, %ld more than two\n",
               presents_.size(), twoApart.size(), twoApart.empty() ? 0 : twoApart.front(),
               Percentile(twoApart, 0.5), Percentile(twoApart, 0.99),
               twoApart.empty() ? 0 : twoApart.back(), twoRetraces, Percentile(offTwo, 0.99),
               single, longer);
  std::fprintf(stderr,
               "pacing: |wall-clock interval - machine-time interval| between presents p50 %.3f "
               "p99 %.3f max %.3f ms\n",
               Percentile(offMachine, 0.5), Percentile(offMachine, 0.99),
               offMachine.empty() ? 0 : offMachine.back());
}

// One line each, in seconds of the steady clock: "lag: present SECONDS RETRACE PLAYER-COLUMN" and
// "lag: key|pad SECONDS".
void WindowStats::reportLag() const {
  // Presents come first and inputs after them, each list in the order it was recorded; a reader
  // has to merge the two by their seconds, which can be compared because both come from the steady
  // clock.
  if (!lag_) return;
  for (const Shown& s : shown_) {
    std::fprintf(stderr, "lag: present %.6f %lld %d\n", SteadySeconds(s.at),
                 static_cast<long long>(s.retrace), s.playerColumn);
  }
  for (const Input& i : inputs_) {
    std::fprintf(stderr, "lag: %s %.6f\n", i.controller ? "pad" : "key", SteadySeconds(i.at));
  }
}

}  // namespace host
