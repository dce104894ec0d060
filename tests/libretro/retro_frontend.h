// A libretro frontend for the tests: loads a core with dlopen, runs it a call at a time, feeds it
// keys, RetroPad buttons and the mouse, and keeps what it hands back: the picture, the sound of
// each call, its log lines, its geometry changes and its shutdown request.
#pragma once

#include <libretro.h>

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

class RetroFrontend {
 public:
  // Opens the core; ok() tells whether it could, error() why not. One frontend at a time.
  explicit RetroFrontend(const std::filesystem::path& core);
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

  // retro_run, `calls` times.
  void run(int calls = 1);
  void reset();
  // Input, as the frontend's poll will report it from the next call on.
  void hold(unsigned joypadButton, bool down);
  void setLeftStickX(int x) { leftX_ = static_cast<std::int16_t>(x); }
  void setMouseLeft(bool down) { mouseLeft_ = down; }
  // A key event through the core's keyboard callback, at once.
  void key(bool down, unsigned keycode, std::uint32_t character = 0);

  const retro_system_av_info& avInfo() const { return avInfo_; }
  const Picture& picture() const { return picture_; }
  // The stereo samples of the last call, and the sample frames of all calls so far.
  const std::vector<std::int16_t>& sound() const { return sound_; }
  std::int64_t soundFrames() const { return soundFrames_; }
  std::int64_t calls() const { return calls_; }
  // The call during which the core asked to be shut down, if it did.
  std::optional<std::int64_t> shutdownCall() const { return shutdownCall_; }
  const std::vector<LogLine>& log() const { return log_; }
  // The sizes SET_GEOMETRY reported, in order.
  const std::vector<std::pair<unsigned, unsigned>>& geometries() const { return geometries_; }
  bool supportsNoGame() const { return noGame_; }
  bool keyboardCallbackSet() const { return keyboard_.callback != nullptr; }
  const std::vector<retro_input_descriptor>& descriptors() const { return descriptors_; }
  // The core options it declared: key, then "description; values".
  const std::map<std::string, std::string>& declaredOptions() const { return declared_; }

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
  std::map<std::string, std::string> declared_;
  bool optionsChanged_ = false;
  bool noGame_ = false;
  retro_keyboard_callback keyboard_{};
  std::vector<retro_input_descriptor> descriptors_;
  retro_system_av_info avInfo_{};
  retro_pixel_format format_ = RETRO_PIXEL_FORMAT_0RGB1555;

  std::uint32_t buttons_ = 0;
  std::int16_t leftX_ = 0;
  bool mouseLeft_ = false;

  Picture picture_;
  std::vector<std::int16_t> sound_;
  std::int64_t soundFrames_ = 0;
  std::int64_t calls_ = 0;
  std::optional<std::int64_t> shutdownCall_;
  std::vector<LogLine> log_;
  std::vector<std::pair<unsigned, unsigned>> geometries_;

  void (*run_)() = nullptr;
  void (*reset_)() = nullptr;
};

// The picture as an indexed PNG (it never has more than 256 colours); false if it cannot.
bool WritePicturePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace tests
