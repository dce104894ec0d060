// The libretro core: the frontend's calls in step with the program's retraces, the speaker's
// samples of each call, the frontend's keyboard and RetroPads as the PC's keyboard, its mouse
// button as the PC's. libretro_api.cpp hands each entry point of the libretro API to the one Core.
//
// The run boundary: after call n of retro_run (counting from 0 since the load or the last reset)
// the program waits at the start of retrace n, or, with the 60 Hz output, at the start of the
// latest retrace by machine time (n + 1) / 60 s; the sound handed over ends at that retrace's
// start, or at sample (n + 1) * rate / 60 of a sound that lags the machine by one refresh.
// Nothing of the program runs between two calls, so that is where its state stands still: a
// state (core_state.h) is taken and restored there, by the call count, the core's own part and
// the program's state at that retrace (or at its end).
#pragma once

#include <libretro.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/libretro/core_options.h"
#include "host/libretro/core_seam.h"
#include "host/libretro/core_state.h"
#include "host/libretro/data_folder.h"
#include "host/libretro/program_thread.h"
#include "host/libretro/refresh_sound.h"
#include "host/shared_keys.h"
#include "platform/keyboard_feed.h"

namespace host {

class Core {
 public:
  static constexpr unsigned kPorts = 2;

  Core() = default;
  ~Core() { unloadGame(); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void setEnvironment(retro_environment_t environment);
  void setVideo(retro_video_refresh_t video) { video_ = video; }
  void setAudioBatch(retro_audio_sample_batch_t audio) { audioBatch_ = audio; }
  void setInputPoll(retro_input_poll_t poll) { inputPoll_ = poll; }
  void setInputState(retro_input_state_t state) { inputState_ = state; }
  void setControllerPortDevice(unsigned port, unsigned device);

  static void SystemInfo(retro_system_info& info);
  void avInfo(retro_system_av_info& info) const;
  // A second load without an unload between ends the first game first.
  bool loadGame();
  void unloadGame();
  void reset();
  void run();
  // The frontend's keyboard callback, from any thread.
  void key(bool down, unsigned keycode, std::uint32_t character);
  // States at the run boundary: one size for the whole session; a state refused (damaged,
  // foreign, of another version or another output rate) says why in the log and changes nothing.
  static std::size_t SerializeSize();
  bool serialize(void* data, std::size_t size);
  bool unserialize(const void* data, std::size_t size);

 private:
  using Feed = pc::KeyboardFeed;

  void say(retro_log_level level, std::string_view text) const;
  // On the frontend's screen for `ms` milliseconds; a status line stands apart from the
  // frontend's notifications.
  void show(retro_log_level level, const std::string& text, unsigned ms, bool status) const;
  const char* variable(const char* key) const;
  void declareOptions();
  std::filesystem::path corePath() const;
  void startProgram();
  void stopProgram();
  // Waits until the program stands at the run boundary (it may still be on its way to retrace 0).
  void awaitBoundary();
  // The program goes on from `state`: in the run it is in, or in a new one after its end.
  void goBackTo(const std::shared_ptr<const prog::State>& state);
  // The machine time of the last poll before call `call`; -1 for none.
  std::int64_t pollTimeBefore(std::int64_t call) const;
  // The retrace call n runs to.
  std::int64_t retraceOfCall(std::int64_t call) const;
  // Machine time where the program waits now: the start of the retrace the last call reached.
  std::int64_t parkedTime() const;
  // Polls the RetroPads and the mouse; true if a button went down since the last poll.
  bool pollInput(std::int64_t now);
  void present();
  // Brings frame_ up to the picture.
  void convert(const pc::MonitorPicture& picture);
  void handOverSound();
  void endOfProgram();
  void afterTheEnd();

  retro_environment_t environment_ = nullptr;
  retro_video_refresh_t video_ = nullptr;
  retro_audio_sample_batch_t audioBatch_ = nullptr;
  retro_input_poll_t inputPoll_ = nullptr;
  retro_input_state_t inputState_ = nullptr;
  retro_log_printf_t log_ = nullptr;
  std::array<unsigned, kPorts> devices_{RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD};

  std::optional<DataFolder> data_;
  CoreSettings settings_;
  Options options_;             // the program's, at the last start
  bool sixtyHz_ = false;        // the settings' at the last start
  bool timingChanged_ = false;  // by a reset: the frontend is told at the next call
  std::unique_ptr<RefreshSound> sound_;
  std::unique_ptr<CoreSeam> seam_;

  std::mutex inputMutex_;  // the keyboard callback may come outside retro_run
  std::unique_ptr<Feed> feed_;
  std::unique_ptr<SharedKeys<Feed>> keys_;
  std::unique_ptr<ProgramThread> program_;
  bool keyboardOn_ = true;        // whether the keyboard's events reach the game
  bool keyPressed_ = false;       // a key went down since the last call
  std::uint32_t padButtons_ = 0;  // all ports' buttons at the last poll
  bool mouseLeft_ = false;

  std::int64_t call_ = 0;  // the calls since the start
  // The retrace the program waits at, read by the keyboard callback too; -1 before the first.
  std::atomic<std::int64_t> parked_{-1};
  bool ended_ = false;
  std::int64_t endedAt_ = 0;  // the call in which the program ended
  bool errorEnd_ = false;
  bool shutdownAsked_ = false;
  std::int64_t gameOverShownAt_ = -1;

  bool canDupe_ = false;  // the frontend shows its last picture again for a null one
  // Whether the frontend showed the last picture handed over: not after a call with the video off
  // (run-ahead's hidden frames) or a state restored, so that a null one would show another.
  bool frontendHasFrame_ = false;
  std::vector<std::uint32_t> frame_;
  std::vector<std::uint8_t> framePixels_;          // the indices frame_ was converted from
  std::array<std::uint32_t, 256> frameColours_{};  // and the colours
  unsigned width_ = 0, height_ = 0;
  std::uint64_t frameSerial_ = 0;
};

}  // namespace host
