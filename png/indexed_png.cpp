/*
 * Turns a picture of palette indices into the bytes of a PNG, enlarging it by whole factors on the
 * way, and can store them in a file. The encoder checks its arguments, builds the scanlines in
 * memory, compresses them in one go and appends the chunks in the order the format asks for. The
 * file writer lets the encoder finish before it opens anything, so refused arguments leave an
 * existing file as it was.
 */
#include "png/indexed_png.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace png {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A scaled picture larger than this is refused rather than built in memory.
constexpr std::int64_t kMaxRawBytes = std::int64_t{1} << 30;

// Most significant byte first, PNG's byte order for lengths, sizes and CRCs: 320 (0x140) becomes
// 0, 0, 1, 64.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Length, type, data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              std::span<const std::uint8_t> data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC starts at the type, so the four length bytes just written stay out of it.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

bool EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> pixels,
                      const RgbPalette& rgb, int scaleX, int scaleY, std::vector<std::uint8_t>& png,
                      std::string* error, std::optional<std::uint8_t> transparent) {
  if (width < 1 || height < 1) return Fail(error, "the image has no pixels");
  if (scaleX < 1 || scaleY < 1) return Fail(error, "the scale must be 1 or more");
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    // cppcheck-suppress stringLiteralWrite ; builds a new string: cppcheck misreads int64_t{width}
    return Fail(error, "expected " + std::to_string(std::int64_t{width} * height) +
                           " pixels, got " + std::to_string(pixels.size()));
  }
  const std::int64_t outWidth = std::int64_t{width} * scaleX;
  const std::int64_t outHeight = std::int64_t{height} * scaleY;
  // With both sides held to 31 bits first, the product stays below 2^63. The extra 1 is each
  // line's filter byte: 320 x 200 doubled needs 641 * 400 = 256,400 bytes.
  if (outWidth > INT32_MAX || outHeight > INT32_MAX || (outWidth + 1) * outHeight > kMaxRawBytes) {
    return Fail(error, "the scaled image is too large");
  }

  // Every scanline with filter type 0 (none).
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>((outWidth + 1) * outHeight));
  for (int y = 0; y < height; ++y) {
    const std::size_t lineAt = raw.size();
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      raw.insert(raw.end(), static_cast<std::size_t>(scaleX),
                 pixels[static_cast<std::size_t>(y) * width + x]);
    }
    // The first of the scaled lines is already there, so a scaleY of 1 copies nothing; each copy
    // takes the filter byte along.
    for (int copy = 1; copy < scaleY; ++copy) {
      raw.insert(raw.end(), raw.begin() + lineAt, raw.begin() + lineAt + outWidth + 1);
    }
  }

  // The bound holds for any input, so compress2 cannot run out of room; it then puts the true size
  // into packedSize, and the rest is cut off below.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return Fail(error, "zlib could not compress the image");
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> ihdr;
  PutU32(ihdr, static_cast<std::uint32_t>(outWidth));
  PutU32(ihdr, static_cast<std::uint32_t>(outHeight));
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // depth 8, indexed, deflate, filter 0, no interlace

  std::vector<std::uint8_t> plte;
  for (const Rgb& c : rgb) plte.insert(plte.end(), c.begin(), c.end());

  // Replaces whatever png held; the failures above leave it untouched.
  png.assign(std::begin(kSignature), std::end(kSignature));
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "PLTE", plte);
  // An index of 3 gives the bytes 255, 255, 255, 0. The format wants this chunk after PLTE and
  // before IDAT.
  if (transparent) {
    // The alpha of the entries up to the transparent one; those after it are opaque.
    std::vector<std::uint8_t> trns(*transparent + std::size_t{1}, 255);
    trns.back() = 0;
    PutChunk(png, "tRNS", trns);
  }
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return true;
}

bool WriteIndexedPng(const std::filesystem::path& file, int width, int height,
                     std::span<const std::uint8_t> pixels, const RgbPalette& rgb, int scaleX,
                     int scaleY, std::string* error, std::optional<std::uint8_t> transparent) {
  std::vector<std::uint8_t> png;
  if (!EncodeIndexedPng(width, height, pixels, rgb, scaleX, scaleY, png, error, transparent)) {
    return false;
  }
  // C stdio rather than streams: the web page's download is smaller without them.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return Fail(error, "cannot open " + file.string() + " for writing");
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // fclose comes first in the test, so the file is closed even after a short write; it also
  // reports data that fails only when the buffer is flushed.
  if (std::fclose(out) != 0 || !written) return Fail(error, "cannot write " + file.string());
  return true;
}

}  // namespace png
