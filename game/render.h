// Drawing of everything that moves: sprites are copied straight into the video window, shown
// for one display period and wiped again.
#pragma once

#include <cstdint>
#include <span>

namespace prog {

// Returns as soon as a vertical retrace is under way (at once if one already is).
void WaitRetrace();

// Copies the sprite's pixels into the video window with its top-left pixel at (x, y): no
// clipping, no transparency, every offset taken modulo 65,536. Only the low byte of each header
// word counts. Pixels the header describes beyond the end of `image` are drawn as colour 0.
void DrawSprite(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> image);

// Writes colour 0 over the sprite's rectangle at (x, y); reads only the header.
void EraseSprite(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> image);

// Draws the player, the shield, the harpoon and the balls in play, waits for two vertical
// retraces and erases them again.
void RenderFrame();

}  // namespace prog
