#include "tests/libretro/retro_frontend.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "png/indexed_png.h"

namespace tests {

namespace {

RetroFrontend* current = nullptr;

void Log(retro_log_level level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string line(text);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (current) current->addLog(level, line);
}

// The first value of "description; first|second|...".
std::string DefaultValue(const std::string& declared) {
  const auto semicolon = declared.find("; ");
  if (semicolon == std::string::npos) return {};
  const std::string values = declared.substr(semicolon + 2);
  return values.substr(0, values.find('|'));
}

}  // namespace

template <class F>
F RetroFrontend::symbol(const char* name) {
  void* address = dlsym(handle_, name);
  if (!address && error_.empty()) error_ = std::string("the core has no ") + name;
  return reinterpret_cast<F>(address);
}

RetroFrontend::RetroFrontend(const std::filesystem::path& core) : corePath_(core.string()) {
  handle_ = dlopen(corePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    error_ = dlerror();
    return;
  }
  current = this;
  run_ = symbol<void (*)()>("retro_run");
  reset_ = symbol<void (*)()>("retro_reset");
  if (!error_.empty()) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

RetroFrontend::~RetroFrontend() {
  if (!handle_) return;
  if (loaded_) symbol<void (*)()>("retro_unload_game")();
  if (loaded_) symbol<void (*)()>("retro_deinit")();
  dlclose(handle_);
  current = nullptr;
}

void RetroFrontend::setOption(const std::string& key, const std::string& value) {
  options_[key] = value;
  optionsChanged_ = true;
}

bool RetroFrontend::load() {
  if (!handle_) return false;
  symbol<void (*)(retro_environment_t)>("retro_set_environment")(&Environment);
  symbol<void (*)(retro_video_refresh_t)>("retro_set_video_refresh")(&Video);
  symbol<void (*)(retro_audio_sample_t)>("retro_set_audio_sample")(&AudioSample);
  symbol<void (*)(retro_audio_sample_batch_t)>("retro_set_audio_sample_batch")(&AudioBatch);
  symbol<void (*)(retro_input_poll_t)>("retro_set_input_poll")(&InputPoll);
  symbol<void (*)(retro_input_state_t)>("retro_set_input_state")(&InputState);
  symbol<void (*)()>("retro_init")();
  loaded_ = symbol<bool (*)(const retro_game_info*)>("retro_load_game")(nullptr);
  if (!loaded_) {
    symbol<void (*)()>("retro_deinit")();
    return false;
  }
  symbol<void (*)(retro_system_av_info*)>("retro_get_system_av_info")(&avInfo_);
  return true;
}

void RetroFrontend::run(int calls) {
  for (int i = 0; i < calls; ++i) {
    sound_.clear();
    run_();
    ++calls_;
  }
}

void RetroFrontend::reset() {
  reset_();
}

void RetroFrontend::hold(unsigned joypadButton, bool down) {
  if (down) {
    buttons_ |= 1u << joypadButton;
  } else {
    buttons_ &= ~(1u << joypadButton);
  }
}

void RetroFrontend::key(bool down, unsigned keycode, std::uint32_t character) {
  if (keyboard_.callback) keyboard_.callback(down, keycode, character, 0);
}

void RetroFrontend::addLog(retro_log_level level, const std::string& text) {
  log_.push_back({level, text});
}

bool RetroFrontend::Environment(unsigned command, void* data) {
  return current && current->environment(command, data);
}

bool RetroFrontend::environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      noGame_ = *static_cast<const bool*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = &Log;
      return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
      for (auto* v = static_cast<const retro_variable*>(data); v->key; ++v) {
        declared_[v->key] = v->value;
      }
      return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* v = static_cast<retro_variable*>(data);
      static std::string value;
      const auto set = options_.find(v->key);
      const auto declared = declared_.find(v->key);
      if (set != options_.end()) {
        value = set->second;
      } else if (declared != declared_.end()) {
        value = DefaultValue(declared->second);
      } else {
        return false;
      }
      v->value = value.c_str();
      optionsChanged_ = false;
      return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
      *static_cast<bool*>(data) = optionsChanged_;
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      format_ = *static_cast<const retro_pixel_format*>(data);
      return format_ == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      descriptors_.clear();
      for (auto* d = static_cast<const retro_input_descriptor*>(data); d->description; ++d) {
        descriptors_.push_back(*d);
      }
      return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      keyboard_ = *static_cast<const retro_keyboard_callback*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
      if (systemDir_.empty()) return false;
      *static_cast<const char**>(data) = systemDir_.c_str();
      return true;
    case RETRO_ENVIRONMENT_GET_LIBRETRO_PATH:
      *static_cast<const char**>(data) = corePath_.c_str();
      return true;
    case RETRO_ENVIRONMENT_SET_GEOMETRY: {
      const auto* g = static_cast<const retro_game_geometry*>(data);
      geometries_.emplace_back(g->base_width, g->base_height);
      return true;
    }
    case RETRO_ENVIRONMENT_SHUTDOWN:
      if (!shutdownCall_) shutdownCall_ = calls_;
      return true;
    default:
      return false;
  }
}

void RetroFrontend::Video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (!current || !data) return;
  Picture& p = current->picture_;
  p.width = width;
  p.height = height;
  p.xrgb.resize(static_cast<std::size_t>(width) * height);
  for (unsigned y = 0; y < height; ++y) {
    std::memcpy(&p.xrgb[static_cast<std::size_t>(y) * width],
                static_cast<const std::uint8_t*>(data) + y * pitch, width * sizeof(std::uint32_t));
  }
  for (std::uint32_t& px : p.xrgb) px &= 0xFFFFFF;  // the X byte means nothing
}

size_t RetroFrontend::AudioBatch(const std::int16_t* data, size_t frames) {
  if (!current) return 0;
  current->sound_.insert(current->sound_.end(), data, data + frames * 2);
  current->soundFrames_ += static_cast<std::int64_t>(frames);
  return frames;
}

std::int16_t RetroFrontend::InputState(unsigned port, unsigned device, unsigned index,
                                       unsigned id) {
  if (!current || port != 0) return 0;
  switch (device) {
    case RETRO_DEVICE_JOYPAD:
      return (current->buttons_ >> id) & 1;
    case RETRO_DEVICE_ANALOG:
      return index == RETRO_DEVICE_INDEX_ANALOG_LEFT && id == RETRO_DEVICE_ID_ANALOG_X
                 ? current->leftX_
                 : 0;
    case RETRO_DEVICE_MOUSE:
      return id == RETRO_DEVICE_ID_MOUSE_LEFT && current->mouseLeft_;
    default:
      return 0;
  }
}

bool WritePicturePng(const Picture& picture, const std::filesystem::path& file) {
  png::RgbPalette palette{};
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(picture.xrgb.size());
  for (std::uint32_t px : picture.xrgb) {
    auto it = index.find(px);
    if (it == index.end()) {
      if (index.size() == palette.size()) return false;
      const auto i = static_cast<std::uint8_t>(index.size());
      palette[i] = {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8),
                    static_cast<std::uint8_t>(px)};
      it = index.emplace(px, i).first;
    }
    pixels.push_back(it->second);
  }
  return png::WriteIndexedPng(file, static_cast<int>(picture.width),
                              static_cast<int>(picture.height), pixels, palette);
}

}  // namespace tests
