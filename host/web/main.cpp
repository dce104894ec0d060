// The page's entry points (web/splitshot_page.js calls them). web_run runs one program to its
// end; it sleeps through the browser's event loop, so the page calls it asynchronously. The
// others are called while it sleeps, by the page's input and audio handlers, and return at once.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/options.h"
#include "host/session.h"
#include "host/web/backend.h"

namespace {

// The page's one run at a time, and the sound, which outlives runs once the player started it.
host::WebBackend* current = nullptr;
int audioRate = 0;
bool pagePaused = false;  // the page is hidden or away: a run that starts meanwhile waits
char keyCode[32];
std::vector<std::uint8_t> stateBytes;  // a state from the page's storage, for web_state_load
std::string stateError;
std::span<const float> dueSamples;

std::optional<host::Options> OptionsOf(const char* args) {
  std::vector<std::string> words;
  for (std::string_view rest = args; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    words.emplace_back(rest.substr(0, end));
    rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
  }
  const std::vector<std::string_view> views(words.begin(), words.end());
  std::string error;
  auto options = host::ParseOptions(views, error);
  if (!options) {
    std::fprintf(stderr, "splitshot: %s\n", error.c_str());
    return std::nullopt;
  }
  if (!options->dir) options->dir = "/data";  // the data folder packed into the page
  return options;
}

}  // namespace

extern "C" {

// `args`: the command line, one argument a line.
EMSCRIPTEN_KEEPALIVE int web_run(const char* args) {
  auto options = OptionsOf(args);
  if (!options) return 2;
  host::WebBackend backend(*options);
  host::Backend session;
  session.pacing = pc::Pacing::Real;
  session.seam = &backend;
  session.liveInput = true;
  session.onStart = [&backend](pc::Machine& machine) {
    backend.attach(machine);
    if (audioRate) backend.startAudio(audioRate);
    if (pagePaused) backend.pause(true);
  };
  session.onEnding = [&backend](prog::Ending how) { backend.ending(how); };
  session.onFrameEnd = [&backend] { backend.frameEnd(); };
  session.onStates = [&backend](prog::RunStates& states) { backend.attachStates(&states); };
  session.onEnd = [&backend] { backend.attachStates(nullptr); };
  current = &backend;
  const int exitCode = host::RunSession(*options, session);
  backend.detach();
  current = nullptr;
  return exitCode;
}

// The same program headless, in simulated time, with no input but a replay's: the web build's
// arithmetic, run by node over whole recorded games (web/test/replays_check.mjs).
EMSCRIPTEN_KEEPALIVE int web_run_simulated(const char* args) {
  auto options = OptionsOf(args);
  if (!options) return 2;
  return host::RunSession(*options, host::Backend{});
}

EMSCRIPTEN_KEEPALIVE void web_stop() {
  if (current) current->stop();
}

// The game's state is taken at its next retrace and handed to the page (its stateTaken, or
// stateNotTaken with why).
EMSCRIPTEN_KEEPALIVE void web_state_save() {
  if (current) current->saveState();
}

// Where the page writes a state of `length` bytes before calling web_state_load.
EMSCRIPTEN_KEEPALIVE std::uint8_t* web_state_buffer(int length) {
  stateBytes.assign(static_cast<std::size_t>(std::max(length, 0)), 0);
  return stateBytes.data();
}

// The game goes back to the state in web_state_buffer: null, or why not (the game goes on as it
// was), valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_state_load() {
  stateError = current ? current->loadState(stateBytes) : "no game is being played";
  stateBytes.clear();
  return stateError.empty() ? nullptr : stateError.c_str();
}

// Where the page writes a key's code (NUL-terminated ASCII) before calling web_key.
EMSCRIPTEN_KEEPALIVE char* web_key_code() {
  return keyCode;
}

EMSCRIPTEN_KEEPALIVE void web_key(int down, int typed) {
  keyCode[sizeof keyCode - 1] = 0;
  if (current) current->key(keyCode, down != 0, static_cast<char32_t>(typed));
}

// The game controller: `buttons` has bit N set for host::PadButton N held; `leftX` is the left
// stick, -32768 (left) to 32767 (right).
EMSCRIPTEN_KEEPALIVE void web_pad(int buttons, int leftX) {
  if (!current) return;
  host::PadState state;
  for (std::size_t i = 0; i < state.buttons.size(); ++i)
    state.buttons.set(i, ((buttons >> i) & 1) != 0);
  state.leftX = leftX;
  current->pad(state);
}

EMSCRIPTEN_KEEPALIVE void web_release_keys() {
  if (current) current->releaseKeys();
}

EMSCRIPTEN_KEEPALIVE void web_mouse(int down) {
  if (current) current->mouse(down != 0);
}

EMSCRIPTEN_KEEPALIVE void web_pause(int paused) {
  pagePaused = paused != 0;
  if (current) current->pause(pagePaused);
}

EMSCRIPTEN_KEEPALIVE void web_audio_start(int sampleRate) {
  audioRate = sampleRate;
  if (current) current->startAudio(sampleRate);
}

// Renders the speaker's samples that are due; returns how many there are (none between runs).
// web_audio_samples then points at them, until the next call.
EMSCRIPTEN_KEEPALIVE int web_audio_render() {
  dueSamples = current ? current->renderAudio() : std::span<const float>();
  return static_cast<int>(dueSamples.size());
}

EMSCRIPTEN_KEEPALIVE const float* web_audio_samples() {
  return dueSamples.data();
}

}  // extern "C"
