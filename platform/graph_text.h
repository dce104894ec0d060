// The text core of the graphics library: the built-in 8 x 8 font and the stroked font 3,
// selection, measurement and drawing, with no machine around it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/dos_folder.h"
#include "platform/graph_state.h"
#include "platform/vga.h"

namespace pc::bgi {

// The file of stroked font 3, read from the driver path.
inline constexpr std::string_view kSansFontFile = "SANS.CHR";

struct Ratio {
  int num = 1, den = 1;
};
// How much larger a stroked font is drawn at character sizes 1 to 10 than at size 4.
Ratio StrokedSizeFactor(int charSize);

// Selects a font, direction and size. Font 3 is read from `kSansFontFile` in the driver path
// the first time it is selected; when it cannot be read (missing: grFontNotFound; damaged or too
// large: grInvalidFont), the built-in font at size 1 is selected and the result code set. Only
// fonts 0 and 3 and the horizontal direction exist: anything else sets grError and changes
// nothing. Sizes are held to 1..10.
void SetTextStyle(GraphState& state, const DosFolder& currentDirectory, int font, int direction,
                  int charSize);
// Justification codes above 2 set grError and change nothing.
void SetTextJustify(GraphState& state, int horiz, int vert);

int TextWidth(const GraphState& state, std::string_view text);
// The height of a line of the current font and size, whatever the text: 8 times the size for the
// built-in font, the capital height for the stroked one.
int TextHeight(const GraphState& state);

// Draws the text placed by the justification. Horizontally it spans [x, x + w) when left, starts
// at x - w/2 when centred and ends before x when right. The built-in font's cells have their top
// row at y (top), y - h/2 (centre) or their bottom row at y (bottom); the stroked font's baseline
// is at y + h (top), y + h/2 (centre) or y (bottom). The built-in font is always copied in the
// drawing colour; the strokes of the stroked font follow the write mode.
void OutTextXY(const GraphState& state, Vga& vga, int x, int y, std::string_view text);

}  // namespace pc::bgi
