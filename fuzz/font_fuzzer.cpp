// The stroked font: the parser of SANS.CHR, the library loading it when font 3 is selected (or
// falling back to the built-in font), then a text measured and drawn with it at every
// justification. A file that parses must be the one its parse writes back, byte for byte.
//
// Input: size, x (2 bytes), y (2 bytes), write mode, text length (up to the program's 31), the
// text, then the font file.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/graph_text.h"
#include "platform/stroked_font.h"

namespace {

void Check(std::span<const std::uint8_t> file, int size, int x, int y, int writeMode,
           std::string_view text) {
  const auto font = pc::ParseStrokedFont(file);
  if (font && pc::SerializeStrokedFont(*font) != std::vector(file.begin(), file.end())) {
    fuzz::Fail("a parsed font is not written back as the same file");
  }

  fuzz::WriteFile(fuzz::Folder() / "SANS.CHR", file);
  pc::GraphState state;
  state.active = true;
  state.color = 15;
  state.writeMode = static_cast<std::int16_t>(writeMode);
  pc::Vga vga;
  pc::bgi::SetTextStyle(state, fuzz::Folder(), 3, 0, size);
  if ((state.text.font == 3) != font.has_value()) {
    fuzz::Fail("font 3 selected from a damaged file, or the built-in font from a good one");
  }
  for (int horiz = 0; horiz <= 2; ++horiz) {
    for (int vert = 0; vert <= 2; ++vert) {
      pc::bgi::SetTextJustify(state, horiz, vert);
      if (pc::bgi::TextWidth(state, text) < 0 || pc::bgi::TextHeight(state) < 0) {
        fuzz::Fail("a negative text size");
      }
      pc::bgi::OutTextXY(state, vga, x, y, text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int charSize = in.u8();
  const int x = in.i16(), y = in.i16();
  const int writeMode = in.u8() & 1;
  const auto textBytes = in.take(in.u8() % 32);
  const std::string_view text(reinterpret_cast<const char*>(textBytes.data()), textBytes.size());
  Check(in.rest(), charSize, x, y, writeMode, text);
  Check(fuzz::Resealed(in.rest()), charSize, x, y, writeMode, text);
  return 0;
}
