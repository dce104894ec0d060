#include "host/sdl/audio.h"

#include <algorithm>
#include <cstdio>

#include "host/sdl/quiet_stderr.h"

namespace host {

namespace {

constexpr int kWantedSamples = 256;  // 5.3 ms a buffer at 48 kHz
// Tone changes reach the callback from the machine's thread, which may be a little behind the
// wall clock; sound is made this much later than the buffer's length requires.
constexpr pc::Nanos kMargin = 5'000'000;
// How far the sound may stray from its time before it is put back.
constexpr pc::Nanos kSlack = 2'000'000;
constexpr std::size_t kMaxLags = 1 << 16;

}  // namespace

Audio::Audio(double amplitude) : synth_(SpeakerSynth::kDefaultSampleRate, amplitude) {
  // The sound libraries under SDL write their own complaints while SDL looks for a device; the
  // one line below says all of it.
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    quiet.end();
    std::fprintf(stderr, "splitshot: no sound (%s); playing silent\n", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = synth_.sampleRate();
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kWantedSamples;
  want.callback = &Audio::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  quiet.end();
  if (device_ == 0) {
    std::fprintf(stderr, "splitshot: no sound (%s); playing silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  bufferSamples_ = have.samples;
  lead_ = synth_.timeOfSample(bufferSamples_) + kMargin;
  changes_.reserve(4096);
  taken_.reserve(4096);
  lags_.reserve(kMaxLags);
}

Audio::~Audio() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::start(const pc::Timeline& clock) {
  if (device_ == 0) return;
  {
    std::lock_guard lock(mutex_);
    clock_ = &clock;
  }
  SDL_PauseAudioDevice(device_, 0);
}

void Audio::stop() {
  std::lock_guard lock(mutex_);
  clock_ = nullptr;
}

void Audio::tone(pc::Nanos time, std::uint16_t hz) {
  if (device_ == 0) return;
  std::lock_guard lock(mutex_);
  changes_.push_back({time, hz});
}

void Audio::restored(pc::Nanos now, const pc::SpeakerTimer& timer) {
  if (device_ == 0) return;
  std::lock_guard lock(mutex_);
  changes_.clear();  // of the timeline left behind
  restart_.emplace(now, timer);
}

void Audio::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<Audio*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                  static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

void Audio::fill(std::int16_t* out, std::size_t count) {
  pc::Nanos now = 0;
  {
    std::lock_guard lock(mutex_);
    if (!clock_) {
      std::fill(out, out + count, last_);
      return;
    }
    now = clock_->wallNow();
    if (restart_) {
      synth_.restart(restart_->first, restart_->second);
      restart_.reset();
    }
  }
  // Sound is made for the machine time `lead_` before now. An output whose clock runs fast gets
  // its surplus as a held level, one that runs slow (or stalled) has the sound it missed left out.
  const std::int64_t wanted = synth_.sampleAtOrAfter(now - lead_);
  const std::int64_t off = synth_.position() - wanted;
  const std::int64_t slack = synth_.sampleAtOrAfter(kSlack);
  std::size_t make = count;
  if (!synced_ || off < -slack) {
    const std::int64_t late = synced_ ? -off - slack / 2 : -off;
    if (late > 0) synth_.skip(static_cast<std::size_t>(late));
    synced_ = true;
  } else if (off > slack) {
    make = count - std::min<std::size_t>(count, static_cast<std::size_t>(off - slack / 2));
  }

  const pc::Nanos end = synth_.timeOfSample(synth_.position() + static_cast<std::int64_t>(make));
  {
    std::lock_guard lock(mutex_);
    const auto due = std::partition_point(changes_.begin(), changes_.end(),
                                          [&](const Change& c) { return c.time < end; });
    taken_.assign(changes_.begin(), due);
    changes_.erase(changes_.begin(), due);
    if (lags_.size() < kMaxLags) lags_.push_back(now - synth_.timeOfSample(synth_.position()));
  }
  const pc::Nanos start = synth_.timeOfSample(synth_.position());
  for (const Change& c : taken_) {
    if (c.time < start) {
      ++lateChanges_;
      maxLate_ = std::max<pc::Nanos>(maxLate_, start - c.time);
    }
    synth_.tone(c.time, c.hz);
  }
  synth_.render(out, make);
  std::fill(out + make, out + count, make > 0 ? out[make - 1] : last_);
  last_ = out[count - 1];
  if (quiet_) std::fill(out, out + count, std::int16_t{0});
}

std::vector<pc::Nanos> Audio::handOverLags() const {
  std::vector<pc::Nanos> lags;
  {
    std::lock_guard lock(mutex_);
    lags = lags_;
  }
  std::sort(lags.begin(), lags.end());
  return lags;
}

pc::Nanos Audio::bufferTime() const {
  return synth_.timeOfSample(bufferSamples_);
}

}  // namespace host
