// The stroked font file (SANS.CHR), in the frame of graph_data_file.h with the magic "SCHR" and
// version 1. Its body, little endian:
//
//   i8   cap height above the baseline, font units (> 0)
//   i8   descent below the baseline, font units (<= 0)
//   u8   scale numerator, u8 scale denominator (> 0): pixels per font unit at size 4
//   u16  number of glyphs
//   per glyph, in increasing order of code:
//     u8   code (code page 437)
//     u8   advance width, font units
//     u16  number of points
//     per point: u8 pen (0 = move to, 1 = draw to), i8 x, i8 y (y upwards from the baseline)
//
// A glyph's first point is a move. Codes without a glyph are not drawn and advance nothing.
#include "platform/stroked_font.h"

#include "platform/graph_data_file.h"

namespace pc {
namespace {

constexpr DataFileMagic kMagic = {'S', 'C', 'H', 'R'};
constexpr std::uint16_t kVersion = 1;

}  // namespace

std::optional<StrokedFont> ParseStrokedFont(std::span<const std::uint8_t> bytes) {
  auto body = OpenDataFile(bytes, kMagic, kVersion);
  if (!body) return std::nullopt;
  ByteReader in(*body);
  StrokedFont font;
  font.capHeight = in.i8();
  font.descent = in.i8();
  font.scaleNum = in.u8();
  font.scaleDen = in.u8();
  if (font.capHeight <= 0 || font.descent > 0 || font.scaleNum == 0 || font.scaleDen == 0) {
    return std::nullopt;
  }
  const int count = in.u16();
  int previousCode = -1;
  for (int i = 0; i < count && in.ok(); ++i) {
    const int code = in.u8();
    auto& glyph = font.glyphs[code];
    glyph.width = in.u8();
    const int points = in.u16();
    if (!in.ok() || code <= previousCode) return std::nullopt;
    previousCode = code;
    glyph.present = true;
    glyph.strokes.reserve(points);
    for (int p = 0; p < points; ++p) {
      const std::uint8_t pen = in.u8();
      StrokedFont::Stroke stroke{in.i8(), in.i8(), pen == 1};
      if (!in.ok() || pen > 1 || (p == 0 && stroke.draw)) return std::nullopt;
      glyph.strokes.push_back(stroke);
    }
  }
  if (!in.atEnd()) return std::nullopt;
  return font;
}

std::vector<std::uint8_t> SerializeStrokedFont(const StrokedFont& font) {
  ByteWriter out;
  out.i8(font.capHeight);
  out.i8(font.descent);
  out.u8(font.scaleNum);
  out.u8(font.scaleDen);
  int count = 0;
  for (const auto& glyph : font.glyphs) count += glyph.present;
  out.u16(static_cast<std::uint16_t>(count));
  for (int code = 0; code < 256; ++code) {
    const auto& glyph = font.glyphs[code];
    if (!glyph.present) continue;
    out.u8(static_cast<std::uint8_t>(code));
    out.u8(glyph.width);
    out.u16(static_cast<std::uint16_t>(glyph.strokes.size()));
    for (const auto& stroke : glyph.strokes) {
      out.u8(stroke.draw ? 1 : 0);
      out.i8(stroke.x);
      out.i8(stroke.y);
    }
  }
  return SealDataFile(kMagic, kVersion, out.bytes());
}

}  // namespace pc
