// The libretro core: one refresh of the emulated VGA per retro_run, the speaker's samples of that
// refresh, the frontend's keyboard and RetroPad as the PC's keyboard, its mouse button as the
// PC's. libretro_api.cpp hands each entry point of the libretro API to the one Core.
#pragma once

#include <libretro.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "host/libretro/core_options.h"
#include "host/libretro/core_seam.h"
#include "host/libretro/data_folder.h"
#include "host/libretro/program_thread.h"
#include "host/libretro/refresh_sound.h"
#include "host/shared_keys.h"
#include "platform/keyboard_feed.h"

namespace host {

class Core {
 public:
  Core() = default;
  ~Core() { unloadGame(); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void setEnvironment(retro_environment_t environment);
  void setVideo(retro_video_refresh_t video) { video_ = video; }
  void setAudioBatch(retro_audio_sample_batch_t audio) { audioBatch_ = audio; }
  void setInputPoll(retro_input_poll_t poll) { inputPoll_ = poll; }
  void setInputState(retro_input_state_t state) { inputState_ = state; }

  static void SystemInfo(retro_system_info& info);
  void avInfo(retro_system_av_info& info) const;
  bool loadGame();
  void unloadGame();
  void reset();
  void run();
  void key(bool down, unsigned keycode, std::uint32_t character);

 private:
  using Feed = pc::KeyboardFeed;

  void say(retro_log_level level, std::string_view text) const;
  const char* variable(const char* key) const;
  void startProgram();
  void stopProgram();
  // Machine time where the program waits now: the start of the retrace the last run reached.
  std::int64_t parkedTime() const;
  void pollInput(std::int64_t now);
  void present();
  void endOfProgram();

  retro_environment_t environment_ = nullptr;
  retro_video_refresh_t video_ = nullptr;
  retro_audio_sample_batch_t audioBatch_ = nullptr;
  retro_input_poll_t inputPoll_ = nullptr;
  retro_input_state_t inputState_ = nullptr;
  retro_log_printf_t log_ = nullptr;

  std::optional<DataFolder> data_;
  CoreSettings settings_;
  std::unique_ptr<RefreshSound> sound_;
  std::unique_ptr<CoreSeam> seam_;

  std::mutex inputMutex_;  // the keyboard callback may come outside retro_run
  std::unique_ptr<Feed> feed_;
  std::unique_ptr<SharedKeys<Feed>> keys_;
  std::unique_ptr<ProgramThread> program_;
  bool mouseLeft_ = false;

  // The retrace the next retro_run runs to; read by the keyboard callback too.
  std::atomic<std::int64_t> next_{0};
  bool ended_ = false;
  bool shutdownAsked_ = false;

  std::vector<std::uint32_t> frame_;
  unsigned width_ = 0, height_ = 0;
  std::uint64_t frameSerial_ = 0;
};

}  // namespace host
