/*
 * Runs the program as a libretro core, one frontend call at a time. loadGame finds the data and
 * starts a ProgramThread; run() then polls the input, lets the program go on to the retrace that
 * belongs to the call, and hands over the picture and the sound. Between calls the program waits
 * at that retrace, where serialize and unserialize take or replace its state. call_ is the clock
 * from which retraces, sample counts and hold times are worked out. The keyboard callback may come
 * on another thread, so feed_, keys_ and the program_ pointer change under inputMutex_.
 */
#include "host/libretro/core.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "host/libretro/retro_keys.h"
#include "host/libretro/retro_pad.h"
#include "platform/vga.h"

namespace host {

namespace {

constexpr unsigned kMaxWidth = 720;
constexpr unsigned kMaxHeight = 400;
constexpr float kAspect = 4.0f / 3.0f;
constexpr unsigned kPadSource = 2;  // beside SharedKeys' kKeyboard
constexpr int kSixtyHz = 60;
// After an error end the screen stays this many calls (with the message on it), or until a key
// or button goes down.
constexpr std::int64_t kErrorHoldCalls = 10 * 70;
constexpr unsigned kErrorMessageMs = 10'000;
// The game-over line is a status line, renewed before it runs out.
constexpr unsigned kStatusMs = 1'000;
// Half of kStatusMs at 70 calls a second; at 60 it is 583 ms, still in time.
constexpr std::int64_t kStatusRenewCalls = 35;

// The mode's refresh: a 25.175 MHz dot clock, 800 dots by 449 lines.
constexpr double kRefreshHz = 25'175'000.0 / static_cast<double>(pc::RetraceTiming::kDotsPerFrame);

// Not const: the frontend takes them through pointers to non-const.
retro_controller_description kDevices[] = {
    {"RetroPad", RETRO_DEVICE_JOYPAD},
    {"Keyboard", RETRO_DEVICE_KEYBOARD},
    {"None", RETRO_DEVICE_NONE},
};
retro_controller_info kControllers[] = {
    {kDevices, 3},
    {kDevices, 3},
    {nullptr, 0},
};
// One entry for each port and the empty one that ends the list: three entries for two ports.
static_assert(sizeof kControllers / sizeof kControllers[0] == Core::kPorts + 1);

std::vector<retro_input_descriptor>& InputDescriptors() {
  static std::vector<retro_input_descriptor> descriptors = [] {
    std::vector<retro_input_descriptor> d;
    for (unsigned port = 0; port < Core::kPorts; ++port) {
      for (const RetroPadBinding& b : RetroPadBindings()) {
        d.push_back({port, RETRO_DEVICE_JOYPAD, 0, b.id, b.description});
      }
      d.push_back({port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                   RETRO_DEVICE_ID_ANALOG_X, "Move (left stick)"});
    }
    // The frontend is given no count: the entry with a null description ends the list.
    d.push_back({0, 0, 0, 0, nullptr});
    return d;
  }();
  return descriptors;
}

// The core the keyboard callback reaches; the callback may come on any thread.
std::atomic<Core*> keyboardCore{nullptr};

// The callback's type has no room for a pointer of the core's own, so the core is found through
// keyboardCore. After unloadGame that is null and the event is dropped.
void KeyboardEvent(bool down, unsigned keycode, std::uint32_t character, std::uint16_t) {
  if (Core* core = keyboardCore.load()) core->key(down, keycode, character);
}

}  // namespace

// Must come before the other calls: loadGame, corePath and show use environment_ without testing
// it, and only variable() checks.
void Core::setEnvironment(retro_environment_t environment) {
  environment_ = environment;
  bool noGame = true;
  environment_(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
  environment_(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, kControllers);
  // No serialization quirk holds: a state has one size, may be taken before the first call, is
  // of fixed byte order and loads in another session and another instance.
  declareOptions();
  // RetroArch calls this more than once and answers nothing on its last call: an interface
  // already given stays.
  retro_log_callback log{};
  if (environment_(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) && log.log) log_ = log.log;
}

// Tries the newest form of the options first and falls back: a frontend of version 2 that refuses
// the V2 table is offered V1, then the plain variables.
void Core::declareOptions() {
  unsigned version = 0;
  if (!environment_(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version)) version = 0;
  if (version >= 2 && environment_(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &CoreOptionsV2())) {
    return;
  }
  if (version >= 1 && environment_(RETRO_ENVIRONMENT_SET_CORE_OPTIONS, CoreOptionsV1())) return;
  environment_(RETRO_ENVIRONMENT_SET_VARIABLES, CoreOptionsV0());
}

// A port out of range is ignored, and an unknown device becomes a RetroPad, so devices_ holds just
// the three kinds that pollInput tells apart.
void Core::setControllerPortDevice(unsigned port, unsigned device) {
  if (port >= kPorts) return;
  switch (device) {
    case RETRO_DEVICE_JOYPAD:
    case RETRO_DEVICE_KEYBOARD:
    case RETRO_DEVICE_NONE:
      break;
    default:
      say(RETRO_LOG_WARN,
          "port " + std::to_string(port + 1) + ": not a device of this core, taken as a RetroPad");
      device = RETRO_DEVICE_JOYPAD;
  }
  devices_[port] = device;
  std::lock_guard lock(inputMutex_);
  // The keyboard works while at least one port has a device: None on the first and a RetroPad on
  // the second leave it on. key() reads the flag under the same mutex.
  keyboardOn_ = false;
  for (const unsigned d : devices_) keyboardOn_ = keyboardOn_ || d != RETRO_DEVICE_NONE;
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
  // Before the first picture, and after unloadGame, width_ and height_ are 0 and the largest size
  // is given instead.
  info.geometry = {width_ ? width_ : kMaxWidth, height_ ? height_ : kMaxHeight, kMaxWidth,
                   kMaxHeight, kAspect};
  // 25.175 MHz over 800 by 449 dots is about 70.09 calls a second.
  info.timing.fps = sixtyHz_ ? kSixtyHz : kRefreshHz;
  info.timing.sample_rate = SpeakerSynth::kDefaultSampleRate;
}

void Core::say(retro_log_level level, std::string_view text) const {
  // A string_view need not end in a zero, which %s needs, hence the copy. The text is passed as an
  // argument and not as the format, so a "%" in it is printed as it stands.
  const std::string line(text);
  if (log_) {
    log_(level, "[splitshot] %s\n", line.c_str());
  } else {
    std::fprintf(stderr, "[splitshot] %s\n", line.c_str());
  }
}

// Uses the extended message where the frontend has it, and goes on to the older call when it does
// not or when it refuses the message.
void Core::show(retro_log_level level, const std::string& text, unsigned ms, bool status) const {
  unsigned version = 0;
  if (environment_(RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION, &version) && version >= 1) {
    retro_message_ext message{};
    message.msg = text.c_str();
    message.duration = ms;
    message.priority = 3;
    message.level = level;
    message.target = RETRO_MESSAGE_TARGET_OSD;
    message.type = status ? RETRO_MESSAGE_TYPE_STATUS : RETRO_MESSAGE_TYPE_NOTIFICATION;
    message.progress = -1;
    if (environment_(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &message)) return;
  }
  // The older call counts in frames and has one kind of message: a status line is shown once,
  // for as long as an error's.
  const double seconds = (status ? kErrorMessageMs : ms) / 1000.0;
  // 10,000 ms become 700 frames at 70 Hz and 600 at 60 Hz.
  retro_message message{text.c_str(), static_cast<unsigned>(seconds * (sixtyHz_ ? 60 : 70))};
  // run() sets gameOverShownAt_ after this call, so the first status line finds it negative and is
  // shown, and the renewals find it set and are not.
  if (!status || gameOverShownAt_ < 0) environment_(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
}

// Null when no environment is set or the frontend does not answer for the key.
const char* Core::variable(const char* key) const {
  retro_variable v{key, nullptr};
  return environment_ && environment_(RETRO_ENVIRONMENT_GET_VARIABLE, &v) ? v.value : nullptr;
}

// Asks the frontend, then the dynamic loader about a function of this module. The path is empty
// when neither can tell.
std::filesystem::path Core::corePath() const {
  const char* given = nullptr;
  if (environment_(RETRO_ENVIRONMENT_GET_LIBRETRO_PATH, &given) && given && *given) return given;
  // Not every frontend says: where this module was loaded from.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KeyboardEvent), &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  // The loader may give the name as it was opened, relative to the current folder.
  const auto path = std::filesystem::absolute(info.dli_fname, ec);
  return ec ? std::filesystem::path() : path;
}

// A game still loaded is unloaded first. The pixel format is settled before anything is started,
// so a refusal leaves nothing to undo.
bool Core::loadGame() {
  if (data_) unloadGame();
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  if (!environment_(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    say(RETRO_LOG_ERROR, "the frontend cannot show XRGB8888 pictures");
    return false;
  }
  environment_(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, InputDescriptors().data());
  if (!environment_(RETRO_ENVIRONMENT_GET_CAN_DUPE, &canDupe_)) canDupe_ = false;
  // Keys that arrive before startProgram has made keys_ are dropped by key().
  keyboardCore = this;
  retro_keyboard_callback keyboard{&KeyboardEvent};
  environment_(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);

  const char* system = nullptr;
  if (!environment_(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &system)) system = nullptr;
  data_ = DataFolder::Find(DataFolderCandidates(corePath(), system ? system : ""));
  say(RETRO_LOG_INFO,
      data_->builtIn() ? "the built-in data" : "data from " + data_->path().string());
  startProgram();
  return true;
}

// Starts a run from the beginning, with the options read anew. No program may be running, since
// its sound and seam are replaced here: loadGame and reset stop the old one first.
void Core::startProgram() {
  settings_ = ReadCoreSettings([this](const char* key) { return variable(key); });
  sixtyHz_ = settings_.sixtyHz;
  // With the 60 Hz output a call's sound may end up to a refresh after the retrace the program
  // waits at: the sound lags by a refresh, so that all of it has been played by then.
  const pc::Nanos lag =
      sixtyHz_ ? pc::RetraceTiming::retraceStart(1) - pc::RetraceTiming::retraceStart(0) + 1 : 0;
  sound_ = std::make_unique<RefreshSound>(AmplitudeForVolume(settings_.volume),
                                          SpeakerSynth::kDefaultSampleRate, lag);
  seam_ = std::make_unique<CoreSeam>(*sound_);
  call_ = 0;
  parked_ = -1;
  frame_.clear();
  frameSerial_ = 0;
  ended_ = false;
  errorEnd_ = false;
  shutdownAsked_ = false;
  gameOverShownAt_ = -1;
  options_ = Options{};
  options_.seed = settings_.seed;
  options_.timeOfDay = settings_.timeOfDay;
  options_.volume = settings_.volume;
  frontendHasFrame_ = false;
  // Held to the end of the function, so that key() on another thread finds either no keys_ or the
  // feed, the keys and the program all in place.
  std::lock_guard lock(inputMutex_);
  // program_ is empty until the end of this function and while goBackTo changes programs; events
  // sent meanwhile are dropped.
  feed_ = std::make_unique<Feed>([this](const pc::HostEvent& event) {
    if (program_) program_->push(event);
  });
  keys_ = std::make_unique<SharedKeys<Feed>>(*feed_);
  mouseLeft_ = false;
  padButtons_ = 0;
  keyPressed_ = false;
  program_ = std::make_unique<ProgramThread>(
      options_, *seam_, [seam = seam_.get()](pc::Machine& m) { seam->programEnded(m); },
      data_->folder());
}

std::size_t Core::SerializeSize() {
  return kCoreStateSize;
}

// Brings the program to the retrace it waits at before its state is taken or replaced. Before the
// first call parked_ is -1 and retrace 0 is used, the one unserialize expects of a state with call
// 0. A program that has ended is not run.
void Core::awaitBoundary() {
  if (!ended_) program_->runTo(std::max<std::int64_t>(parked_, 0));
}

bool Core::serialize(void* data, std::size_t size) {
  if (!program_) {
    say(RETRO_LOG_WARN, "no state saved: no game runs");
    return false;
  }
  awaitBoundary();
  std::string error;
  // The state of an ended program carries retrace -1, which unserialize compares with `ended`.
  const std::optional<prog::StateBytes> program = program_->take(error);
  CoreState core;
  core.call = call_;
  core.sixtyHz = sixtyHz_;
  core.ended = ended_;
  core.endedAt = endedAt_;
  core.errorEnd = errorEnd_;
  core.shutdownAsked = shutdownAsked_;
  core.gameOverShownAt = gameOverShownAt_;
  core.gameOver = program_->gameOver();
  core.sound = sound_->memory();
  if (!program ||
      !WriteCoreState(core, *program, {static_cast<std::uint8_t*>(data), size}, error)) {
    say(RETRO_LOG_WARN, "no state saved: " + error);
    return false;
  }
  return true;
}

// Whatever can refuse the state comes before awaitBoundary and goBackTo, so a state that is
// refused leaves the present run as it was.
bool Core::unserialize(const void* data, std::size_t size) {
  const auto refuse = [this](const std::string& why) {
    say(RETRO_LOG_ERROR, "state not loaded: " + why);
    return false;
  };
  if (!program_) return refuse("no game runs");
  std::span<const std::uint8_t> programBytes;
  std::string error;
  const std::optional<CoreState> core =
      ReadCoreState({static_cast<const std::uint8_t*>(data), size}, programBytes, error);
  if (!core) return refuse(error);
  // The state's call number counts calls of its own rate; at the other rate retraceOfCall would
  // make another retrace of it.
  if (core->sixtyHz != sixtyHz_) {
    return refuse(std::string("a state of the ") + (core->sixtyHz ? "60 Hz" : "70 Hz") +
                  " output, and this run's is " + (sixtyHz_ ? "60 Hz" : "70 Hz"));
  }
  auto state = prog::ReadState(programBytes, data_->folder(), error);
  if (!state) return refuse(error);
  // The core's part and the program's must tell of one moment.
  const std::int64_t retrace = core->call > 0 ? retraceOfCall(core->call - 1) : 0;
  // At 70 Hz a state saved after 10 calls has call 10 and a program waiting at retrace 9, that of
  // call 9.
  if (core->ended != (state->retrace == -1) || (!core->ended && state->retrace != retrace)) {
    return refuse("damaged: its core's part and its program's state tell of other moments");
  }
  awaitBoundary();
  goBackTo(state);
  sound_->restore(core->sound);
  call_ = core->call;
  // Worked out, not saved: run() parks at the retrace of call_ and then counts the call, so it is
  // that of call_ - 1. With no call made it is -1, as in startProgram.
  parked_ = call_ > 0 ? retraceOfCall(call_ - 1) : -1;
  ended_ = core->ended;
  endedAt_ = core->endedAt;
  errorEnd_ = core->errorEnd;
  shutdownAsked_ = core->shutdownAsked;
  gameOverShownAt_ = core->gameOverShownAt;
  program_->setGameOver(core->gameOver);
  // The frontend still shows a picture of the run left behind, so the next one shown is sent in
  // full.
  frontendHasFrame_ = false;
  seam_->takeLines();  // lines of the run left behind
  std::lock_guard lock(inputMutex_);
  feed_->rewindRepeat(pollTimeBefore(call_));
  // Keys that were down when the state was saved may have been let go since; without this they
  // would stay down in the program.
  program_->releaseKeysNotHeld(feed_->heldPcKeys());
  return true;
}

// A program that still runs takes the state itself. One that has ended cannot, and is replaced by
// a new thread started from the state.
void Core::goBackTo(const std::shared_ptr<const prog::State>& state) {
  if (program_->restore(state)) return;
  // The program has ended: a run of its own starts from the state.
  std::unique_ptr<ProgramThread> ended;
  {
    // Only the pointer is moved under the lock. Ending the old program waits for its thread, and
    // key() should not wait with it.
    std::lock_guard lock(inputMutex_);
    ended = std::move(program_);
  }
  // Gone before the new program is made, as both use the same seam and sound.
  ended.reset();
  auto fresh = std::make_unique<ProgramThread>(
      options_, *seam_, [seam = seam_.get()](pc::Machine& m) { seam->programEnded(m); },
      data_->folder(), state);
  // Taken to the state's retrace before it becomes program_, so that other calls find it waiting
  // there; the -1 of an ended program becomes 0.
  fresh->runTo(std::max<std::int64_t>(state->retrace, 0));
  std::lock_guard lock(inputMutex_);
  program_ = std::move(fresh);
}

// The time at which the call before `call` polled its input. run() polls at the retrace the
// previous call ended on, so two calls are taken off: at 70 Hz, for call 5, it was call 4 that
// polled, at the start of retrace 3. Call 0 polls at time 0, and before it there is no poll, hence
// -1.
std::int64_t Core::pollTimeBefore(std::int64_t call) const {
  if (call <= 0) return -1;
  return call == 1 ? 0 : pc::RetraceTiming::retraceStart(retraceOfCall(call - 2));
}

void Core::stopProgram() {
  std::unique_ptr<ProgramThread> program;
  {
    std::lock_guard lock(inputMutex_);
    program = std::move(program_);
    // keys_ is built on feed_, so it goes first. Once it is gone key() returns at once, while the
    // program is being stopped below.
    keys_.reset();
    feed_.reset();
  }
  program.reset();  // stops it and waits for its thread, which uses the seam and the sound
  seam_.reset();
  sound_.reset();
}

void Core::unloadGame() {
  stopProgram();
  // The next run's first picture then differs in size and has its geometry announced.
  width_ = height_ = 0;
  Core* self = this;
  // Cleared only if it still names this core: another instance may have been loaded since.
  keyboardCore.compare_exchange_strong(self, nullptr);
  data_.reset();
  timingChanged_ = false;
}

// Starts the program again with the options as they are now, which is when a changed refresh rate
// takes effect. The frontend is told of it by the next run(), and timingChanged_ stays set if a
// second reset comes first.
void Core::reset() {
  if (!data_) return;
  const bool sixtyHz = sixtyHz_;
  stopProgram();
  startProgram();
  timingChanged_ = timingChanged_ || sixtyHz != sixtyHz_;
}

void Core::key(bool down, unsigned keycode, std::uint32_t character) {
  std::lock_guard lock(inputMutex_);
  if (!keys_ || !keyboardOn_) return;
  // Noted before the key is looked up, so that a key the game has no use for also ends the wait
  // after an error.
  keyPressed_ = keyPressed_ || down;
  const std::int64_t now = parkedTime();
  if (const auto usage = UsageForRetroKey(keycode)) {
    if (down) {
      keys_->down(SharedKeys<Feed>::kKeyboard, *usage, now);
    } else {
      keys_->up(SharedKeys<Feed>::kKeyboard, *usage);
    }
  }
  // The character goes in apart from the key: it counts even when the keycode has no usage.
  if (down && character != 0) feed_->typed(static_cast<char32_t>(character));
  feed_->flush();
}

// At 70 Hz a call is a retrace. At 60 Hz about 1.17 retraces fall into a call, so roughly every
// sixth call moves on by two; call 0 ends at 16,666,666 ns.
std::int64_t Core::retraceOfCall(std::int64_t call) const {
  if (!sixtyHz_) return call;
  // The latest retrace that has started by the call's end, (call + 1) / 60 s.
  const pc::Nanos end = (call + 1) * 1'000'000'000 / kSixtyHz;
  // Retraces are numbered from 0, so the latest is one less than the number started.
  return pc::RetraceTiming::retracesStartedBy(end) - 1;
}

std::int64_t Core::parkedTime() const {
  // Read once, so that the test and the result use one value when key() calls this while run() is
  // moving parked_ on.
  const std::int64_t parked = parked_;
  return parked >= 0 ? pc::RetraceTiming::retraceStart(parked) : 0;
}

// Joins the RetroPads of both ports into one set of held keys and gives it to the program at time
// `now`. Returns whether a button, the mouse button or a key was newly pressed, for afterTheEnd;
// moving the stick is no press.
bool Core::pollInput(std::int64_t now) {
  inputPoll_();
  std::uint32_t buttons = 0;
  int leftX = 0;
  for (unsigned port = 0; port < kPorts; ++port) {
    if (devices_[port] != RETRO_DEVICE_JOYPAD) continue;
    for (const RetroPadBinding& b : RetroPadBindings()) {
      if (inputState_(port, RETRO_DEVICE_JOYPAD, 0, b.id) != 0) buttons |= 1u << b.id;
    }
    const int x = inputState_(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                              RETRO_DEVICE_ID_ANALOG_X);
    // The stick pushed furthest counts: -20000 on one port and 9000 on the other give -20000. On a
    // tie the first port's stays.
    if (std::abs(x) > std::abs(leftX)) leftX = x;
  }
  const bool mouse =
      devices_[0] != RETRO_DEVICE_NONE &&
      (inputState_(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT) != 0 ||
       inputState_(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_PRESSED) != 0);
  // Only buttons that were up at the last poll: 0b0011 before and 0b0110 now leave 0b0100.
  const bool pressed = (buttons & ~padButtons_) != 0 || (mouse && !mouseLeft_);
  padButtons_ = buttons;
  std::lock_guard lock(inputMutex_);
  // The whole set is given, not the changes: a key missing from it is one the pad has let go.
  keys_->hold(kPadSource, RetroPadUsages(buttons, leftX), now);
  feed_->flush();
  if (const auto due = feed_->repeatDue(); due && *due <= now) feed_->repeat(now);
  if (mouse != mouseLeft_) {
    mouseLeft_ = mouse;
    program_->push({now, pc::HostEvent::Kind::MouseLeft, 0, mouse});
  }
  return pressed || std::exchange(keyPressed_, false);
}

void Core::present() {
  static const pc::MonitorPicture kBlank = [] {
    pc::MonitorPicture p;
    p.width = pc::MonitorPicture::kTextWidth;
    p.height = pc::MonitorPicture::kTextHeight;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0);
    return p;
  }();
  // Run-ahead's hidden calls have the video off: the frontend keeps nothing of them, and the
  // picture is converted only when one is shown.
  int enabled = 0;
  if (!environment_(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &enabled)) enabled = 1;
  const bool shown = (enabled & 1) != 0;
  // Nothing shown yet when the program ended before its first retrace.
  const pc::MonitorPicture& picture = seam_->serial() > 0 ? seam_->picture() : kBlank;
  // An empty frame_ counts as changed, since the blank picture leaves the serial at 0, equal to
  // frameSerial_.
  const bool changed = seam_->serial() != frameSerial_ || frame_.empty();
  // A hidden call leaves frameSerial_ alone, so a change it skipped is still seen by the next call
  // that is shown.
  if (changed && shown) {
    frameSerial_ = seam_->serial();
    convert(picture);
  }
  const auto w = static_cast<unsigned>(picture.width), h = static_cast<unsigned>(picture.height);
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    retro_game_geometry geometry{w, h, kMaxWidth, kMaxHeight, kAspect};
    environment_(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry);
  }
  // Nothing on the monitor changed: the frontend shows its last picture again.
  const bool dupe = !shown || (!changed && canDupe_ && frontendHasFrame_);
  // The pitch is in bytes: a row of 720 pixels takes 2,880.
  video_(dupe ? nullptr : frame_.data(), w, h, w * sizeof(std::uint32_t));
  // After a hidden call this is false, so the next shown one sends its picture even if nothing
  // changed.
  frontendHasFrame_ = shown;
}

// framePixels_ keeps the colour numbers of the last picture converted and frameColours_ its
// palette. Rows are compared by number, so a changed palette makes every row be converted again:
// equal numbers would otherwise keep their old colours.
void Core::convert(const pc::MonitorPicture& picture) {
  const std::array<std::uint32_t, 256> xrgb = picture.argbPalette();
  // Only the rows that changed, when the size and the colours stayed: the game redraws little
  // of its play-field from one frame to the next.
  const bool whole = frame_.size() != picture.pixels.size() || xrgb != frameColours_ ||
                     framePixels_.size() != picture.pixels.size();
  // Only after `whole` is settled: from here on the sizes and colours kept are the new picture's
  // and would compare equal.
  frame_.resize(picture.pixels.size());
  framePixels_.resize(picture.pixels.size());
  frameColours_ = xrgb;
  const auto width = static_cast<std::size_t>(picture.width);
  for (std::size_t row = 0; row < picture.pixels.size(); row += width) {
    const std::uint8_t* from = picture.pixels.data() + row;
    std::uint8_t* kept = framePixels_.data() + row;
    if (!whole && std::memcmp(from, kept, width) == 0) continue;
    std::memcpy(kept, from, width);
    std::uint32_t* to = frame_.data() + row;
    for (std::size_t x = 0; x < width; ++x) to[x] = xrgb[from[x]];
  }
}

void Core::handOverSound() {
  // At 60 Hz the end is worked out from the start of the run, not by adding up a share for each
  // call, so rounding does not build up.
  const std::vector<std::int16_t>& samples =
      sixtyHz_ ? sound_->untilSample((call_ + 1) * sound_->sampleRate() / kSixtyHz)
               : sound_->untilRetrace(call_);
  // The frontend counts in pairs of left and right: 1,470 values are 735 frames.
  if (audioBatch_ && !samples.empty()) audioBatch_(samples.data(), samples.size() / 2);
}

// Runs once, in the call during which the program ended. After exit code 0 the next call asks for
// the shutdown; any other code sets errorEnd_, which holds the screen first.
void Core::endOfProgram() {
  ended_ = true;
  endedAt_ = call_;
  const int code = program_->exitCode();
  if (code == 0) {
    say(RETRO_LOG_INFO, "the program has ended");
    return;
  }
  errorEnd_ = true;
  const std::string& line = seam_->lastLine();
  const std::string text = "the program ended with exit code " + std::to_string(code) +
                           (line.empty() ? std::string() : ": " + line);
  say(RETRO_LOG_ERROR, text);
  // The screen gets just the program's last line if there is one; the log has the exit code as
  // well.
  show(RETRO_LOG_ERROR, "splitshot: " + (line.empty() ? text : line), kErrorMessageMs, false);
}

void Core::afterTheEnd() {
  // The last picture has been shown; after an error it stays, with its message, for a while.
  const bool pressed = pollInput(parkedTime());
  // 700 calls are 10 s at 70 Hz and about 11.7 s at 60 Hz.
  const bool done = !errorEnd_ || pressed || call_ - endedAt_ >= kErrorHoldCalls;
  // The shutdown is asked for once. A frontend that goes on calling is still given the last
  // picture by run().
  if (done && !shutdownAsked_) {
    shutdownAsked_ = true;
    environment_(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
  }
}

void Core::run() {
  if (!program_) return;
  // libretro takes new timing only from within its run call, so reset() leaves a flag for this
  // place.
  if (std::exchange(timingChanged_, false)) {
    retro_system_av_info av{};
    avInfo(av);
    if (!environment_(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av)) {
      say(RETRO_LOG_WARN, "the frontend keeps its frame rate: the picture's rate now differs");
    }
  }
  bool updated = false;
  if (environment_(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) {
    // Only the volume is taken over during a run; the seed, the time of day and the refresh rate
    // wait for reset().
    settings_.volume = ReadCoreSettings([this](const char* key) { return variable(key); }).volume;
    sound_->setAmplitude(AmplitudeForVolume(settings_.volume));
  }
  if (ended_) {
    afterTheEnd();
  } else {
    // Polled before the program goes on, and timed at the retrace it waits at, so that the input
    // reaches the frame this call makes.
    pollInput(parkedTime());
    const std::int64_t retrace = retraceOfCall(call_);
    program_->runTo(retrace);
    parked_ = retrace;
    for (const std::string& line : seam_->takeLines()) say(RETRO_LOG_INFO, line);
    if (program_->gameOver() && !program_->ended() &&
        (gameOverShownAt_ < 0 || call_ - gameOverShownAt_ >= kStatusRenewCalls)) {
      show(RETRO_LOG_INFO, "Game over: Enter leaves", kStatusMs, true);
      gameOverShownAt_ = call_;
    }
  }
  present();
  handOverSound();
  // After present and handOverSound, so that the last picture and sound go out before the end is
  // told.
  if (!ended_ && program_->ended()) endOfProgram();
  // Counted after the end too: afterTheEnd measures its wait with it.
  ++call_;
}

}  // namespace host
