// Runs a libretro core for a number of calls and writes the picture of the last one as a PNG:
//   retro_picture CORE CALLS OUT.png [OPTION=VALUE...]
// or, with --find=RAW (a picture as 8-bit RGB bytes, row by row, as ImageMagick's `rgb:` writes
// one), prints each call from 1 to CALLS whose picture it is, one a line:
//   retro_picture CORE CALLS --find=RAW [OPTION=VALUE...]
// Exit code 0 when written (or looked for), 2 on bad arguments or a core that does not load or
// run.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/libretro/retro_frontend.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: retro_picture CORE CALLS OUT.png [OPTION=VALUE...]\n");
    return 2;
  }
  char* end = nullptr;
  const long calls = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || calls < 1) {
    std::fprintf(stderr, "retro_picture: CALLS must be a number of at least 1\n");
    return 2;
  }
  tests::RetroFrontend frontend(argv[1]);
  if (!frontend.ok()) {
    std::fprintf(stderr, "retro_picture: %s\n", frontend.error().c_str());
    return 2;
  }
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    const auto equals = option.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "retro_picture: %s is not OPTION=VALUE\n", argv[i]);
      return 2;
    }
    frontend.setOption(option.substr(0, equals), option.substr(equals + 1));
  }
  if (!frontend.load()) {
    std::fprintf(stderr, "retro_picture: the core did not load\n");
    return 2;
  }
  const std::string out = argv[3];
  if (out.starts_with("--find=")) {
    std::ifstream in(out.substr(7), std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    if (!in || raw.empty()) {
      std::fprintf(stderr, "retro_picture: cannot read %s\n", out.c_str() + 7);
      return 2;
    }
    for (long call = 1; call <= calls; ++call) {
      frontend.run();
      const tests::Picture& p = frontend.picture();
      if (raw.size() != p.xrgb.size() * 3) continue;
      bool same = true;
      for (std::size_t i = 0; i < p.xrgb.size() && same; ++i) {
        const std::uint32_t c = p.xrgb[i];
        same = static_cast<unsigned char>(raw[3 * i]) == (c >> 16 & 0xFF) &&
               static_cast<unsigned char>(raw[3 * i + 1]) == (c >> 8 & 0xFF) &&
               static_cast<unsigned char>(raw[3 * i + 2]) == (c & 0xFF);
      }
      if (same) std::printf("%ld\n", call);
    }
    return 0;
  }
  frontend.run(static_cast<int>(calls));
  for (const tests::LogLine& line : frontend.log()) {
    std::fprintf(stderr, "%d %s\n", static_cast<int>(line.level), line.text.c_str());
  }
  if (!tests::WritePicturePng(frontend.picture(), out)) {
    std::fprintf(stderr, "retro_picture: cannot write %s\n", argv[3]);
    return 2;
  }
  return 0;
}
