// The three zlib calls of the PNG writer (indexed_png.cpp), for the web build, which has no
// zlib library: the checksum, and a zlib stream of stored (uncompressed) deflate blocks, which
// every PNG reader reads. The page writes no PNG of its own; this keeps --screen-at working.
// The replay reader's and writer's gzip calls (the gz file and the deflate and inflate streams)
// refuse: the page's replays are plain text inside (the page compresses its downloads itself).
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr uLong kStoredBlock = 65535;  // the most bytes a stored block holds

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

}  // namespace

extern "C" {

uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  if (!buf) return 0;
  std::uint32_t c = static_cast<std::uint32_t>(crc) ^ 0xFFFFFFFFu;
  for (uInt i = 0; i < len; ++i) c = CrcTable()[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uLong compressBound(uLong sourceLen) {
  const uLong blocks = std::max<uLong>(1, (sourceLen + kStoredBlock - 1) / kStoredBlock);
  return 2 + sourceLen + 5 * blocks + 4;  // header, data, block headers, Adler-32
}

int compress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int /*level*/) {
  if (*destLen < compressBound(sourceLen)) return Z_BUF_ERROR;
  Bytef* out = dest;
  *out++ = 0x78;  // deflate, 32K window
  *out++ = 0x01;  // no dictionary, fastest; the header's check makes 0x7801 a multiple of 31
  std::uint32_t a = 1, b = 0;
  uLong done = 0;
  do {
    const uLong n = std::min(kStoredBlock, sourceLen - done);
    *out++ = done + n == sourceLen ? 1 : 0;  // BFINAL, and BTYPE 00: stored
    *out++ = static_cast<Bytef>(n);
    *out++ = static_cast<Bytef>(n >> 8);
    *out++ = static_cast<Bytef>(~n);
    *out++ = static_cast<Bytef>(~n >> 8);
    for (uLong i = 0; i < n; ++i) {
      const Bytef byte = source[done + i];
      *out++ = byte;
      a = (a + byte) % 65521;
      b = (b + a) % 65521;
    }
    done += n;
  } while (done < sourceLen);
  const std::uint32_t adler = b << 16 | a;
  for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<Bytef>(adler >> shift);
  *destLen = static_cast<uLongf>(out - dest);
  return Z_OK;
}

gzFile gzdopen(int /*fd*/, const char* /*mode*/) {
  return nullptr;
}
int gzbuffer(gzFile /*file*/, unsigned /*size*/) {
  return -1;
}
int gzread(gzFile /*file*/, voidp /*buf*/, unsigned /*len*/) {
  return -1;
}
const char* gzerror(gzFile /*file*/, int* errnum) {
  if (errnum) *errnum = Z_STREAM_ERROR;
  return "gzip is not read here";
}
int gzclose(gzFile /*file*/) {
  return Z_STREAM_ERROR;
}
int deflateInit2_(z_streamp /*strm*/, int /*level*/, int /*method*/, int /*windowBits*/,
                  int /*memLevel*/, int /*strategy*/, const char* /*version*/,
                  int /*stream_size*/) {
  return Z_VERSION_ERROR;
}
int deflate(z_streamp /*strm*/, int /*flush*/) {
  return Z_STREAM_ERROR;
}
int deflateEnd(z_streamp /*strm*/) {
  return Z_STREAM_ERROR;
}
int deflateReset(z_streamp /*strm*/) {
  return Z_STREAM_ERROR;
}
uLong deflateBound(z_streamp /*strm*/, uLong sourceLen) {
  return compressBound(sourceLen);
}
int inflateInit2_(z_streamp /*strm*/, int /*windowBits*/, const char* /*version*/,
                  int /*stream_size*/) {
  return Z_VERSION_ERROR;
}
int inflate(z_streamp /*strm*/, int /*flush*/) {
  return Z_STREAM_ERROR;
}
int inflateReset(z_streamp /*strm*/) {
  return Z_STREAM_ERROR;
}
int inflateValidate(z_streamp /*strm*/, int /*check*/) {
  return Z_STREAM_ERROR;
}
int inflateEnd(z_streamp /*strm*/) {
  return Z_STREAM_ERROR;
}

}  // extern "C"
