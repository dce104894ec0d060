/*
 * Fills and scrolls the console's cells; both methods leave the cursor inside the grid, which the
 * next writeLine relies on for its index.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace pc {

void TextScreen::clear() {
  cells.fill(' ');
  cursorRow = 0;
  cursorColumn = 0;
}

void TextScreen::writeLine(std::string_view text) {
  auto newLine = [this] {
    cursorColumn = 0;
    if (++cursorRow == kRows) {
      std::copy(cells.begin() + kColumns, cells.end(), cells.begin());
      std::fill(cells.end() - kColumns, cells.end(), ' ');
      cursorRow = kRows - 1;
    }
  };
  for (char c : text) {
    cells[cursorRow * kColumns + cursorColumn] = static_cast<std::uint8_t>(c);
    // A text of exactly 80 characters breaks here and again at the end, leaving an empty row.
    if (++cursorColumn == kColumns) newLine();
  }
  newLine();
}

}  // namespace pc
