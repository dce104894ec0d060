#include "host/speaker_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace host {
namespace {

constexpr int kRate = SpeakerSynth::kDefaultSampleRate;
constexpr pc::Nanos kMs = 1'000'000;

struct ToneChange {
  pc::Nanos time;
  std::uint16_t hz;
};

// Renders `seconds` of sound with the given tone changes, in blocks of `block` samples.
std::vector<std::int16_t> Render(const std::vector<ToneChange>& changes, double seconds,
                                 std::size_t block = 512, double amplitude = 0.25) {
  SpeakerSynth synth(kRate, amplitude);
  const auto total = static_cast<std::size_t>(seconds * kRate);
  std::vector<std::int16_t> out(total);
  std::size_t next = 0;
  for (std::size_t done = 0; done < total;) {
    const std::size_t n = std::min(block, total - done);
    const pc::Nanos end = synth.timeOfSample(static_cast<std::int64_t>(done + n));
    while (next < changes.size() && changes[next].time < end) {
      synth.tone(changes[next].time, changes[next].hz);
      ++next;
    }
    synth.render(out.data() + done, n);
    done += n;
  }
  return out;
}

std::size_t At(double seconds) {
  return static_cast<std::size_t>(seconds * kRate);
}

// The pitch the timer makes of `hz`: its clock divided by the whole count.
double TimerPitch(std::uint16_t hz) {
  const std::int64_t count = pc::SpeakerTimer::kHz / hz;
  return static_cast<double>(pc::SpeakerTimer::kHz) / static_cast<double>(count);
}

// Times (in seconds) at which the signal crosses zero going up (or down), between two indices.
std::vector<double> Crossings(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to,
                              bool rising) {
  std::vector<double> times;
  for (std::size_t i = from + 1; i < to; ++i) {
    const double a = s[i - 1], b = s[i];
    if (rising ? (a < 0 && b >= 0) : (a > 0 && b <= 0)) {
      times.push_back((static_cast<double>(i - 1) + a / (a - b)) / kRate);
    }
  }
  return times;
}

// The magnitude of one frequency in a Hann-windowed stretch of the signal.
double Magnitude(const std::vector<std::int16_t>& s, std::size_t from, std::size_t n, double hz) {
  double re = 0, im = 0;
  const double pi = std::numbers::pi;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / n);
    const double phase = 2 * pi * hz * static_cast<double>(i) / kRate;
    re += w * s[from + i] * std::cos(phase);
    im -= w * s[from + i] * std::sin(phase);
  }
  return std::hypot(re, im);
}

// The leak and the samples' rounding are worked out without the maths library: the same
// doubles and whole numbers as exp and lround give, where the program takes them.
TEST(SpeakerSynth, LeakAndRoundingAreTheMathsLibrarys) {
  EXPECT_EQ(HighPassLeak(kRate), std::exp(-2 * std::numbers::pi * 20 / kRate));
  for (int rate : {8000, 22050, 44100, 96000}) {
    const double exp = std::exp(-2 * std::numbers::pi * 20 / rate);
    EXPECT_NEAR(HighPassLeak(rate), exp, 1e-16) << rate << " samples a second";
  }
  const double halves[] = {
      0.0,  0.49999999999999994, 0.5,      -0.5, 1.5, -1.5, 2.5, -2.5, 32766.5, -32767.5, 32767.0,
      -0.2, 12345.49999999,      1e9 + 0.5};
  for (double v : halves) EXPECT_EQ(RoundHalfAway(v), std::lround(v)) << v;
}

TEST(SpeakerSynth, PitchIsTheTimerClockDividedByTheCount) {
  for (std::uint16_t hz : {40, 100, 440, 1000, 3000, 8000}) {
    SCOPED_TRACE(hz);
    const auto s = Render({{0, hz}}, 2.2);
    const auto up = Crossings(s, At(0.1), At(2.1), true);
    ASSERT_GE(up.size(), 10u);
    const double measured = static_cast<double>(up.size() - 1) / (up.back() - up.front());
    const double expected = TimerPitch(hz);
    EXPECT_NEAR(measured, expected, expected * 1e-4);
  }
}

TEST(SpeakerSynth, NewCountTakesEffectAtTheNextHalfPeriodEdge) {
  // 100 Hz: a high half of 5 ms. The change to 2000 Hz 1 ms in waits for its end.
  const auto s = Render({{0, 100}, {1 * kMs, 2000}}, 0.05);
  const double delay = 20.0 / kRate;
  const auto down = Crossings(s, At(0.001), s.size(), false);
  ASSERT_FALSE(down.empty());
  const std::int64_t highTicks = (11931 + 1) / 2;  // an odd count's high half is a tick longer
  const double firstHalf = static_cast<double>(highTicks) / pc::SpeakerTimer::kHz;
  EXPECT_NEAR(down.front() - delay, firstHalf, 0.1e-3);
  // From then on the new pitch.
  const auto up = Crossings(s, At(down.front()), s.size(), true);
  ASSERT_GE(up.size(), 10u);
  EXPECT_NEAR((up[9] - up[0]) / 9, 596.0 / pc::SpeakerTimer::kHz, 2e-6);
}

TEST(SpeakerSynth, StoppedToneLeavesNoOffset) {
  // Stopped once in the high half and once in the low half of a 440 Hz tone.
  for (pc::Nanos stop : {200 * kMs + kMs / 2, 200 * kMs + 2 * kMs}) {
    SCOPED_TRACE(stop);
    const auto s = Render({{0, 440}, {stop, 0}}, 0.6);
    double sum = 0, peak = 0;
    for (std::size_t i = At(0.1); i < At(0.19); ++i) {
      sum += s[i];
      peak = std::max(peak, std::abs(static_cast<double>(s[i])));
    }
    EXPECT_LT(std::abs(sum / static_cast<double>(At(0.19) - At(0.1))), 0.01 * peak);
    for (std::size_t i = At(0.45); i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
  }
}

TEST(SpeakerSynth, HighTonesDoNotFoldBackIntoAudibleFrequencies) {
  // A square wave has every odd harmonic; those above 24 kHz must not come back as aliases.
  for (std::uint16_t hz : {5000, 7000, 11000}) {
    SCOPED_TRACE(hz);
    const auto s = Render({{0, hz}}, 1.2);
    const double f0 = TimerPitch(hz);
    const double fundamental = Magnitude(s, At(0.1), At(1.0), f0);
    for (int h = 3; h <= 15; h += 2) {
      double f = std::fmod(h * f0, kRate);
      if (f > kRate / 2.0) f = kRate - f;
      if (h * f0 < kRate / 2.0 || f < 100) continue;  // a true harmonic, or too close to DC
      SCOPED_TRACE(h);
      EXPECT_LT(20 * std::log10(Magnitude(s, At(0.1), At(1.0), f) / fundamental), -60.0);
    }
  }
}

TEST(SpeakerSynth, OutputDoesNotDependOnHowItIsCut) {
  const std::vector<ToneChange> changes = {
      {3 * kMs, 523},    {40 * kMs, 1200}, {40 * kMs + 80'000, 1300}, {41 * kMs, 0}, {60 * kMs, 19},
      {90 * kMs, 30000}, {91 * kMs, 0}};
  const auto whole = Render(changes, 0.15, 1 << 20);
  for (std::size_t block : {1, 7, 480, 1024, 5000}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(Render(changes, 0.15, block), whole);
  }
}

// The run is cut after `cut` samples: its memory goes to a synth that has sounded something else,
// which then goes on with the changes still to come.
std::vector<std::int16_t> RenderThroughMemory(const std::vector<ToneChange>& changes,
                                              double seconds, std::size_t cut) {
  const auto total = static_cast<std::size_t>(seconds * kRate);
  std::vector<std::int16_t> out(total);
  SpeakerSynth first(kRate, 0.25);
  std::size_t next = 0;
  const auto feed = [&](SpeakerSynth& synth, std::size_t end) {
    while (next < changes.size() && changes[next].time < synth.timeOfSample(end)) {
      synth.tone(changes[next].time, changes[next].hz);
      ++next;
    }
  };
  constexpr std::size_t kBlock = 480;
  const auto play = [&](SpeakerSynth& synth, std::size_t from, std::size_t to) {
    for (std::size_t done = from; done < to;) {
      const std::size_t n = std::min(kBlock, to - done);
      feed(synth, done + n);
      synth.render(out.data() + done, n);
      done += n;
    }
  };
  play(first, 0, cut);
  // Changes of the block after the cut are given before it, as a refresh's are.
  feed(first, std::min(total, cut + kBlock / 2));
  SpeakerSynth second(kRate, 0.25);
  second.tone(0, 700);
  std::vector<std::int16_t> elsewhere(2000);
  second.render(elsewhere.data(), elsewhere.size());
  second.restore(first.memory());
  EXPECT_EQ(second.memory(), first.memory());
  play(second, cut, total);
  return out;
}

TEST(SpeakerSynth, MemoryGivenBackGoesOnSampleForSample) {
  const std::vector<ToneChange> changes = {
      {3 * kMs, 523},    {40 * kMs, 1200}, {40 * kMs + 80'000, 1300}, {41 * kMs, 0}, {60 * kMs, 19},
      {90 * kMs, 30000}, {91 * kMs, 0}};
  const auto whole = Render(changes, 0.15, 1 << 20);
  // In a tone, with a change coming in the next block, inside an edge's spread, in the high-pass's
  // decay after a tone, at the start.
  for (double at : {0.0, 0.02, 0.0395, 0.0401, 0.05, 0.0905, 0.12}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(RenderThroughMemory(changes, 0.15, At(at)), whole);
  }
}

TEST(SpeakerSynth, VolumeScalesTheWave) {
  EXPECT_EQ(Render({{0, 440}}, 0.1, 512, 0.0), std::vector<std::int16_t>(At(0.1), 0));
  const auto a = Render({{0, 440}}, 0.3, 512, 0.1);
  const auto b = Render({{0, 440}}, 0.3, 512, 0.2);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(2.0 * a[i], b[i], 1.0) << i;
  double power = 0;
  for (std::size_t i = At(0.1); i < a.size(); ++i) power += static_cast<double>(a[i]) * a[i];
  // A square wave's RMS is its peak.
  EXPECT_NEAR(std::sqrt(power / static_cast<double>(a.size() - At(0.1))), 0.1 * 32767, 0.1 * 1638);
}

TEST(SpeakerSynth, LateChangeSoundsAtOnce) {
  SpeakerSynth synth(kRate, 0.25);
  std::vector<std::int16_t> out(480);
  synth.render(out.data(), out.size());
  synth.tone(1 * kMs, 440);  // 9 ms too late
  synth.render(out.data(), out.size());
  EXPECT_GT(out[2 * 20 + 1], 1000);
}

TEST(SpeakerSynth, SampleTimesRoundTrip) {
  SpeakerSynth synth;
  for (pc::Nanos t : {pc::Nanos{0}, pc::Nanos{1}, pc::Nanos{20'833}, pc::Nanos{20'834},
                      pc::Nanos{123'456'789'012}}) {
    SCOPED_TRACE(t);
    const std::int64_t k = synth.sampleAtOrAfter(t);
    EXPECT_GE(synth.timeOfSample(k), t);
    if (k > 0) {
      EXPECT_LT(synth.timeOfSample(k - 1), t);
    }
  }
}

}  // namespace
}  // namespace host
