// The 80 x 25 text screen as pixels: the 8 x 8 font with every row doubled, as the 400-line text
// mode showed it, light grey on black.
#pragma once

#include <cstdint>
#include <span>

#include "platform/text_screen.h"

namespace host {

inline constexpr int kTextWidth = pc::TextScreen::kColumns * 8;  // 640
inline constexpr int kTextHeight = pc::TextScreen::kRows * 16;   // 400
inline constexpr std::uint8_t kTextInk = 7;                      // light grey in the BIOS palette

// Draws the cells into `pixels` (kTextWidth x kTextHeight palette indices, 0 for the background).
void DrawTextScreen(std::span<const std::uint8_t> cells, std::span<std::uint8_t> pixels);

}  // namespace host
