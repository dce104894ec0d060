#include "host/libretro/core.h"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <string>

#include "host/game_pad.h"
#include "host/libretro/retro_keys.h"
#include "platform/vga.h"

namespace host {

namespace {

constexpr unsigned kMaxWidth = 720;
constexpr unsigned kMaxHeight = 400;
constexpr float kAspect = 4.0f / 3.0f;
constexpr unsigned kPadSource = 2;  // beside SharedKeys' kKeyboard

// The RetroPad's buttons by position.
constexpr std::array<std::pair<PadButton, unsigned>, 9> kRetroPad = {{
    {PadButton::Left, RETRO_DEVICE_ID_JOYPAD_LEFT},
    {PadButton::Right, RETRO_DEVICE_ID_JOYPAD_RIGHT},
    {PadButton::South, RETRO_DEVICE_ID_JOYPAD_B},
    {PadButton::East, RETRO_DEVICE_ID_JOYPAD_A},
    {PadButton::LeftShoulder, RETRO_DEVICE_ID_JOYPAD_L},
    {PadButton::RightShoulder, RETRO_DEVICE_ID_JOYPAD_R},
    {PadButton::RightTrigger, RETRO_DEVICE_ID_JOYPAD_R2},
    {PadButton::Start, RETRO_DEVICE_ID_JOYPAD_START},
    {PadButton::Back, RETRO_DEVICE_ID_JOYPAD_SELECT},
}};

unsigned RetroPadId(PadButton button) {
  for (const auto& [b, id] : kRetroPad) {
    if (b == button) return id;
  }
  return RETRO_DEVICE_ID_JOYPAD_B;
}

// Not const: the frontend takes them through a pointer to non-const.
std::vector<retro_input_descriptor>& InputDescriptors() {
  static std::vector<retro_input_descriptor> descriptors = [] {
    std::vector<retro_input_descriptor> d;
    for (const PadBinding& b : PadBindings()) {
      d.push_back({0, RETRO_DEVICE_JOYPAD, 0, RetroPadId(b.button), b.description});
    }
    d.push_back(
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Move"});
    d.push_back({0, 0, 0, 0, nullptr});
    return d;
  }();
  return descriptors;
}

Core* keyboardCore = nullptr;  // the core the keyboard callback reaches

void KeyboardEvent(bool down, unsigned keycode, std::uint32_t character, std::uint16_t) {
  if (keyboardCore) keyboardCore->key(down, keycode, character);
}

// Where this core was loaded from.
std::filesystem::path CorePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KeyboardEvent), &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  const auto path = std::filesystem::absolute(info.dli_fname, ec);
  return ec ? std::filesystem::path() : path;
}

}  // namespace

void Core::setEnvironment(retro_environment_t environment) {
  environment_ = environment;
  bool noGame = true;
  environment_(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
  static std::vector<retro_variable> variables = [] {
    std::vector<retro_variable> v;
    for (const CoreOptionDefinition& d : CoreOptionDefinitions()) {
      v.push_back({d.key, d.descriptionAndValues});
    }
    v.push_back({nullptr, nullptr});
    return v;
  }();
  environment_(RETRO_ENVIRONMENT_SET_VARIABLES, variables.data());
  retro_log_callback log{};
  log_ = environment_(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
}

void Core::SystemInfo(retro_system_info& info) {
  info = {};
  info.library_name = "splitshot";
  info.library_version = SPLITSHOT_VERSION;
  info.valid_extensions = "";
  info.need_fullpath = false;
  info.block_extract = false;
}

void Core::avInfo(retro_system_av_info& info) const {
  info = {};
  info.geometry = {width_ ? width_ : kMaxWidth, height_ ? height_ : kMaxHeight, kMaxWidth,
                   kMaxHeight, kAspect};
  // The mode's refresh: a 25.175 MHz dot clock, 800 dots by 449 lines.
  info.timing.fps = 25'175'000.0 / static_cast<double>(pc::RetraceTiming::kDotsPerFrame);
  info.timing.sample_rate = SpeakerSynth::kDefaultSampleRate;
}

void Core::say(retro_log_level level, std::string_view text) const {
  const std::string line(text);
  if (log_) {
    log_(level, "[splitshot] %s\n", line.c_str());
  } else {
    std::fprintf(stderr, "[splitshot] %s\n", line.c_str());
  }
}

const char* Core::variable(const char* key) const {
  retro_variable v{key, nullptr};
  return environment_ && environment_(RETRO_ENVIRONMENT_GET_VARIABLE, &v) ? v.value : nullptr;
}

bool Core::loadGame() {
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  if (!environment_(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    say(RETRO_LOG_ERROR, "the frontend cannot show XRGB8888 pictures");
    return false;
  }
  environment_(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, InputDescriptors().data());
  keyboardCore = this;
  retro_keyboard_callback keyboard{&KeyboardEvent};
  environment_(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);

  const char* system = nullptr;
  if (!environment_(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &system)) system = nullptr;
  std::string error;
  data_ = DataFolder::Find(DataFolderCandidates(CorePath(), system ? system : ""), error);
  if (!data_) {
    say(RETRO_LOG_ERROR, error);
    return false;
  }
  say(RETRO_LOG_INFO,
      data_->builtIn() ? "the built-in data" : "data from " + data_->path().string());
  startProgram();
  return true;
}

void Core::startProgram() {
  settings_ = ReadCoreSettings([this](const char* key) { return variable(key); });
  sound_ = std::make_unique<RefreshSound>(AmplitudeForVolume(settings_.volume));
  seam_ = std::make_unique<CoreSeam>(*sound_);
  next_ = 0;
  frame_.clear();
  frameSerial_ = 0;
  ended_ = false;
  shutdownAsked_ = false;
  Options options;
  options.dir = data_->path();
  options.seed = settings_.seed;
  options.timeOfDay = settings_.timeOfDay;
  options.volume = settings_.volume;
  std::lock_guard lock(inputMutex_);
  feed_ = std::make_unique<Feed>([this](const pc::HostEvent& event) {
    if (program_) program_->push(event);
  });
  keys_ = std::make_unique<SharedKeys<Feed>>(*feed_);
  mouseLeft_ = false;
  program_ = std::make_unique<ProgramThread>(
      options, *seam_, [seam = seam_.get()](pc::Machine& m) { seam->programEnded(m); });
}

void Core::stopProgram() {
  std::unique_ptr<ProgramThread> program;
  {
    std::lock_guard lock(inputMutex_);
    program = std::move(program_);
    keys_.reset();
    feed_.reset();
  }
  program.reset();  // stops it and waits for its thread, which uses the seam and the sound
  seam_.reset();
  sound_.reset();
}

void Core::unloadGame() {
  stopProgram();
  width_ = height_ = 0;
  if (keyboardCore == this) keyboardCore = nullptr;
  data_.reset();
}

void Core::reset() {
  if (!data_) return;
  stopProgram();
  startProgram();
}

void Core::key(bool down, unsigned keycode, std::uint32_t character) {
  std::lock_guard lock(inputMutex_);
  if (!keys_) return;
  const std::int64_t now = parkedTime();
  if (const auto usage = UsageForRetroKey(keycode)) {
    if (down) {
      keys_->down(SharedKeys<Feed>::kKeyboard, *usage, now);
    } else {
      keys_->up(SharedKeys<Feed>::kKeyboard, *usage);
    }
  }
  if (down && character != 0) feed_->typed(static_cast<char32_t>(character));
  feed_->flush();
}

std::int64_t Core::parkedTime() const {
  const std::int64_t next = next_;
  return next > 0 ? pc::RetraceTiming::retraceStart(next - 1) : 0;
}

void Core::pollInput(std::int64_t now) {
  inputPoll_();
  PadState pad;
  for (const auto& [button, id] : kRetroPad)
    pad.set(button, inputState_(0, RETRO_DEVICE_JOYPAD, 0, id) != 0);
  pad.leftX =
      inputState_(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
  const bool mouse = inputState_(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT) != 0 ||
                     inputState_(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_PRESSED) != 0;
  std::lock_guard lock(inputMutex_);
  keys_->hold(kPadSource, PadUsages(pad), now);
  feed_->flush();
  if (const auto due = feed_->repeatDue(); due && *due <= now) feed_->repeat(now);
  if (mouse != mouseLeft_) {
    mouseLeft_ = mouse;
    program_->push({now, pc::HostEvent::Kind::MouseLeft, 0, mouse});
  }
}

void Core::present() {
  static const pc::MonitorPicture kBlank = [] {
    pc::MonitorPicture p;
    p.width = pc::MonitorPicture::kTextWidth;
    p.height = pc::MonitorPicture::kTextHeight;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0);
    return p;
  }();
  // Nothing shown yet when the program ended before its first retrace.
  const pc::MonitorPicture& picture = seam_->serial() > 0 ? seam_->picture() : kBlank;
  if (seam_->serial() != frameSerial_ || frame_.empty()) {
    frameSerial_ = seam_->serial();
    frame_.resize(static_cast<std::size_t>(picture.width) * picture.height);
    const std::array<std::uint32_t, 256> xrgb = picture.argbPalette();
    for (std::size_t i = 0; i < frame_.size(); ++i) frame_[i] = xrgb[picture.pixels[i]];
  }
  const auto w = static_cast<unsigned>(picture.width), h = static_cast<unsigned>(picture.height);
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    retro_game_geometry geometry{w, h, kMaxWidth, kMaxHeight, kAspect};
    environment_(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry);
  }
  video_(frame_.data(), w, h, w * sizeof(std::uint32_t));
}

void Core::endOfProgram() {
  ended_ = true;
  const int code = program_->exitCode();
  if (code == 0) {
    say(RETRO_LOG_INFO, "the program has ended");
    return;
  }
  const std::string& line = seam_->lastLine();
  say(RETRO_LOG_ERROR, "the program ended with exit code " + std::to_string(code) +
                           (line.empty() ? std::string() : ": " + line));
}

void Core::run() {
  if (!program_) return;
  bool updated = false;
  if (environment_(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) {
    settings_.volume = ReadCoreSettings([this](const char* key) { return variable(key); }).volume;
    sound_->setAmplitude(AmplitudeForVolume(settings_.volume));
  }
  if (ended_) {
    // The last picture has been shown.
    if (!shutdownAsked_) {
      shutdownAsked_ = true;
      environment_(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
  } else {
    pollInput(parkedTime());
    program_->runTo(next_);
    for (const std::string& line : seam_->takeLines()) say(RETRO_LOG_INFO, line);
  }
  present();
  const std::vector<std::int16_t>& samples = sound_->untilRetrace(next_);
  if (audioBatch_ && !samples.empty()) audioBatch_(samples.data(), samples.size() / 2);
  ++next_;
  if (!ended_ && program_->ended()) endOfProgram();
}

}  // namespace host
