// The PC speaker through a sound card: the speaker timer's level changes turned into band-limited,
// high-passed 16-bit samples at the card's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/speaker_timer.h"
#include "platform/timeline.h"

namespace host {

inline constexpr int kDefaultVolume = 50;

// The peak of the square wave, as a fraction of full scale, for a volume of 0 to 100: the
// square of the volume, so that the steps sound about even; 100 leaves headroom for the first
// half-period of a tone, which the high-pass lets swing to twice the peak.
constexpr double AmplitudeForVolume(int volume) {
  const double v = volume < 0 ? 0 : volume > 100 ? 1 : volume / 100.0;
  return 0.45 * v * v;
}

// The integrator's leak at `sampleRate` samples a second: e^(-2π·20 Hz / rate), by its series
// (the maths library's exp to the bit at the default rate).
double HighPassLeak(int sampleRate);

// The nearest whole number to `v` (|v| below 2^52), halves away from zero, as lround gives it.
long RoundHalfAway(double v);

class SpeakerSynth {
 public:
  static constexpr int kDefaultSampleRate = 48000;

  // `amplitude` is the peak of the square wave as a fraction of full scale.
  explicit SpeakerSynth(int sampleRate = kDefaultSampleRate, double amplitude = 0.125);

  int sampleRate() const { return sampleRate_; }
  void setAmplitude(double amplitude) { amplitude_ = amplitude; }

  // The speaker changes at machine time `time`: a tone of `hz` Hz, or off for 0. Changes come in
  // time order; one earlier than what has already been produced takes effect at once.
  void tone(pc::Nanos time, std::uint16_t hz);

  // Writes the next `count` samples. Sample k stands for machine time k / rate; every tone change
  // before the end of these samples must have been given.
  void render(std::int16_t* out, std::size_t count);
  // Drops the next `count` samples unheard (to catch up with a clock that ran ahead).
  void skip(std::size_t count);
  // The machine was put back to a state (HostSeam::restored): from machine time `now` on the
  // speaker's timer is `timer`, and the next sample is the first at or after `now`. What was
  // still to come of the old timeline is dropped; the output goes on from its level without a
  // jump but the timer's own.
  void restart(pc::Nanos now, const pc::SpeakerTimer& timer);

  // What the synth keeps from one sample to the next: the timer as run so far, the band-limited
  // edges not yet heard, the high-pass's level and the next sample's index. A synth given it back
  // goes on sample for sample as the one it came from (at the amplitude it has itself).
  struct Memory {
    pc::SpeakerTimer timer;
    std::int64_t timerTick = 0;
    std::vector<float> deltas;  // the slots from `position` on, up to the last that is not zero
    double level = 0;
    std::int64_t position = 0;
    bool operator==(const Memory&) const = default;
  };
  Memory memory() const;
  void restore(const Memory& memory);

  // The index of the next sample `render` writes.
  std::int64_t position() const { return position_; }
  // The machine time sample k stands for.
  pc::Nanos timeOfSample(std::int64_t k) const;
  // The first sample at or after machine time t.
  std::int64_t sampleAtOrAfter(pc::Nanos t) const;
  // How far the sound lags behind the timeline: the half-width of the band-limited edge.
  pc::Nanos delay() const;

 private:
  void runTimerTo(std::int64_t tick);
  void addEdge(std::int64_t tick, double delta);
  std::int64_t ticksBeforeSample(std::int64_t k) const;

  int sampleRate_;
  double amplitude_;
  double leak_;  // the integrator's leak: a first-order high-pass at a few hertz

  pc::SpeakerTimer timer_;
  std::int64_t timerTick_ = 0;  // the timer has been run up to this tick

  // Band-limited level changes, one slot per sample from position_, and their running sum.
  std::vector<float> deltas_;
  std::size_t extent_ = 0;  // slots past this are all zero
  double level_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace host
