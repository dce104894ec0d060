/*
 * Parses the text form of a picture in one pass, cutting a line at a time off the front of the
 * text. Legend lines fill a table indexed by character, and each pixel row is translated through
 * that table at once, which is why the legend has to come first. The first fault ends the parse
 * with a message; the size limit and the need for at least one row are checked after the last
 * line.
 */
#include "assets/pictures/picture_source.h"

#include <array>
#include <charconv>
#include <optional>

#include "assets/pictures/image_file.h"

namespace pictures {
namespace {

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

std::string At(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

std::string Quoted(char c) {
  return std::string("'") + c + "'";
}

std::string Pixels(int n) {
  return std::to_string(n) + (n == 1 ? " pixel" : " pixels");
}

}  // namespace

std::variant<Picture, std::string> ParsePictureSource(std::string_view text) {
  std::array<std::optional<std::uint8_t>, 256> legend{};
  Picture picture;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a newline `end` is npos and substr takes all that is left, so an unterminated last
    // line is still parsed.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The blank test must come first, because front() may not be called on an empty line.
    if (IsBlank(line) || line.front() == '#') continue;

    if (line.starts_with("legend ") || line == "legend") {
      if (picture.height > 0) return At(lineNumber, "a legend line after the first pixel row");
      std::string_view rest = line.substr(6);
      while (true) {
        const std::size_t from = rest.find_first_not_of(" \t");
        if (from == std::string_view::npos || rest[from] == '#') break;
        rest = rest.substr(from);
        const std::string_view entry = rest.substr(0, rest.find_first_of(" \t"));
        rest = rest.substr(entry.size());
        const char c = entry[0];
        // A number too large for int is read to its last digit but leaves `index` as it was, so
        // the -1 sends it to the range check below.
        int index = -1;
        const char* last = entry.data() + entry.size();
        // The number must reach the end of the entry: "a=4x" stops at the x and is refused. Three
        // characters is the least an entry can have.
        if (entry.size() < 3 || entry[1] != '=' ||
            std::from_chars(entry.data() + 2, last, index).ptr != last) {
          return At(lineNumber, "legend entry \"" + std::string(entry) +
                                    "\" is not a character, '=' and a palette index");
        }
        if (c == '#' || c == '=') return At(lineNumber, Quoted(c) + " cannot stand for a pixel");
        if (index < 0 || index > 255) {
          return At(lineNumber, "palette index " + std::to_string(index) + " of " + Quoted(c) +
                                    " is not 0 to 255");
        }
        // The cast keeps characters above 127 from becoming negative indices where char is signed.
        auto& slot = legend[static_cast<unsigned char>(c)];
        if (slot) return At(lineNumber, Quoted(c) + " is in the legend twice");
        slot = static_cast<std::uint8_t>(index);
      }
      continue;
    }

    // Trailing blanks are not trimmed, so they count towards the width.
    const int width = static_cast<int>(line.size());
    // A height of 0 means that no row has been read yet; the first row sets the width for the
    // rest.
    if (picture.height == 0) {
      picture.width = width;
    } else if (width != picture.width) {
      return At(lineNumber,
                "this row is " + Pixels(width) + " wide, the first " + Pixels(picture.width));
    }
    for (std::size_t column = 0; column < line.size(); ++column) {
      const auto& index = legend[static_cast<unsigned char>(line[column])];
      if (!index) {
        return At(lineNumber, Quoted(line[column]) + " in column " + std::to_string(column + 1) +
                                  " is not in the legend");
      }
      picture.pixels.push_back(*index);
    }
    ++picture.height;
  }
  if (picture.height == 0) return std::string("no pixel rows");
  if (picture.width > kMaxSide || picture.height > kMaxSide) {
    return std::to_string(picture.width) + " x " + std::to_string(picture.height) +
           " pixels: a sprite is at most " + std::to_string(kMaxSide) + " each way";
  }
  return picture;
}

}  // namespace pictures
