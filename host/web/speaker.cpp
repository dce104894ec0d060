#include "host/web/speaker.h"

#include <algorithm>

namespace host {

namespace {

// How far behind the wall clock the sound is made: the machine announces a tone change when it
// gets there, and it can be a few milliseconds late (a timer that fired late, a busy page).
constexpr pc::Nanos kLead = 30'000'000;
// Outside this window around kLead the sound is put back on time: ahead of it by skipping
// (after the page was hidden, or the machine jumped forward), behind it by waiting in silence.
constexpr pc::Nanos kMostBehind = 150'000'000;
constexpr pc::Nanos kLeastBehind = 10'000'000;

}  // namespace

void WebSpeaker::tone(pc::Nanos time, std::uint16_t hz) {
  hz_ = hz;
  if (synth_) synth_->tone(time, hz);
}

void WebSpeaker::start(int sampleRate, pc::Nanos now) {
  synth_.emplace(sampleRate, amplitude_);
  const pc::Nanos from = std::max<pc::Nanos>(0, now - kLead);
  synth_->skip(static_cast<std::size_t>(synth_->sampleAtOrAfter(from)));
  if (hz_ != 0) synth_->tone(from, hz_);
}

const float* WebSpeaker::render(std::size_t count, pc::Nanos now) {
  out_.assign(count, 0.0f);
  if (!synth_) return out_.data();
  const pc::Nanos behind = now - synth_->timeOfSample(synth_->position());
  if (behind < kLeastBehind) return out_.data();
  if (behind > kMostBehind) {
    const std::int64_t onTime = synth_->sampleAtOrAfter(now - kLead);
    synth_->skip(static_cast<std::size_t>(onTime - synth_->position()));
  }
  pcm_.resize(count);
  synth_->render(pcm_.data(), count);
  std::transform(pcm_.begin(), pcm_.end(), out_.begin(),
                 [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
  return out_.data();
}

}  // namespace host
