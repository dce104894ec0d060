// The speaker's sound of one display refresh at a time: the samples from the end of the last
// batch to the start of the given retrace. The count of each batch is worked out from the
// retrace's machine time, not added up from a per-refresh average, so batches never drift from
// the picture: over any run they add up to the samples of its machine time, to within one.
#pragma once

#include <cstdint>
#include <vector>

#include "host/speaker_synth.h"
#include "platform/timeline.h"

namespace host {

class RefreshSound {
 public:
  // `lag`: the sound comes this much machine time after the picture (sample k stands for
  // machine time k / rate - lag), so that a batch may end after the retrace the program has
  // reached.
  explicit RefreshSound(double amplitude, int sampleRate = SpeakerSynth::kDefaultSampleRate,
                        pc::Nanos lag = 0)
      : synth_(sampleRate, amplitude), lag_(lag) {}

  int sampleRate() const { return synth_.sampleRate(); }
  void setAmplitude(double amplitude) { synth_.setAmplitude(amplitude); }
  void tone(pc::Nanos time, std::uint16_t hz) { synth_.tone(time + lag_, hz); }

  // Stereo frames (left, right interleaved) up to the start of retrace `index`; empty when
  // that start has been reached already.
  const std::vector<std::int16_t>& untilRetrace(std::int64_t index);
  // Stereo frames up to sample `end` (exclusive); every tone change of the machine before that
  // sample's time must have been given.
  const std::vector<std::int16_t>& untilSample(std::int64_t end);
  // The samples of the batches so far.
  std::int64_t position() const { return synth_.position(); }
  // The synth's memory, for a state.
  SpeakerSynth::Memory memory() const { return synth_.memory(); }
  void restore(const SpeakerSynth::Memory& memory) { synth_.restore(memory); }

 private:
  SpeakerSynth synth_;
  pc::Nanos lag_;
  std::vector<std::int16_t> mono_;
  std::vector<std::int16_t> stereo_;
};

}  // namespace host
