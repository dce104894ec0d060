// The graphics module: the 256-colour mode through the graphics library and its user-installed
// driver "svga256", the sprites from picture files, and the caption box.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace prog {

// Registers the driver, starts graphics from the driver files in `driverPath` ("" = the
// current directory) and sets `mode`. A driver that cannot be registered ends the program with
// exit code 1. From here on every end of the program leaves graphics mode.
void StartGraphics(std::int16_t mode, std::string_view driverPath);

// The driver's detection callback: always the driver's mode 0.
std::int16_t DetectSvga256();

// Reads the named picture file (one Image, byte for byte) into `buffer` from its first byte on.
// A file that cannot be opened is reported by the caption "HATA (n)", n the DOS error number,
// and leaves the buffer as it was. Reads no more than the buffer holds.
void LoadPicture(std::string_view name, std::span<std::uint8_t> buffer);

// Draws the text as a caption at the library's current position.
void ShowErrorText(std::string_view text);

// Writes the text at (x, y) with the current justification, font and colour, on a black box one
// pixel wider and taller than the text, which covers an earlier caption at the same place.
void DrawCaption(std::int16_t x, std::int16_t y, std::string_view text);

}  // namespace prog
