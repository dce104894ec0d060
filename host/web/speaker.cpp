#include "host/web/speaker.h"

#include <algorithm>

namespace host {

namespace {

// How far behind the wall clock the sound is made: the machine announces a tone change when it
// gets there, and it can be a few milliseconds late (a timer that fired late, a busy page).
constexpr pc::Nanos kLead = 30'000'000;
// Sound further behind than this is skipped, not played late (the machine jumped forward).
constexpr pc::Nanos kMostBehind = 150'000'000;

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

void WebSpeaker::restored(pc::Nanos now, const pc::SpeakerTimer& timer) {
  if (synth_) synth_->restart(now, timer);
}

std::span<const float> WebSpeaker::renderDue(pc::Nanos now) {
  if (!synth_) return {};
  const std::int64_t due = synth_->sampleAtOrAfter(now - kLead);
  if (now - synth_->timeOfSample(synth_->position()) > kMostBehind) {
    synth_->skip(static_cast<std::size_t>(due - synth_->position()));
  }
  const std::int64_t count = due - synth_->position();
  if (count <= 0) return {};
  const auto n = static_cast<std::size_t>(count);
  pcm_.resize(n);
  out_.resize(n);
  synth_->render(pcm_.data(), n);
  std::transform(pcm_.begin(), pcm_.end(), out_.begin(),
                 [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
  return out_;
}

}  // namespace host
