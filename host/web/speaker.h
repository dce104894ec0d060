// The PC speaker in the page: the square-wave synthesiser, whose samples the page hands to its
// audio thread as they fall due. Machine time and the wall clock agree in real pacing, so the
// page renders the sound up to the machine time that the wall clock showed a little while ago:
// by then the machine has announced every tone change of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/speaker_synth.h"
#include "platform/timeline.h"

namespace host {

class WebSpeaker {
 public:
  explicit WebSpeaker(double amplitude) : amplitude_(amplitude) {}

  // The speaker changed at machine time `time` (from the machine's seam).
  void tone(pc::Nanos time, std::uint16_t hz);

  // The page's audio has started, at `sampleRate`, with the wall clock at machine time `now`.
  // Browsers start sound only after the player has clicked or typed, so this may come at any
  // moment of the run, or never.
  void start(int sampleRate, pc::Nanos now);
  bool started() const { return synth_.has_value(); }
  // The machine was put back to a state at machine time `now`, with the speaker's timer
  // `timer`: what was to come of the old timeline is dropped.
  void restored(pc::Nanos now, const pc::SpeakerTimer& timer);

  // The samples (-1 to 1) from the last one rendered to those that are due with the wall clock
  // at machine time `now`; none before start().
  std::span<const float> renderDue(pc::Nanos now);

 private:
  double amplitude_;
  std::optional<SpeakerSynth> synth_;
  std::uint16_t hz_ = 0;  // the tone sounding now, for a start in the middle of it
  std::vector<std::int16_t> pcm_;
  std::vector<float> out_;
};

}  // namespace host
