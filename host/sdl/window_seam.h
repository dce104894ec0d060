// The window's seam: the monitor's picture, taken on the machine's thread at each retrace's
// start and handed to the window's thread; and the speaker, passed on to the sound output.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/machine.h"

namespace host {

// The picture as the window shows it.
struct ShownScreen {
  pc::MonitorPicture picture;
  std::uint64_t serial = 0;  // counts the changes
};

class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void tone(pc::Nanos time, std::uint16_t hz) = 0;
};

class WindowSeam final : public pc::HostSeam {
 public:
  // `changed` is called on the machine's thread whenever the shown screen changes.
  WindowSeam(std::function<void()> changed, SpeakerSink* speaker);

  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void speaker(pc::Nanos time, std::uint16_t hz) override;

  // On any thread: copies the shown screen into `out` if it changed since `out` was taken.
  bool take(ShownScreen& out) const;

 private:
  std::function<void()> changed_;
  SpeakerSink* speaker_;
  ShownScreen work_;  // the machine thread's copy
  mutable std::mutex mutex_;
  ShownScreen shared_;
};

}  // namespace host
