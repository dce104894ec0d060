/*
 * Decodes a palette PNG held whole in memory into one index per pixel. One pass over the chunks
 * takes the size and palette and gathers the compressed data; then that data is inflated in one go
 * and the row filters are undone from top to bottom. A failed check on the way yields nothing
 * rather than a partial image.
 */
#include "tests/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tests {

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b: for 10, 20, 12 the
// estimate is 18, the distances are 8, 2 and 6, and the result is 20.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::optional<IndexedImage> ReadIndexedPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), b.begin())) {
    return std::nullopt;
  }
  IndexedImage image;
  std::vector<std::uint8_t> compressed;
  // A chunk takes 12 bytes besides its data: length, type and checksum, four each.
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint32_t length = U32(b, at);
    if (at + 12 + length > b.size()) return std::nullopt;
    const std::string type(b.begin() + at + 4, b.begin() + at + 8);
    const std::uint8_t* data = b.data() + at + 8;
    if (type == "IHDR") {
      image.width = static_cast<int>(U32(b, at + 8));
      image.height = static_cast<int>(U32(b, at + 12));
      if (data[8] != 8 || data[9] != 3 || data[12] != 0) return std::nullopt;  // 8-bit palette
    } else if (type == "PLTE") {
      for (std::uint32_t i = 0; i + 2 < length; i += 3) {
        image.palette.push_back({data[i], data[i + 1], data[i + 2]});
      }
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so the pieces are joined in file
      // order before inflating.
      compressed.insert(compressed.end(), data, data + length);
    }
    at += 12 + length;
  }
  // Each row starts with a filter byte, so a width of 320 gives 321 bytes.
  const std::size_t stride = static_cast<std::size_t>(image.width) + 1;
  std::vector<std::uint8_t> raw(stride * image.height);
  uLongf size = raw.size();
  // size goes in as the buffer's capacity and comes back as the bytes written; a short result is
  // refused too.
  if (uncompress(raw.data(), &size, compressed.data(), compressed.size()) != Z_OK ||
      size != raw.size()) {
    return std::nullopt;
  }
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t filter = raw[y * stride];
    const std::uint8_t* line = &raw[y * stride + 1];
    std::uint8_t* out = &image.pixels[static_cast<std::size_t>(y) * image.width];
    // Filters predict from decoded pixels, so this points into the output, not raw.
    const std::uint8_t* up = y ? out - image.width : nullptr;
    for (int x = 0; x < image.width; ++x) {
      const int a = x ? out[x - 1] : 0, u = up ? up[x] : 0, c = x && up ? up[x - 1] : 0;
      int v = line[x];
      switch (filter) {
        case 0:
          break;
        case 1:
          v += a;
          break;
        case 2:
          v += u;
          break;
        case 3:
          v += (a + u) / 2;
          break;
        case 4:
          v += Paeth(a, u, c);
          break;
        default:
          return std::nullopt;
      }
      // The sum wraps modulo 256: 250 + 10 is stored as 4.
      out[x] = static_cast<std::uint8_t>(v);
    }
  }
  return image;
}

}  // namespace tests
