// A libretro frontend for the tests: loads a core with dlopen, runs it a call at a time, feeds it
// keys, RetroPad buttons and the mouse, and keeps what it hands back: the picture, the sound of
// each call, its log lines, its geometry changes and its shutdown request.
#pragma once

#include <libretro.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tests {

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<std::uint32_t> xrgb;  // 0x00RRGGBB, row by row
  bool operator==(const Picture&) const = default;
};

struct LogLine {
  retro_log_level level;
  std::string text;
};

// A message the core asked the frontend to show on the screen.
struct ScreenMessage {
  std::string text;
  unsigned ms = 0;  // how long; for SET_MESSAGE its frames at 60 a second
  retro_log_level level = RETRO_LOG_INFO;
  bool status = false;    // a status line (SET_MESSAGE_EXT's RETRO_MESSAGE_TYPE_STATUS)
  std::int64_t call = 0;  // the call it came in (calls() then)
};

// A core option as the core declared it, in whichever form the frontend offered.
struct DeclaredOption {
  std::string description;
  std::string info;      // empty in the v0 form
  std::string category;  // empty but in the v2 form
  std::vector<std::string> values;
  std::string defaultValue;
};

class RetroFrontend {
 public:
  // Opens the core; ok() tells whether it could, error() why not. Two frontends may be open at
  // once on two copies of a core (as RetroArch's second instance for run-ahead is): the callbacks
  // go to the one whose core was called last.
  // `optionsVersion`: the core options version it answers (0 to 2); `messageVersion`: the
  // message interface version (0: SET_MESSAGE only).
  explicit RetroFrontend(const std::filesystem::path& core, unsigned optionsVersion = 2,
                         unsigned messageVersion = 1);
  ~RetroFrontend();
  RetroFrontend(const RetroFrontend&) = delete;
  RetroFrontend& operator=(const RetroFrontend&) = delete;

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // Before load(): a core option's value, the system directory (none by default).
  void setOption(const std::string& key, const std::string& value);
  void setSystemDirectory(const std::filesystem::path& dir) { systemDir_ = dir.string(); }
  // Starts the core without content; false if it refuses.
  bool load();
  // retro_load_game again, without an unload first; false if the core refuses.
  bool loadAgain();
  // retro_unload_game, retro_deinit, retro_init and load() again.
  bool reload();
  void setPortDevice(unsigned port, unsigned device);

  // retro_run, `calls` times.
  void run(int calls = 1);
  // retro_serialize_size, retro_serialize into a buffer of that size (nullopt when it refuses),
  // retro_unserialize.
  std::size_t serializeSize();
  std::optional<std::vector<std::uint8_t>> serialize();
  bool unserialize(const std::vector<std::uint8_t>& state);
  // What GET_AUDIO_VIDEO_ENABLE answers from the next call on (run-ahead's hidden calls have the
  // video off); without it the frontend does not answer.
  void setVideoEnabled(std::optional<bool> on) { videoEnabled_ = on; }
  void reset();
  // Input, as the frontend's poll will report it from the next call on.
  void hold(unsigned joypadButton, bool down, unsigned port = 0);
  void setLeftStickX(int x) { leftX_ = static_cast<std::int16_t>(x); }
  void setMouseLeft(bool down) { mouseLeft_ = down; }
  // A key event through the core's keyboard callback, at once; from any thread.
  void key(bool down, unsigned keycode, std::uint32_t character = 0);

  const retro_system_av_info& avInfo() const { return avInfo_; }
  const Picture& picture() const { return picture_; }
  // The stereo samples of the last call, and the sample frames of all calls so far.
  const std::vector<std::int16_t>& sound() const { return sound_; }
  std::int64_t soundFrames() const { return soundFrames_; }
  std::int64_t calls() const { return calls_; }
  // The calls that handed over no picture (the last one again).
  std::int64_t dupes() const { return dupes_; }
  // The call during which the core asked to be shut down, if it did.
  std::optional<std::int64_t> shutdownCall() const { return shutdownCall_; }
  const std::vector<LogLine>& log() const { return log_; }
  // The sizes SET_GEOMETRY reported, in order.
  const std::vector<std::pair<unsigned, unsigned>>& geometries() const { return geometries_; }
  bool supportsNoGame() const { return noGame_; }
  bool keyboardCallbackSet() const { return keyboard_ != nullptr; }
  const std::vector<retro_input_descriptor>& descriptors() const { return descriptors_; }
  // The core options it declared, by key, and the form it used (2, 1 or 0).
  const std::map<std::string, DeclaredOption>& declaredOptions() const { return declared_; }
  unsigned declaredOptionsForm() const { return declaredForm_; }
  const std::map<std::string, std::string>& optionCategories() const { return categories_; }
  const std::vector<ScreenMessage>& messages() const { return messages_; }
  // The devices SET_CONTROLLER_INFO offered, port by port.
  const std::vector<std::vector<unsigned>>& portDevices() const { return portDevices_; }
  // How often SET_SYSTEM_AV_INFO came (its latest in avInfo()).
  int avInfoChanges() const { return avInfoChanges_; }

  void addLog(retro_log_level level, const std::string& text);  // for the log callback

 private:
  static bool Environment(unsigned command, void* data);
  static void Video(const void* data, unsigned width, unsigned height, size_t pitch);
  static size_t AudioBatch(const std::int16_t* data, size_t frames);
  static void AudioSample(std::int16_t, std::int16_t) {}
  static void InputPoll() {}
  static std::int16_t InputState(unsigned port, unsigned device, unsigned index, unsigned id);
  bool environment(unsigned command, void* data);

  template <class F>
  F symbol(const char* name);

  void* handle_ = nullptr;
  std::string error_;
  bool loaded_ = false;
  std::string corePath_;
  std::string systemDir_;
  std::map<std::string, std::string> options_;
  std::map<std::string, DeclaredOption> declared_;
  unsigned declaredForm_ = 0;
  std::map<std::string, std::string> categories_;
  unsigned optionsVersion_;
  unsigned messageVersion_;
  std::vector<ScreenMessage> messages_;
  std::vector<std::vector<unsigned>> portDevices_;
  int avInfoChanges_ = 0;
  bool optionsChanged_ = false;
  bool noGame_ = false;
  bool deaf_ = false;  // every environment call answered false
  std::atomic<retro_keyboard_event_t> keyboard_{nullptr};
  std::vector<retro_input_descriptor> descriptors_;
  retro_system_av_info avInfo_{};
  retro_pixel_format format_ = RETRO_PIXEL_FORMAT_0RGB1555;

  std::uint32_t buttons_[2] = {0, 0};
  std::int16_t leftX_ = 0;
  bool mouseLeft_ = false;
  std::optional<bool> videoEnabled_;

  Picture picture_;
  std::vector<std::int16_t> sound_;
  std::int64_t soundFrames_ = 0;
  std::int64_t calls_ = 0;
  std::int64_t dupes_ = 0;
  std::optional<std::int64_t> shutdownCall_;
  std::vector<LogLine> log_;
  std::vector<std::pair<unsigned, unsigned>> geometries_;

  void (*run_)() = nullptr;
  void (*reset_)() = nullptr;
};

// The picture as an indexed PNG (it never has more than 256 colours); false if it cannot.
bool WritePicturePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace tests
