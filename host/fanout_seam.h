// One machine, several listeners: the backend's seam, the screens of chosen frames, a WAV file.
#pragma once

#include <vector>

#include "platform/machine.h"

namespace host {

// Passes each call on to the added seams one after another, in the order they were added. The
// pointers are not owned, so a seam must outlive the calls made through this one; with none added,
// a call does nothing.
class FanoutSeam final : public pc::HostSeam {
 public:
  // Null is dropped here, which lets the loops below call through the pointers unchecked. A seam
  // added twice hears everything twice.
  void add(pc::HostSeam* seam) {
    if (seam) seams_.push_back(seam);
  }
  void retrace(std::int64_t index, const pc::Monitor& monitor) override {
    for (pc::HostSeam* s : seams_) s->retrace(index, monitor);
  }
  void retraceAhead(std::int64_t index, const pc::Monitor& monitor) override {
    for (pc::HostSeam* s : seams_) s->retraceAhead(index, monitor);
  }
  void speaker(pc::Nanos time, std::uint16_t hz) override {
    for (pc::HostSeam* s : seams_) s->speaker(time, hz);
  }
  void consoleLine(std::string_view text) override {
    for (pc::HostSeam* s : seams_) s->consoleLine(text);
  }
  void graphicsMode(bool on) override {
    for (pc::HostSeam* s : seams_) s->graphicsMode(on);
  }
  void restored(pc::Nanos now, const pc::SpeakerTimer& speaker) override {
    for (pc::HostSeam* s : seams_) s->restored(now, speaker);
  }

 private:
  std::vector<pc::HostSeam*> seams_;
};

}  // namespace host
