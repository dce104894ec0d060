// The page backend: the machine's seam in a browser, with the page's keyboard, mouse, sound and
// timer. The page has one thread: the machine runs on it, and every wait of the program sleeps
// by going back to the browser's event loop until a timer or an input event wakes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "game/states.h"
#include "host/game_pad.h"
#include "host/options.h"
#include "host/web/screen.h"
#include "host/web/speaker.h"
#include "modules/run_observer.h"
#include "platform/keyboard_feed.h"
#include "platform/machine.h"

namespace host {

class WebBackend final : public pc::HostSeam {
 public:
  explicit WebBackend(const Options& options);

  // The machine of the run, from its start (before the program runs) to its end.
  void attach(pc::Machine& machine);
  void detach() { machine_ = nullptr; }
  // The run's states, from before the program starts to its end (null: none).
  void attachStates(prog::RunStates* states) { states_ = states; }

  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void speaker(pc::Nanos time, std::uint16_t hz) override;
  void consoleLine(std::string_view text) override;
  // Put back to a state: the sound goes on from its moment, and the keys the state holds that
  // the page does not are let go. The page is told, and hears the state's picture next.
  void restored(pc::Nanos now, const pc::SpeakerTimer& speaker) override;
  // The program has decided how it ends: the page says what it waits for now.
  void ending(prog::Ending how);
  // A frame of the game has ended: the input it read is seen.
  void frameEnd();

  // The machine's sleep: back to the browser until `until`, or until the page has input.
  void sleepUntil(std::chrono::steady_clock::time_point until);

  // From the page. A key by its KeyboardEvent.code, and on a key going down the character it
  // types (KeyboardEvent.key when that is one character, else 0).
  void key(std::string_view code, bool down, char32_t typed);
  void releaseKeys();  // the page lost the focus: no key stays held
  // The game controller's buttons and stick as they are now: the keys it holds go down, those
  // it let go up (host/game_pad.h, the window's and the core's map).
  void pad(const PadState& state);
  void mouse(bool down);
  // The page is hidden or has lost the focus (true), or is back (false): the machine stands
  // still meanwhile, its time of day too.
  void pause(bool paused);
  void stop();
  // A state of the game is taken at the next retrace and handed to the page (or why not): the
  // page has one thread, the machine's, so a state is taken where the machine gives the page
  // its picture.
  void saveState() { saveAsked_ = true; }
  // The game goes back to `bytes` at its next interrupt point; else why it cannot (a state
  // refused, a program that has ended), and the game goes on as it was.
  std::string loadState(std::span<const std::uint8_t> bytes);
  void startAudio(int sampleRate);
  // The speaker's samples that are due by the wall clock (see WebSpeaker::renderDue).
  std::span<const float> renderAudio();

 private:
  pc::Machine* machine_ = nullptr;
  WebScreen screen_;
  WebSpeaker speaker_;
  pc::KeyboardFeed keyboard_;
  std::set<int> padHeld_;
  prog::RunStates* states_ = nullptr;
  bool saveAsked_ = false;
};

}  // namespace host
