/*
 * Renders each batch from where the synth stands, into buffers the next call reuses, so a returned
 * reference shows only the latest batch.
 */
#include "host/libretro/refresh_sound.h"

#include "platform/vga.h"

namespace host {

const std::vector<std::int16_t>& RefreshSound::untilRetrace(std::int64_t index) {
  return untilSample(synth_.sampleAtOrAfter(pc::RetraceTiming::retraceStart(index) + lag_));
}

const std::vector<std::int16_t>& RefreshSound::untilSample(std::int64_t end) {
  // An end already passed gives an empty batch, never a negative count.
  const std::int64_t count = end > synth_.position() ? end - synth_.position() : 0;
  mono_.resize(static_cast<std::size_t>(count));
  synth_.render(mono_.data(), mono_.size());
  stereo_.resize(mono_.size() * 2);
  for (std::size_t i = 0; i < mono_.size(); ++i) stereo_[2 * i] = stereo_[2 * i + 1] = mono_[i];
  return stereo_;
}

}  // namespace host
