// Builds the stroked font file from its text source (sans.txt describes the format):
// make_font SOURCE OUTPUT.
#include <iostream>
#include <sstream>
#include <string>

#include "assets/data_file_main.h"
#include "platform/stroked_font.h"

namespace {

bool Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return false;
}

// Leaves `out` unchanged when the value does not fit; a bare cast would turn 200 into -56.
bool ToInt8(long value, std::int8_t& out) {
  if (value < -128 || value > 127) return false;
  out = static_cast<std::int8_t>(value);
  return true;
}

// "x,y x,y ..." : a move to the first point, lines to the others.
bool ParseStroke(const std::string& text, std::vector<pc::StrokedFont::Stroke>& strokes) {
  // Points are appended as they are read, so a stroke that fails midway leaves its earlier points
  // behind. That does no harm because a false result ends the build.
  std::istringstream points(text);
  std::string point;
  int count = 0;
  while (points >> point) {
    long x = 0, y = 0;
    char comma = 0;
    // Each point is a word of its own, so a space after the comma is refused: "3, 4" arrives as
    // "3," and "4".
    std::istringstream xy(point);
    std::string rest;
    pc::StrokedFont::Stroke stroke;
    if (!(xy >> x >> comma >> y) || comma != ',' || (xy >> rest) || !ToInt8(x, stroke.x) ||
        !ToInt8(y, stroke.y)) {
      return false;
    }
    // Counts 0, 1, 2 give draw false, true, true. The strokes of a glyph share one list, and this
    // flag is what marks where a new one begins.
    stroke.draw = count++ > 0;
    strokes.push_back(stroke);
  }
  // A lone point would be a move that draws nothing; an empty stroke between two bars fails here
  // too.
  return count >= 2;
}

// For example, "41 8: 0,0 4,9 8,0 | 2,4 6,4" sets glyph 0x41 to width 8 and five points, with
// moves at the first and the fourth.
bool ParseGlyph(const std::string& line, const std::string& where, pc::StrokedFont& font) {
  const auto colon = line.find(':');
  std::istringstream head(line.substr(0, colon));
  std::string code;
  unsigned width = 0;
  std::string rest;
  if (colon == std::string::npos || !(head >> code >> width) || (head >> rest)) {
    return Fail(where, "glyph: CODE WIDTH: strokes expected");
  }
  std::size_t used = 0;
  unsigned value = 0;
  try {
    // stoul stops quietly at the first character that is not a hex digit, so `used` is compared
    // with the length below: "4g" gives 4 with one of two characters used.
    value = static_cast<unsigned>(std::stoul(code, &used, 16));
  } catch (const std::exception&) {
    // The code has at least one character here, so 0 cannot equal its length and the check below
    // refuses it.
    used = 0;
  }
  if (used != code.size() || value > 0xFF || width > 0xFF) return Fail(where, "bad code or width");
  auto& glyph = font.glyphs[value];
  if (glyph.present) return Fail(where, "glyph " + code + " given twice");
  glyph.present = true;
  glyph.width = static_cast<std::uint8_t>(width);
  std::string strokes = line.substr(colon + 1);
  std::size_t start = 0;
  // Ends when only blanks remain, so a glyph may have a width and no strokes, as a space does, and
  // a bar after the last stroke is allowed.
  while (strokes.find_first_not_of(" \t", start) != std::string::npos) {
    const auto bar = strokes.find('|', start);
    // When no bar follows, `bar` is npos and the count is larger than the text; substr then stops
    // at the end.
    if (!ParseStroke(strokes.substr(start, bar - start), glyph.strokes)) {
      return Fail(where, "a stroke is two or more points x,y in -128..127");
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return true;
}

// Header and glyph lines may come in any order. A line with an unknown first word is tried as a
// glyph, so a misspelt keyword is reported as a bad glyph line. A repeated header line replaces
// the earlier value, while a repeated glyph is refused.
bool ParseSource(std::istream& in, const std::string& fileName, pc::StrokedFont& font) {
  std::string line;
  bool haveCap = false, haveDescent = false, haveScale = false;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = fileName + ":" + std::to_string(number);
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string keyword, rest;
    if (!(words >> keyword)) continue;
    long a = 0, b = 0;
    char slash = 0;
    if (keyword == "cap") {
      if (!(words >> a) || (words >> rest) || !ToInt8(a, font.capHeight)) {
        return Fail(where, "cap: a height in font units expected");
      }
      haveCap = true;
    } else if (keyword == "descent") {
      if (!(words >> a) || (words >> rest) || !ToInt8(a, font.descent)) {
        return Fail(where, "descent: a depth in font units expected");
      }
      haveDescent = true;
    } else if (keyword == "scale") {
      if (!(words >> a >> slash >> b) || slash != '/' || (words >> rest) || a < 1 || a > 255 ||
          b < 1 || b > 255) {
        return Fail(where, "scale: num/den expected");
      }
      font.scaleNum = static_cast<std::uint8_t>(a);
      font.scaleDen = static_cast<std::uint8_t>(b);
      haveScale = true;
    } else if (!ParseGlyph(line, where, font)) {
      return false;
    }
  }
  // A missing line has no number to report, so the fault names only the file.
  if (!haveCap || !haveDescent || !haveScale)
    return Fail(fileName, "cap, descent and scale needed");
  return true;
}

}  // namespace

namespace assets {

const char* const kToolName = "make_font";

std::optional<std::vector<std::uint8_t>> BuildDataFile(std::istream& source,
                                                       const std::string& fileName) {
  pc::StrokedFont font;
  if (!ParseSource(source, fileName, font)) return std::nullopt;
  auto bytes = pc::SerializeStrokedFont(font);
  // The library's own reader must accept what is written.
  if (pc::ParseStrokedFont(bytes) != font) {
    // ParseSource lets through any cap height or descent from -128 to 127, so their signs are
    // judged only by this comparison.
    std::cerr << fileName << ": not a valid font (cap height above 0, descent 0 or below)\n";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace assets
