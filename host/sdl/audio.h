// The speaker through SDL's audio output: tone changes from the machine's thread are synthesised
// in the audio callback a fixed short time after their machine time.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "host/sdl/window_seam.h"
#include "host/speaker_synth.h"
#include "platform/timeline.h"

namespace host {

class Audio final : public SpeakerSink {
 public:
  // Opens the default output; without one the game runs silent, after one warning line.
  explicit Audio(double amplitude);
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool playing() const { return device_ != 0; }
  // Starts the sound once the machine's clock is there, and ends it before the clock goes: the
  // sound follows the clock's wall-clock time, which stands still while the machine is paused.
  void start(const pc::Timeline& clock);
  void stop();
  // On the machine's thread.
  void tone(pc::Nanos time, std::uint16_t hz) override;
  void restored(pc::Nanos now, const pc::SpeakerTimer& timer) override;
  // While quiet (rewinding), the output is silent; the sound goes on being made, unheard.
  void setQuiet(bool quiet) { quiet_ = quiet; }

  // How long after its machine time a sound was handed to the output, in the callbacks so far
  // (nanoseconds, sorted), and the output's own buffer, which comes on top.
  std::vector<pc::Nanos> handOverLags() const;
  pc::Nanos bufferTime() const;
  // Tone changes that came after their time had been played, and sounded late.
  std::int64_t lateChanges() const { return lateChanges_; }
  pc::Nanos latestChange() const { return maxLate_; }

 private:
  struct Change {
    pc::Nanos time;
    std::uint16_t hz;
  };
  static void Callback(void* self, Uint8* stream, int bytes);
  void fill(std::int16_t* out, std::size_t count);

  SDL_AudioDeviceID device_ = 0;
  int bufferSamples_ = 0;
  pc::Nanos lead_ = 0;  // how far behind the wall clock the sound is made
  SpeakerSynth synth_;
  const pc::Timeline* clock_ = nullptr;  // guarded by mutex_
  bool synced_ = false;
  std::int16_t last_ = 0;  // the last sample handed over
  std::atomic<std::int64_t> lateChanges_{0};
  std::atomic<pc::Nanos> maxLate_{0};
  std::atomic<bool> quiet_{false};

  mutable std::mutex mutex_;  // guards the changes and the lags
  std::vector<Change> changes_;
  // A state put back: the synthesis starts again from its moment and timer.
  std::optional<std::pair<pc::Nanos, pc::SpeakerTimer>> restart_;
  std::vector<Change> taken_;  // the callback's own, reused
  std::vector<pc::Nanos> lags_;
};

}  // namespace host
