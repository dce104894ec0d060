/*
 * Selects a font, measures text and draws it on a Vga screen, working only on the GraphState
 * passed in. SetTextStyle and SetTextJustify store the settings that TextWidth, TextHeight and
 * OutTextXY read later. Whether the stroked or the built-in font applies is decided in one place,
 * CurrentStrokedFont. OutTextXY measures the text, turns the justification into a left edge and a
 * top row or baseline, and hands over to the drawing routine of that font, which gathers the
 * pixels before painting them.
 */
#include "platform/graph_text.h"

#include <algorithm>

#include "platform/bitmap_font.h"
#include "platform/graph_draw.h"
#include "platform/graph_files.h"

namespace pc::bgi {
namespace {

constexpr Ratio kSizeFactors[10] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                    {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

// a * num / den to the nearest integer, halves away from zero.
int ScaleRounded(long long a, long long num, long long den) {
  // Adding half of the divisor before a division that truncates rounds to the nearest: 5 * 1 / 2
  // gives p = 10, q = 4 and (10 + 2) / 4 = 3. Negative values are mirrored, so -5 gives -3. `den`
  // must be positive.
  const long long p = a * num * 2, q = den * 2;
  return static_cast<int>(p >= 0 ? (p + den) / q : -((-p + den) / q));
}

// The pointer leads into `state.sans`, so it must not be kept across a change to it.
const StrokedFont* CurrentStrokedFont(const GraphState& state) {
  return state.text.font == graph::SansSerifFont && state.sans ? &*state.sans : nullptr;
}

// Pixels per font unit of the stroked font at the current size, as a fraction.
Ratio StrokedScale(const GraphState& state, const StrokedFont& font) {
  const Ratio size = StrokedSizeFactor(state.text.charSize);
  return {size.num * font.scaleNum, size.den * font.scaleDen};
}

void LoadSans(GraphState& state, const DosFolder& currentDirectory) {
  // Set before the read, so a failure counts as loaded and the file is not tried again.
  state.sansLoaded = true;
  DataFile file = ReadDataFile(currentDirectory, state.path, kSansFontFile);
  switch (file.status) {
    case DataFile::Status::Ok:
      state.sans = ParseStrokedFont(file.bytes);
      state.sansError = state.sans ? graph::grOk : graph::grInvalidFont;
      break;
    case DataFile::Status::TooLarge:
      state.sansError = graph::grInvalidFont;
      break;
    case DataFile::Status::NotFound:
    case DataFile::Status::ReadFailed:
      state.sansError = graph::grFontNotFound;
      break;
  }
}

void DrawBitmapText(const GraphState& state, Vga& vga, int x0, int y0, std::string_view text) {
  const int size = state.text.charSize;
  const auto color = static_cast<std::uint8_t>(state.color);
  PixelSet pixels;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const BitmapGlyph& glyph = BitmapFontGlyph(static_cast<std::uint8_t>(text[i]));
    // At size 2 a cell is 16 wide, so the third character starts at x0 + 32.
    const int left = x0 + static_cast<int>(i) * 8 * size;
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The highest bit of a row is its leftmost pixel.
        if (!(glyph[row] & (0x80 >> column))) continue;
        for (int dy = 0; dy < size; ++dy) {
          for (int dx = 0; dx < size; ++dx) {
            pixels.add(left + column * size + dx, y0 + row * size + dy);
          }
        }
      }
    }
  }
  pixels.paint(vga, color, graph::CopyPut);
}

void DrawStrokedText(const GraphState& state, const StrokedFont& font, Vga& vga, int x0,
                     int baseline, std::string_view text) {
  const Ratio scale = StrokedScale(state, font);
  PixelSet pixels;
  // The pen stays in font units and is scaled only together with each point, so rounding errors do
  // not add up along the text.
  long long pen = 0;
  for (char c : text) {
    const auto& glyph = font.glyphs[static_cast<std::uint8_t>(c)];
    if (!glyph.present) continue;
    int px = 0, py = 0;
    for (const auto& stroke : glyph.strokes) {
      const int nx = x0 + ScaleRounded(pen + stroke.x, scale.num, scale.den);
      // Font y grows upwards and screen y downwards, hence the subtraction.
      const int ny = baseline - ScaleRounded(stroke.y, scale.num, scale.den);
      if (stroke.draw) pixels.addLine(px, py, nx, ny);
      px = nx;
      py = ny;
    }
    pen += glyph.width;
  }
  pixels.paint(vga, static_cast<std::uint8_t>(state.color), state.writeMode);
}

}  // namespace

Ratio StrokedSizeFactor(int charSize) {
  return kSizeFactors[std::clamp(charSize, 1, 10) - 1];
}

void SetTextStyle(GraphState& state, const DosFolder& currentDirectory, int font, int direction,
                  int charSize) {
  if ((font != graph::DefaultFont && font != graph::SansSerifFont) ||
      direction != graph::HorizDir) {
    state.result = graph::grError;
    return;
  }
  state.text.direction = static_cast<std::uint16_t>(direction);
  state.text.charSize = static_cast<std::uint16_t>(std::clamp(charSize, 1, 10));
  state.text.font = static_cast<std::uint16_t>(font);
  if (font != graph::SansSerifFont) return;
  if (!state.sansLoaded) LoadSans(state, currentDirectory);
  // Checked at each selection of font 3, not just after a load, so a kept error is reported anew.
  // Success leaves `result` as it was.
  if (!state.sans) {
    state.result = state.sansError;
    state.text.font = graph::DefaultFont;
    state.text.charSize = 1;
  }
}

void SetTextJustify(GraphState& state, int horiz, int vert) {
  if (horiz < 0 || horiz > 2 || vert < 0 || vert > 2) {
    state.result = graph::grError;
    return;
  }
  state.text.horiz = static_cast<std::uint16_t>(horiz);
  state.text.vert = static_cast<std::uint16_t>(vert);
}

int TextWidth(const GraphState& state, std::string_view text) {
  if (const StrokedFont* font = CurrentStrokedFont(state)) {
    long long units = 0;
    // The cast keeps codes above 0x7F, such as 0x94, from becoming negative indexes where char is
    // signed.
    for (char c : text) units += font->glyphs[static_cast<std::uint8_t>(c)].width;
    const Ratio scale = StrokedScale(state, *font);
    return ScaleRounded(units, scale.num, scale.den);
  }
  return static_cast<int>(text.size()) * 8 * state.text.charSize;
}

int TextHeight(const GraphState& state) {
  if (const StrokedFont* font = CurrentStrokedFont(state)) {
    const Ratio scale = StrokedScale(state, *font);
    return ScaleRounded(font->capHeight, scale.num, scale.den);
  }
  return 8 * state.text.charSize;
}

void OutTextXY(const GraphState& state, Vga& vga, int x, int y, std::string_view text) {
  const int w = TextWidth(state, text), h = TextHeight(state);
  int left = x;
  if (state.text.horiz == graph::CenterText) left = x - w / 2;
  if (state.text.horiz == graph::RightText) left = x - w;
  if (const StrokedFont* font = CurrentStrokedFont(state)) {
    int baseline = y;
    if (state.text.vert == graph::CenterText) baseline = y + h / 2;
    if (state.text.vert == graph::TopText) baseline = y + h;
    DrawStrokedText(state, *font, vga, left, baseline, text);
    return;
  }
  int top = y;
  if (state.text.vert == graph::CenterText) top = y - h / 2;
  // The last row must be y itself: with y = 100 and h = 16 the top is 85, and rows 85 to 100 are
  // filled.
  if (state.text.vert == graph::BottomText) top = y - h + 1;
  DrawBitmapText(state, vga, left, top, text);
}

}  // namespace pc::bgi
