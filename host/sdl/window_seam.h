// The window's seam: the monitor's picture, taken on the machine's thread at each retrace's
// start and handed to the window's thread, with the wall-clock moment of the next retrace so
// that the window's thread can be waiting for it; and the speaker, passed on to the sound
// output.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/machine.h"

namespace host {

// The picture as the window shows it.
struct ShownScreen {
  pc::MonitorPicture picture;
  // The wall-clock moment its retrace starts: the machine may run a little ahead of the clock.
  std::optional<std::chrono::steady_clock::time_point> due;
  std::uint64_t serial = 0;  // counts the changes
};

class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void tone(pc::Nanos time, std::uint16_t hz) = 0;
  // The machine was put back to a state: from machine time `now` on, the timer is `timer`.
  virtual void restored(pc::Nanos /*now*/, const pc::SpeakerTimer& /*timer*/) {}
};

class WindowSeam final : public pc::HostSeam {
 public:
  using Clock = std::chrono::steady_clock;

  // `wake` is called on the machine's thread when a picture newer than the one passed on before
  // is ready (at its retrace, or ahead of it) and the window's thread would not look for it in
  // time by itself (see nextLook), and when the program has ended: the way to reach a window's
  // thread that waits for its own events. `lead`: how long before its retrace the window's thread
  // must see a picture to show it on time.
  explicit WindowSeam(std::function<void()> wake, Clock::duration lead = {});

  // ---- For the machine's thread ----
  // The program starts: its clock tells the wall-clock moment of each retrace.
  void started(const pc::Timeline& timeline);
  void ended();
  void retraceAhead(std::int64_t index, const pc::Monitor& monitor) override;
  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void speaker(pc::Nanos time, std::uint16_t hz) override;
  void restored(pc::Nanos now, const pc::SpeakerTimer& timer) override;
  // The program has ended (on the machine's thread): from now on the monitor shows the text
  // screen as the program left it, its last line on it, with the cursor showing.
  void programEnded(const pc::TextScreen& text);
  // The program waits at game over for Enter (its own line read): the window's thread is woken
  // to say so.
  void waitsForEnter();

  // ---- For the window's thread ----
  // Where the speaker's changes go from now on (before, they are not heard).
  void setSpeaker(SpeakerSink* speaker) { speaker_ = speaker; }
  bool hasEnded() const;
  bool waitingForEnter() const { return waitingForEnter_; }
  // The text screen as the program left it, once it has ended.
  std::optional<pc::TextScreen> endText() const;
  // The window's thread is about to wait: when it must look again by itself, `lead` before the
  // retrace of the picture ready (long ago for one of no retrace: at once), or else of
  // `expected` (the moment the next is likely to be due), if either. Until it asks again the
  // machine's thread wakes it only for a picture it would see too late so.
  std::optional<Clock::time_point> nextLook(const ShownScreen& shown,
                                            std::optional<Clock::time_point> expected);
  // While on (rewinding), only the picture of each state put back is passed on: the moments the
  // machine runs on from it in between are not shown.
  void holdPictures(bool on) { holdPictures_ = on; }
  // Copies the shown screen into `out` if it changed since `out` was taken and is due by `upTo`
  // (a picture made ready ahead of its retrace is not, until then).
  bool take(ShownScreen& out, Clock::time_point upTo) const;

 private:
  std::function<void()> wake_;
  Clock::duration lead_;
  std::atomic<SpeakerSink*> speaker_{nullptr};
  const pc::Timeline* timeline_ = nullptr;
  // Passes the picture on if it changed; the monitor shows it at the start of retrace `index`.
  // Says whether the window's thread must be woken for it.
  bool publish(std::int64_t index, const pc::MonitorPicture& picture);

  ShownScreen work_;  // the machine thread's copy
  std::atomic<bool> holdPictures_{false};
  bool showNext_ = false;  // a state was put back: its retrace's picture is shown
  std::atomic<bool> waitingForEnter_{false};

  mutable std::mutex mutex_;
  ShownScreen shared_;
  std::optional<pc::TextScreen> endText_;
  bool ended_ = false;
  // When the window's thread looks again by itself; none: it waits to be woken.
  std::optional<Clock::time_point> look_;
};

}  // namespace host
