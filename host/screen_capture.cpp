#include "host/screen_capture.h"

#include <algorithm>
#include <cstdio>

#include "host/files/output_file.h"
#include "png/indexed_png.h"

namespace host {

// Which retrace shows a frame. The monitor shows the window as it stands when a retrace starts.
// A frame draws its moving sprites, then RenderFrame waits for a retrace (one already under way
// counts), waits for its end, waits for the next retrace and its end, and only then erases the
// sprites. The retrace of that second wait always starts after the drawing and before the
// erasing, and nothing is drawn between the two waits; no later retrace starts before the frame
// ends (the frame-rate caption and the key tests take microseconds, a display period 14 ms).
// So the last retrace that starts during the frame shows its sprites. The first one may not:
// when a sound effect ends during a retrace, the first wait returns at once on a retrace that
// started before the sprites were there. Hence: the screen of frame N is the window at the last
// retrace start between the frame's beginning and its end. A frame that the program's end cuts
// short (the level caption, game over, a run-time stop) is shown as the window stands when the
// program leaves the graphics mode, or ends without leaving it: what stays on the monitor while
// the program waits for its last key or line.

ScreenCapture::ScreenCapture(std::vector<ScreenAt> screens, OutputFailures* failures)
    : screens_(std::move(screens)), failures_(failures), written_(screens_.size(), false) {
  if (!screens_.empty()) pixels_.resize(64000);
}

void ScreenCapture::retrace(std::int64_t, const pc::Monitor& monitor) {
  if (!wanted_) return;
  const pc::MonitorPicture& picture = monitor.picture();
  if (picture.mode != pc::MonitorPicture::Mode::Graphics) return;
  std::copy_n(picture.pixels.begin(), pixels_.size(), pixels_.begin());
  palette_ = picture.palette;
  haveSnapshot_ = true;
}

void ScreenCapture::frameBegan(std::int64_t frame) {
  wanted_ = false;
  haveSnapshot_ = false;
  for (const ScreenAt& s : screens_) wanted_ = wanted_ || s.frame == frame;
}

void ScreenCapture::frameClosed(std::int64_t frame, bool completed) {
  if (!wanted_) return;
  wanted_ = false;
  if (completed && haveSnapshot_) {
    write(frame, pixels_.data(), palette_);
  } else {
    pending_ = frame;
  }
}

void ScreenCapture::graphicsMode(bool on) {
  if (!on) programEnded(pc::CurrentMachine().vga());
}

void ScreenCapture::programEnded(const pc::Vga& vga) {
  if (!pending_) return;
  write(pending_, vga.window.data(), pc::WidenedPalette(vga.palette));
  pending_ = 0;
}

void ScreenCapture::write(std::int64_t frame, const std::uint8_t* pixels,
                          const pc::RgbPalette& palette) {
  for (std::size_t i = 0; i < screens_.size(); ++i) {
    if (screens_[i].frame != frame || written_[i]) continue;
    written_[i] = true;
    std::vector<std::uint8_t> bytes;
    png::EncodeIndexedPng(320, 200, {pixels, 64000}, palette, 1, 1, bytes);
    // Beside its place until it is whole, so that no half-written picture is left.
    OutputFile out;
    if (!out.open(screens_[i].file) ||
        !out.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) || !out.place() ||
        !out.close()) {
      out.remove();
      failed_ = true;
      if (failures_) failures_->add("--screen-at " + std::to_string(frame) + ": " + out.error());
    }
  }
}

bool ScreenCapture::report() const {
  bool ok = !failed_;
  for (std::size_t i = 0; i < screens_.size(); ++i) {
    if (written_[i]) continue;
    ok = false;
    std::fprintf(stderr,
                 "splitshot: --screen-at %lld: the run ended before that frame; %s not written\n",
                 static_cast<long long>(screens_[i].frame), screens_[i].file.string().c_str());
  }
  return ok;
}

}  // namespace host
