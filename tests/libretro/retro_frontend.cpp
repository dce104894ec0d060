/*
 * Drives a libretro core for tests: it opens the shared library, registers static callbacks with
 * it and records what the core hands back. Those callbacks carry no user pointer, so they find
 * their object through the file-level current, which load(), run(), reset() and the serialize
 * calls set before entering the core. While the core runs, it comes back through Environment,
 * Video, AudioBatch and InputState, which fill or read the members. A run() needs a load() that
 * returned true. WritePicturePng stands apart and stores a recorded picture with a palette.
 */
#include "tests/libretro/retro_frontend.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "png/indexed_png.h"

namespace tests {

namespace {

// Destroying an opened frontend leaves this null; another one still alive is named again as soon
// as one of its methods that set it is called. The callbacks that use it therefore test it first.
RetroFrontend* current = nullptr;

void Log(retro_log_level level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Bounded by the buffer: a line over 1023 characters is cut, not overrun.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string line(text);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (current) current->addLog(level, line);
}

// "description; first|second|...", the first the default.
DeclaredOption FromVariable(const std::string& declared) {
  // "Speed; slow|fast" gives the description "Speed", the values "slow" and "fast" and the default
  // "slow". Without "; " the whole text is the description, and there are no values and no
  // default.
  DeclaredOption o;
  const auto semicolon = declared.find("; ");
  o.description = declared.substr(0, semicolon);
  if (semicolon == std::string::npos) return o;
  std::string values = declared.substr(semicolon + 2);
  for (std::size_t at = 0;;) {
    const auto bar = values.find('|', at);
    // For the last value bar is npos; bar - at is then still larger than what remains, and substr
    // stops at the end of the string.
    o.values.push_back(values.substr(at, bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  // The loop pushes at least one value, even an empty one, so front() is valid.
  o.defaultValue = o.values.front();
  return o;
}

// Building a std::string from a null pointer is undefined, and optional fields of a definition may
// be null.
std::string Text(const char* text) {
  return text ? text : "";
}

// A template because the v1 and v2 definitions are different structs that share these field names.
// The category exists only in v2, so the caller fills it in.
template <class Definition>
DeclaredOption FromDefinition(const Definition& d) {
  DeclaredOption o{Text(d.desc), Text(d.info), {}, {}, Text(d.default_value)};
  for (const retro_core_option_value* v = d.values; v->value; ++v) o.values.push_back(v->value);
  return o;
}

}  // namespace

// Keeps only the first missing name in error_, and returns null for a missing one.
template <class F>
F RetroFrontend::symbol(const char* name) {
  void* address = dlsym(handle_, name);
  if (!address && error_.empty()) error_ = std::string("the core has no ") + name;
  return reinterpret_cast<F>(address);
}

RetroFrontend::RetroFrontend(const std::filesystem::path& core, unsigned optionsVersion,
                             unsigned messageVersion)
    : corePath_(core.string()), optionsVersion_(optionsVersion), messageVersion_(messageVersion) {
  // RTLD_NOW makes unresolved symbols fail here and not in the middle of a test. RTLD_LOCAL keeps
  // the retro_ names of two opened copies apart.
  handle_ = dlopen(corePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    error_ = dlerror();
    return;
  }
  current = this;
  run_ = symbol<void (*)()>("retro_run");
  reset_ = symbol<void (*)()>("retro_reset");
  // Closing and clearing the handle makes ok() false, so a core without these entry points is
  // reported like one that could not be opened.
  if (!error_.empty()) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

RetroFrontend::~RetroFrontend() {
  if (!handle_) return;
  current = this;
  // The order matters: unload, then deinit, then dlclose, since the code being called lives in the
  // library. After a refused load loaded_ is false, and load() has already called retro_deinit.
  if (loaded_) symbol<void (*)()>("retro_unload_game")();
  if (loaded_) symbol<void (*)()>("retro_deinit")();
  dlclose(handle_);
  if (current == this) current = nullptr;
}

void RetroFrontend::setOption(const std::string& key, const std::string& value) {
  options_[key] = value;
  optionsChanged_ = true;
}

bool RetroFrontend::load() {
  if (!handle_) return false;
  current = this;
  // As RetroArch does: more than one call, the last while the frontend answers nothing.
  symbol<void (*)(retro_environment_t)>("retro_set_environment")(&Environment);
  // environment() now returns before it touches a member, so what the first registration recorded
  // stays.
  deaf_ = true;
  symbol<void (*)(retro_environment_t)>("retro_set_environment")(&Environment);
  deaf_ = false;
  symbol<void (*)(retro_video_refresh_t)>("retro_set_video_refresh")(&Video);
  symbol<void (*)(retro_audio_sample_t)>("retro_set_audio_sample")(&AudioSample);
  symbol<void (*)(retro_audio_sample_batch_t)>("retro_set_audio_sample_batch")(&AudioBatch);
  symbol<void (*)(retro_input_poll_t)>("retro_set_input_poll")(&InputPoll);
  symbol<void (*)(retro_input_state_t)>("retro_set_input_state")(&InputState);
  symbol<void (*)()>("retro_init")();
  // A null game info asks the core to start without content.
  loaded_ = symbol<bool (*)(const retro_game_info*)>("retro_load_game")(nullptr);
  if (!loaded_) {
    symbol<void (*)()>("retro_deinit")();
    return false;
  }
  // Asked for only after a successful load, since libretro defines the answer only from then on.
  symbol<void (*)(retro_system_av_info*)>("retro_get_system_av_info")(&avInfo_);
  return true;
}

bool RetroFrontend::loadAgain() {
  const bool loaded = symbol<bool (*)(const retro_game_info*)>("retro_load_game")(nullptr);
  // Call numbers start again at 0, while the sound frames, dupes, messages and log lines keep
  // adding up.
  calls_ = 0;
  shutdownCall_.reset();
  symbol<void (*)(retro_system_av_info*)>("retro_get_system_av_info")(&avInfo_);
  return loaded;
}

bool RetroFrontend::reload() {
  if (loaded_) {
    symbol<void (*)()>("retro_unload_game")();
    symbol<void (*)()>("retro_deinit")();
    loaded_ = false;
  }
  // Cleared ahead of load(), so a message or shutdown request that arrives while the core starts
  // is recorded as call 0.
  calls_ = 0;
  shutdownCall_.reset();
  return load();
}

void RetroFrontend::setPortDevice(unsigned port, unsigned device) {
  symbol<void (*)(unsigned, unsigned)>("retro_set_controller_port_device")(port, device);
}

void RetroFrontend::run(int calls) {
  current = this;
  for (int i = 0; i < calls; ++i) {
    // Emptied before each call, so sound() holds the last call alone.
    sound_.clear();
    run_();
    // Raised after the call returns, so callbacks see a count from zero: a shutdown asked for
    // during the third call is recorded as 2.
    ++calls_;
  }
}

void RetroFrontend::reset() {
  current = this;
  reset_();
}

std::size_t RetroFrontend::serializeSize() {
  current = this;
  return symbol<size_t (*)()>("retro_serialize_size")();
}

std::optional<std::vector<std::uint8_t>> RetroFrontend::serialize() {
  // serializeSize() also makes this frontend current, which the retro_serialize call below relies
  // on.
  std::vector<std::uint8_t> state(serializeSize());
  if (!symbol<bool (*)(void*, size_t)>("retro_serialize")(state.data(), state.size())) {
    return std::nullopt;
  }
  return state;
}

bool RetroFrontend::unserialize(const std::vector<std::uint8_t>& state) {
  current = this;
  return symbol<bool (*)(const void*, size_t)>("retro_unserialize")(state.data(), state.size());
}

// One bit per button id: holding button 3 sets 0x8 and releasing it clears that bit alone. The
// port must be 0 or 1, the size of buttons_.
void RetroFrontend::hold(unsigned joypadButton, bool down, unsigned port) {
  if (down) {
    buttons_[port] |= 1u << joypadButton;
  } else {
    buttons_[port] &= ~(1u << joypadButton);
  }
}

void RetroFrontend::key(bool down, unsigned keycode, std::uint32_t character) {
  // The atomic is read once into a local, so the pointer tested is the pointer called even if the
  // core registers another meanwhile.
  if (const retro_keyboard_event_t callback = keyboard_) callback(down, keycode, character, 0);
}

void RetroFrontend::addLog(retro_log_level level, const std::string& text) {
  log_.push_back({level, text});
}

bool RetroFrontend::Environment(unsigned command, void* data) {
  return current && current->environment(command, data);
}

// Returning false tells the core that a command is not supported, which is how the tests make it
// fall back to older forms.
bool RetroFrontend::environment(unsigned command, void* data) {
  if (deaf_) return false;
  switch (command) {
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
      *static_cast<bool*>(data) = true;
      return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      noGame_ = *static_cast<const bool*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = &Log;
      return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
      *static_cast<unsigned*>(data) = optionsVersion_;
      return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
      declared_.clear();
      declaredForm_ = 0;
      for (auto* v = static_cast<const retro_variable*>(data); v->key; ++v) {
        declared_[v->key] = FromVariable(v->value);
      }
      return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
      // With optionsVersion_ 1 this form is taken and the v2 form below refused; with 0 only
      // SET_VARIABLES is left.
      if (optionsVersion_ < 1) return false;
      declared_.clear();
      declaredForm_ = 1;
      for (auto* d = static_cast<const retro_core_option_definition*>(data); d->key; ++d) {
        declared_[d->key] = FromDefinition(*d);
      }
      return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
      if (optionsVersion_ < 2) return false;
      declared_.clear();
      categories_.clear();
      declaredForm_ = 2;
      const auto* options = static_cast<const retro_core_options_v2*>(data);
      // The categories may be null as a whole, hence the test of c itself.
      for (auto* c = options->categories; c && c->key; ++c) categories_[c->key] = Text(c->desc);
      for (auto* d = options->definitions; d->key; ++d) {
        // A reference to the entry in the map, so that the category set next is stored and not
        // lost in a copy.
        DeclaredOption& o = declared_[d->key] = FromDefinition(*d);
        o.category = Text(d->category_key);
      }
      return true;
    }
    case RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION:
      *static_cast<unsigned*>(data) = messageVersion_;
      return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE_EXT: {
      if (messageVersion_ < 1) return false;
      const auto* m = static_cast<const retro_message_ext*>(data);
      messages_.push_back(
          {Text(m->msg), m->duration, m->level, m->type == RETRO_MESSAGE_TYPE_STATUS, calls_});
      return true;
    }
    case RETRO_ENVIRONMENT_SET_MESSAGE: {
      const auto* m = static_cast<const retro_message*>(data);
      messages_.push_back({Text(m->msg), m->frames, RETRO_LOG_INFO, false, calls_});
      return true;
    }
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
      portDevices_.clear();
      for (auto* port = static_cast<const retro_controller_info*>(data); port->types; ++port) {
        portDevices_.emplace_back();
        for (unsigned i = 0; i < port->num_types; ++i) {
          portDevices_.back().push_back(port->types[i].id);
        }
      }
      return true;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
      avInfo_ = *static_cast<const retro_system_av_info*>(data);
      ++avInfoChanges_;
      return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* v = static_cast<retro_variable*>(data);
      // Static because the core reads the pointer after this returns. The next answered
      // GET_VARIABLE overwrites the text.
      static std::string value;
      const auto set = options_.find(v->key);
      const auto declared = declared_.find(v->key);
      // A value from setOption() wins over the declared default, even for a key the core never
      // declared.
      if (set != options_.end()) {
        value = set->second;
      } else if (declared != declared_.end()) {
        value = declared->second.defaultValue;
      } else {
        return false;
      }
      v->value = value.c_str();
      // GET_VARIABLE_UPDATE thus reports a change until the core has fetched a value.
      optionsChanged_ = false;
      return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
      *static_cast<bool*>(data) = optionsChanged_;
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      format_ = *static_cast<const retro_pixel_format*>(data);
      // Other formats are refused because Video() copies four bytes a pixel.
      return format_ == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      descriptors_.clear();
      for (auto* d = static_cast<const retro_input_descriptor*>(data); d->description; ++d) {
        descriptors_.push_back(*d);
      }
      return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      keyboard_ = static_cast<const retro_keyboard_callback*>(data)->callback;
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
    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
      if (!videoEnabled_) return false;
      *static_cast<int*>(data) = (*videoEnabled_ ? 1 : 0) | 2;
      return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
      // Later requests do not move the first one.
      if (!shutdownCall_) shutdownCall_ = calls_;
      return true;
    default:
      return false;
  }
}

void RetroFrontend::Video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (!current) return;
  // In libretro null data means the last frame again, so picture_ stays as it is.
  if (!data) {
    ++current->dupes_;
    return;
  }
  Picture& p = current->picture_;
  p.width = width;
  p.height = height;
  p.xrgb.resize(static_cast<std::size_t>(width) * height);
  for (unsigned y = 0; y < height; ++y) {
    // Rows are copied singly because pitch may exceed the visible row: at width 320 and pitch
    // 1536, 1280 bytes are taken and 256 skipped. The stored picture has no gaps.
    std::memcpy(&p.xrgb[static_cast<std::size_t>(y) * width],
                static_cast<const std::uint8_t*>(data) + y * pitch, width * sizeof(std::uint32_t));
  }
  for (std::uint32_t& px : p.xrgb) px &= 0xFFFFFF;  // the X byte means nothing
}

size_t RetroFrontend::AudioBatch(const std::int16_t* data, size_t frames) {
  if (!current) return 0;
  // A frame is a left and a right sample, so 100 frames add 200 values. Appending lets a core
  // deliver one call's sound in several batches.
  current->sound_.insert(current->sound_.end(), data, data + frames * 2);
  current->soundFrames_ += static_cast<std::int64_t>(frames);
  return frames;
}

std::int16_t RetroFrontend::InputState(unsigned port, unsigned device, unsigned index,
                                       unsigned id) {
  // Also keeps the index into buttons_ within its two entries.
  if (!current || port > 1) return 0;
  switch (device) {
    case RETRO_DEVICE_JOYPAD:
      return (current->buttons_[port] >> id) & 1;
    case RETRO_DEVICE_ANALOG:
      return port == 0 && index == RETRO_DEVICE_INDEX_ANALOG_LEFT && id == RETRO_DEVICE_ID_ANALOG_X
                 ? current->leftX_
                 : 0;
    case RETRO_DEVICE_MOUSE:
      return port == 0 && id == RETRO_DEVICE_ID_MOUSE_LEFT && current->mouseLeft_;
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
    // Colours get their index in order of first appearance: pixels of colours A, B, A become 0, 1,
    // 0.
    auto it = index.find(px);
    if (it == index.end()) {
      // Tested before a new entry is made, so a picture with too many colours fails before a file
      // is written.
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
