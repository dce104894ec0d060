// The 80 x 25 text screen of the console, as shown before graphics starts and after it ends.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc {

struct TextScreen {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // Character cells, code page 437, row by row.
  std::array<std::uint8_t, kColumns * kRows> cells{};
  int cursorRow = 0;
  int cursorColumn = 0;

  TextScreen() { clear(); }
  void clear();
  // Writes the text at the cursor, then a line break (scrolling at the bottom).
  void writeLine(std::string_view text);
};

}  // namespace pc
