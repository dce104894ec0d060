// Runs a libretro core for a number of calls and writes the picture of the last one as a PNG:
//   retro_picture CORE CALLS OUT.png [OPTION=VALUE...]
// Exit code 0 when written, 2 on bad arguments or a core that does not load or run.
#include <cstdio>
#include <cstdlib>
#include <string>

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
  frontend.run(static_cast<int>(calls));
  for (const tests::LogLine& line : frontend.log()) {
    std::fprintf(stderr, "%d %s\n", static_cast<int>(line.level), line.text.c_str());
  }
  if (!tests::WritePicturePng(frontend.picture(), argv[3])) {
    std::fprintf(stderr, "retro_picture: cannot write %s\n", argv[3]);
    return 2;
  }
  return 0;
}
