/*
 * Joins a running machine to the web page. The machine's callbacks go out through the small
 * JavaScript functions to `Module.page`, while the page's calls come in as keys, pad states, mouse
 * buttons and control requests. Both directions share `machine_`, which is null before attach()
 * and after detach(), so input that arrives then is dropped. The page gets its turns while
 * sleepUntil() waits, and keys that arrive meanwhile go into the same keyboard feed whose repeats
 * sleepUntil() sends afterwards.
 */
#include "host/web/backend.h"

#include <emscripten.h>

#include <algorithm>

#include "host/web/keys.h"

namespace host {

namespace {

// The page's side (web/splitshot_page.js): the object it gave the module as `page`.
EM_JS(void, PagePresent, (const std::uint8_t* pixels, int width, int height, int graphics),
      { Module.page.present(pixels, width, height, !!graphics); });
// slice() copies the bytes out of the module's memory, so the page can keep them after `text` is
// gone.
EM_JS(void, PageConsoleLine, (const char* text, int length),
      { Module.page.consoleLine(HEAPU8.slice(text, text + length)); });
EM_JS(void, PageEnding, (const char* how), { Module.page.ending(UTF8ToString(how)); });
EM_JS(void, PageFrameEnd, (), { Module.page.frameEnd(); });
EM_JS(void, PageStateTaken, (const std::uint8_t* bytes, int length),
      { Module.page.stateTaken(HEAPU8.slice(bytes, bytes + length)); });
EM_JS(void, PageStateNotTaken, (const char* why),
      { Module.page.stateNotTaken(UTF8ToString(why)); });
EM_JS(void, PageStateRestored, (), { Module.page.stateRestored(); });
// Suspends the C++ call until the page's promise settles; the browser can run other events
// meanwhile.
EM_ASYNC_JS(void, PageSleep, (double ms), { await Module.page.sleep(ms); });

std::int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WebBackend::WebBackend(const Options& options)
    : speaker_(options.mute ? 0.0 : AmplitudeForVolume(options.volume)),
      keyboard_([this](const pc::HostEvent& event) {
        if (machine_) machine_->pushEvent(event);
      }) {}

void WebBackend::attach(pc::Machine& machine) {
  machine_ = &machine;
  machine.setSleepFunction(
      [this](std::chrono::steady_clock::time_point until) { sleepUntil(until); });
}

void WebBackend::retrace(std::int64_t, const pc::Monitor& monitor) {
  if (saveAsked_ && states_) {
    // Cleared before the attempt, so that one request gets one answer, a failure included. With no
    // states attached the request stays pending.
    saveAsked_ = false;
    std::string error;
    if (const auto state = states_->take(error)) {
      PageStateTaken(state->data(), static_cast<int>(state->size()));
    } else {
      PageStateNotTaken(error.c_str());
    }
  }
  screen_.draw(monitor.picture());
  PagePresent(screen_.pixels(), screen_.width(), screen_.height(), screen_.graphics() ? 1 : 0);
}

void WebBackend::speaker(pc::Nanos time, std::uint16_t hz) {
  speaker_.tone(time, hz);
}

void WebBackend::consoleLine(std::string_view text) {
  PageConsoleLine(text.data(), static_cast<int>(text.size()));
}

void WebBackend::restored(pc::Nanos now, const pc::SpeakerTimer& speaker) {
  speaker_.restored(now, speaker);
  if (machine_) {
    const pc::HeldKeys host = keyboard_.heldPcKeys();
    machine_->releaseKeysNotHeld([&host](int key) {
      // One bit for each key, eight to a byte: key 29 is bit 5 of byte 3.
      return (host[static_cast<std::size_t>(key) / 8] >> (key % 8) & 1) != 0;
    });
  }
  PageStateRestored();
}

std::string WebBackend::loadState(std::span<const std::uint8_t> bytes) {
  if (!states_) return "the game has no states";
  std::string error;
  if (!states_->restore(bytes, error)) return error;
  return {};
}

void WebBackend::ending(prog::Ending how) {
  switch (how) {
    case prog::Ending::Escape:
      return PageEnding("escape");
    case prog::Ending::LevelComplete:
      return PageEnding("level");
    case prog::Ending::GameOver:
      return PageEnding("gameover");
  }
}

void WebBackend::frameEnd() {
  PageFrameEnd();
}

void WebBackend::sleepUntil(std::chrono::steady_clock::time_point until) {
  // A held key's next repeat shortens the wait: with the repeat due in 30 ms and `until` in 50 ms,
  // the page is asked to sleep for 30.
  if (const auto due = keyboard_.repeatDue()) {
    until = std::min(until, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(*due)));
  }
  const double ms =
      std::chrono::duration<double, std::milli>(until - std::chrono::steady_clock::now()).count();
  // A moment already past becomes 0, not a negative time, and the page is still called.
  PageSleep(std::max(0.0, ms));
  keyboard_.repeat(SteadyNanos());
}

void WebBackend::key(std::string_view code, bool down, char32_t typed) {
  const auto usage = UsageForKeyCode(code);
  if (!usage) return;
  if (!down) return keyboard_.up(*usage);
  keyboard_.down(*usage, SteadyNanos());
  if (typed != 0) keyboard_.typed(typed);
  keyboard_.flush();
}

void WebBackend::releaseKeys() {
  keyboard_.releaseAll();
  // Forgotten too, so that a button still held counts as newly pressed at the next pad().
  padHeld_.clear();
}

void WebBackend::pad(const PadState& state) {
  const std::set<int> held = PadUsages(state);
  // Only the changes are passed on, ups before downs: from {4, 5} to {5, 6}, 4 goes up, 6 goes
  // down and 5 is left alone.
  for (const int usage : padHeld_) {
    if (!held.contains(usage)) keyboard_.up(usage);
  }
  for (const int usage : held) {
    if (!padHeld_.contains(usage)) keyboard_.down(usage, SteadyNanos());
  }
  keyboard_.flush();
  padHeld_ = held;
}

void WebBackend::mouse(bool down) {
  if (machine_) machine_->pushEvent({-1, pc::HostEvent::Kind::MouseLeft, 0, down});
}

void WebBackend::pause(bool paused) {
  if (machine_) machine_->setPaused(paused);
}

void WebBackend::stop() {
  if (machine_) machine_->requestStop(0);
}

void WebBackend::startAudio(int sampleRate) {
  speaker_.start(sampleRate, machine_ ? machine_->timeline().wallNow() : 0);
}

std::span<const float> WebBackend::renderAudio() {
  return speaker_.renderDue(machine_ ? machine_->timeline().wallNow() : 0);
}

}  // namespace host
