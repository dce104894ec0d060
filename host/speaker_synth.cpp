#include "host/speaker_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace host {

namespace {

// A level change is spread over kHalfWidth samples on each side by a windowed sinc that passes
// up to about 17 kHz and stops at the Nyquist frequency of 48 kHz. Without it the high sweeps,
// whose harmonics lie far above half the sample rate, fold back into an audible hiss.
constexpr int kHalfWidth = 20;
constexpr int kTaps = 2 * kHalfWidth;
constexpr int kPhases = 256;  // positions of an edge between two samples

// The speaker's coupling lets no constant level through: a first-order high-pass at 20 Hz.
constexpr double kHighPassHz = 20;

using Kernel = std::array<std::array<float, kTaps>, kPhases + 1>;

// Row p holds the band-limited impulse of an edge p / kPhases of a sample after a sample
// boundary, at the kTaps samples that follow the boundary minus kHalfWidth.
const Kernel& EdgeKernel() {
  static const Kernel kernel = [] {
    Kernel k{};
    constexpr double kCutoff = 0.42;  // of the sample rate
    const double pi = std::numbers::pi;
    for (int p = 0; p <= kPhases; ++p) {
      double sum = 0;
      std::array<double, kTaps> row{};
      for (int j = 0; j < kTaps; ++j) {
        const double x = j + 1 - kHalfWidth - static_cast<double>(p) / kPhases;
        const double sinc = x == 0 ? 2 * kCutoff : std::sin(2 * pi * kCutoff * x) / (pi * x);
        const double w = 0.42 + 0.5 * std::cos(pi * x / kHalfWidth) +
                         0.08 * std::cos(2 * pi * x / kHalfWidth);  // Blackman
        row[j] = sinc * w;
        sum += row[j];
      }
      // Each edge adds exactly its height, whatever its phase.
      for (int j = 0; j < kTaps; ++j) k[p][j] = static_cast<float>(row[j] / sum);
    }
    return k;
  }();
  return kernel;
}

constexpr std::int64_t kTimerHz = pc::SpeakerTimer::kHz;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

double HighPassLeak(int sampleRate) {
  // e^x for the leak's small x: the series in extended precision, rounded once. Without exp, a
  // run that makes no sound need not load the maths library.
  const double x = -2 * std::numbers::pi * kHighPassHz / sampleRate;
  long double sum = 1, term = 1;
  for (int n = 1; n <= 16; ++n) {
    term = term * x / n;
    sum += term;
  }
  return static_cast<double>(sum);
}

long RoundHalfAway(double v) {
  long whole = static_cast<long>(v);  // towards zero
  const double rest = v - static_cast<double>(whole);
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return whole;
}

SpeakerSynth::SpeakerSynth(int sampleRate, double amplitude)
    : sampleRate_(sampleRate), amplitude_(amplitude), leak_(HighPassLeak(sampleRate)) {
  deltas_.assign(4096, 0.0f);
}

pc::Nanos SpeakerSynth::timeOfSample(std::int64_t k) const {
  return k / sampleRate_ * kNanosPerSecond + k % sampleRate_ * kNanosPerSecond / sampleRate_;
}

std::int64_t SpeakerSynth::sampleAtOrAfter(pc::Nanos t) const {
  if (t <= 0) return 0;
  const std::int64_t whole = t / kNanosPerSecond * sampleRate_;
  return whole + (t % kNanosPerSecond * sampleRate_ + kNanosPerSecond - 1) / kNanosPerSecond;
}

pc::Nanos SpeakerSynth::delay() const {
  return timeOfSample(kHalfWidth);
}

std::int64_t SpeakerSynth::ticksBeforeSample(std::int64_t k) const {
  // Counted as a tone change at the sample's time is, so that a change there is never late.
  return pc::SpeakerTimer::TickAt(timeOfSample(k));
}

void SpeakerSynth::addEdge(std::int64_t tick, double delta) {
  const std::int64_t scaled = tick * sampleRate_;
  const std::int64_t whole = scaled / kTimerHz;
  const int phase = static_cast<int>((scaled % kTimerHz) * kPhases / kTimerHz);
  // The sound lags the timeline by kHalfWidth samples, so the impulse starts right after `whole`.
  const std::int64_t first = whole + 1 - position_;
  if (first + kTaps <= 0) return;
  if (first + kTaps > static_cast<std::int64_t>(deltas_.size())) {
    deltas_.resize(static_cast<std::size_t>(first + kTaps) * 2, 0.0f);
  }
  const auto& row = EdgeKernel()[phase];
  const float d = static_cast<float>(delta);
  for (int j = 0; j < kTaps; ++j) {
    if (first + j >= 0) deltas_[first + j] += d * row[j];
  }
  extent_ = std::max(extent_, static_cast<std::size_t>(first + kTaps));
}

void SpeakerSynth::runTimerTo(std::int64_t tick) {
  for (auto edge = timer_.nextEdge(); edge && *edge < tick; edge = timer_.nextEdge()) {
    addEdge(*edge, timer_.takeEdge() ? 2.0 : -2.0);
  }
  timerTick_ = std::max(timerTick_, tick);
}

void SpeakerSynth::tone(pc::Nanos time, std::uint16_t hz) {
  const std::int64_t tick = std::max(pc::SpeakerTimer::TickAt(time), timerTick_);
  runTimerTo(tick);
  if (const int step = timer_.tone(tick, hz)) addEdge(tick, 2.0 * step);
}

void SpeakerSynth::render(std::int16_t* out, std::size_t count) {
  constexpr std::size_t kChunk = 1024;  // keeps the slots of a long tone few
  while (count > 0) {
    const std::size_t n = std::min(count, kChunk);
    runTimerTo(ticksBeforeSample(position_ + static_cast<std::int64_t>(n)));
    for (std::size_t i = 0; i < n; ++i) {
      level_ = level_ * leak_ + (i < extent_ ? deltas_[i] : 0.0f);
      if (std::abs(level_) < 1e-9) level_ = 0;  // no denormals in a long silence
      if (out) {
        const double v = std::clamp(level_ * amplitude_, -1.0, 1.0);
        *out++ = static_cast<std::int16_t>(RoundHalfAway(v * 32767));
      }
    }
    if (n >= extent_) {
      std::fill(deltas_.begin(), deltas_.begin() + static_cast<std::ptrdiff_t>(extent_), 0.0f);
      extent_ = 0;
    } else {
      const auto first = deltas_.begin();
      std::copy(first + static_cast<std::ptrdiff_t>(n),
                first + static_cast<std::ptrdiff_t>(extent_), first);
      std::fill(first + static_cast<std::ptrdiff_t>(extent_ - n),
                first + static_cast<std::ptrdiff_t>(extent_), 0.0f);
      extent_ -= n;
    }
    position_ += static_cast<std::int64_t>(n);
    count -= n;
  }
}

void SpeakerSynth::restart(pc::Nanos now, const pc::SpeakerTimer& timer) {
  const bool wasHigh = timer_.high();
  std::fill(deltas_.begin(), deltas_.end(), 0.0f);
  extent_ = 0;
  position_ = sampleAtOrAfter(now);
  timer_ = timer;
  timerTick_ = pc::SpeakerTimer::TickAt(now);
  if (timer.high() != wasHigh) addEdge(timerTick_, timer.high() ? 2.0 : -2.0);
}

SpeakerSynth::Memory SpeakerSynth::memory() const {
  Memory m;
  m.timer = timer_;
  m.timerTick = timerTick_;
  m.deltas.assign(deltas_.begin(), deltas_.begin() + static_cast<std::ptrdiff_t>(extent_));
  m.level = level_;
  m.position = position_;
  return m;
}

void SpeakerSynth::restore(const Memory& memory) {
  timer_ = memory.timer;
  timerTick_ = memory.timerTick;
  if (deltas_.size() < memory.deltas.size()) deltas_.resize(memory.deltas.size() * 2);
  std::fill(deltas_.begin(), deltas_.begin() + static_cast<std::ptrdiff_t>(extent_), 0.0f);
  std::copy(memory.deltas.begin(), memory.deltas.end(), deltas_.begin());
  extent_ = memory.deltas.size();
  level_ = memory.level;
  position_ = memory.position;
}

void SpeakerSynth::skip(std::size_t count) {
  render(nullptr, count);
}

}  // namespace host
