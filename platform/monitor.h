// The monitor on the VGA: what it shows from the start of each vertical retrace on, drawn from
// the video window and the DAC palette in the graphics mode, or from the text screen's cells,
// the font and the cursor in the text mode.
#pragma once

#include <cstdint>

#include "platform/monitor_picture.h"
#include "platform/text_screen.h"
#include "platform/vga.h"

namespace pc {

class Monitor {
 public:
  // `graphics`: whether the graphics mode is set (else the text mode), read at each picture.
  Monitor(const Vga& vga, const TextScreen& text, const bool& graphics)
      : vga_(vga), text_(text), graphics_(graphics) {}

  // Retrace number `index` starts (or is the next to start): the picture is drawn anew when next
  // asked for.
  void retraceStarts(std::int64_t index) {
    retrace_ = index;
    drawn_ = false;
  }
  // What the monitor shows since the latest retrace's start (before the first one: as at it).
  // Drawn anew only when what it shows changed (its version then changes): a cell, the cursor
  // or its blink, the mode, a pixel of the graphics mode or a colour.
  const MonitorPicture& picture() const;

 private:
  const Vga& vga_;
  const TextScreen& text_;
  const bool& graphics_;
  std::int64_t retrace_ = 0;
  mutable bool drawn_ = false;
  mutable MonitorPicture picture_;
  // What the text mode's picture was drawn from.
  mutable TextScreen drawnText_;
  mutable bool drawnCursor_ = false;
};

// The text mode's cursor, an underline on the cell's scan lines 13 and 14, is shown for 16
// retraces and hidden for the next 16.
constexpr bool CursorShownAt(std::int64_t retrace) {
  return (retrace / 16) % 2 == 0;
}

// Draws the text screen as the VGA's text mode shows it into `out` (mode, size, pixels,
// palette, a new version).
void DrawTextMode(const TextScreen& text, bool cursorShown, MonitorPicture& out);

}  // namespace pc
