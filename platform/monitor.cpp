/*
 * Turns the machine's display state into a picture of palette indices, drawing lazily.
 * Monitor::picture does the work at most once after each retraceStarts: it compares the live
 * screen with what was last drawn and redraws under a new version number only if they differ. Text
 * goes through DrawTextMode, while graphics pixels are copied straight from the video window.
 */
#include "platform/monitor.h"

#include <algorithm>
#include <atomic>
#include <span>

#include "platform/text_mode_font.h"

namespace pc {

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
// The VGA BIOS's mode 3 sets the cursor start and end registers to scan lines 13 and 14.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// The text mode's attribute 07h: light grey on black, through the BIOS palette.
constexpr std::uint8_t kInk = 7;
constexpr std::uint8_t kPaper = 0;

// The ninth column repeats the eighth for the line-drawing characters, so that their lines join
// across cells; it is blank for the others.
constexpr bool RepeatsEighthColumn(std::uint8_t code) {
  // For example 0xC4, a horizontal line, is extended to the next cell, while the shade 0xB1 gets a
  // blank ninth column.
  return code >= 0xC0 && code <= 0xDF;
}

// Versions are unique in the process, across monitors.
std::uint64_t NewVersion() {
  // Atomic, so that monitors on different threads cannot draw the same number. The first one given
  // out is 1, which leaves 0 to mean not drawn yet.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

void DrawTextMode(const TextScreen& text, bool cursorShown, MonitorPicture& out) {
  static_assert(TextScreen::kColumns * kCellWidth == MonitorPicture::kTextWidth);
  static_assert(TextScreen::kRows * kCellHeight == MonitorPicture::kTextHeight);
  // Built once from the default colours; changes a program makes to the DAC do not show in text
  // mode.
  static const RgbPalette palette = WidenedPalette(DefaultPalette());
  out.version = NewVersion();
  out.mode = MonitorPicture::Mode::Text;
  out.width = MonitorPicture::kTextWidth;
  out.height = MonitorPicture::kTextHeight;
  // Old contents need no clearing, because the loops below write all nine pixels of every cell
  // line.
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  out.palette = palette;
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const std::uint8_t code = text.cells[row * TextScreen::kColumns + column];
      const TextModeGlyph& glyph = TextModeFontGlyph(code);
      const bool cursor = cursorShown && row == text.cursorRow && column == text.cursorColumn;
      for (int line = 0; line < kCellHeight; ++line) {
        std::uint8_t* to = &out.pixels[static_cast<std::size_t>(row * kCellHeight + line) *
                                           MonitorPicture::kTextWidth +
                                       column * kCellWidth];
        if (cursor && line >= kCursorFirstLine && line <= kCursorLastLine) {
          std::fill_n(to, kCellWidth, kInk);
          continue;
        }
        const std::uint8_t bits = glyph[line];
        for (int x = 0; x < 8; ++x) to[x] = (bits & (0x80 >> x)) ? kInk : kPaper;
        to[8] = RepeatsEighthColumn(code) ? to[7] : kPaper;
      }
    }
  }
}

const MonitorPicture& Monitor::picture() const {
  if (drawn_) return picture_;
  drawn_ = true;
  picture_.retrace = retrace_;
  // Without this, an untouched screen with the cursor hidden would equal the default drawnText_
  // and return a picture with no pixels.
  const bool first = picture_.version == 0;
  if (!graphics_) {
    const bool cursor = CursorShownAt(retrace_);
    const bool same = !first && picture_.mode == MonitorPicture::Mode::Text &&
                      cursor == drawnCursor_ && text_.cells == drawnText_.cells &&
                      text_.cursorRow == drawnText_.cursorRow &&
                      text_.cursorColumn == drawnText_.cursorColumn;
    if (same) return picture_;
    DrawTextMode(text_, cursor, picture_);
    // text_ refers to the live screen, so a copy is needed for the next comparison.
    drawnText_ = text_;
    drawnCursor_ = cursor;
    return picture_;
  }
  constexpr auto kSize =
      static_cast<std::size_t>(MonitorPicture::kGraphicsWidth) * MonitorPicture::kGraphicsHeight;
  // The window is longer than the screen; bytes from 64,000 on are not shown and must not cause a
  // redraw.
  const auto visible = std::span(vga_.window).first(kSize);
  const RgbPalette palette = WidenedPalette(vga_.palette);
  const bool same =
      !first && picture_.mode == MonitorPicture::Mode::Graphics && palette == picture_.palette &&
      std::equal(visible.begin(), visible.end(), picture_.pixels.begin(), picture_.pixels.end());
  if (same) return picture_;
  picture_.version = NewVersion();
  picture_.mode = MonitorPicture::Mode::Graphics;
  picture_.width = MonitorPicture::kGraphicsWidth;
  picture_.height = MonitorPicture::kGraphicsHeight;
  picture_.pixels.assign(visible.begin(), visible.end());
  picture_.palette = palette;
  return picture_;
}

}  // namespace pc
