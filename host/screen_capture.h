// The screens of chosen frames (--screen-at): the video window as the monitor showed it while
// the frame was on the screen, written as a 320 x 200 indexed PNG with the palette of the moment.
#pragma once

#include <cstdint>
#include <vector>

#include "host/options.h"
#include "host/replay/run_monitor.h"
#include "platform/machine.h"

namespace host {

class ScreenCapture final : public pc::HostSeam, public FrameListener {
 public:
  // A file that cannot be written is told to `failures` (the run then stops).
  ScreenCapture(std::vector<ScreenAt> screens, OutputFailures* failures);

  void retrace(std::int64_t index, const pc::Monitor& monitor) override;
  void frameBegan(std::int64_t frame) override;
  void frameClosed(std::int64_t frame, bool completed) override;
  void graphicsMode(bool on) override;
  // The program has ended: a frame it cut short is shown as the window stands now.
  void programEnded(const pc::Vga& vga);

  // Says on standard error which screens were not written because their frame never came;
  // returns false if there were any, or any file could not be written.
  bool report() const;

 private:
  void write(std::int64_t frame, const std::uint8_t* pixels, const pc::RgbPalette& palette);

  std::vector<ScreenAt> screens_;
  OutputFailures* failures_;
  bool failed_ = false;
  std::vector<bool> written_;
  bool wanted_ = false;
  std::int64_t pending_ = 0;  // a cut-short frame whose screen waits for the program's end
  bool haveSnapshot_ = false;
  // The frame's picture, taken at its retraces; sized only for a run that asks for screens.
  std::vector<std::uint8_t> pixels_;
  pc::RgbPalette palette_{};
};

}  // namespace host
