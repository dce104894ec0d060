// splitshot: the game in a window, or headless for tests and replays.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless.h"
#include "host/options.h"
#if defined(SPLITSHOT_HAVE_SDL) && __has_include("host/sdl/window.h")
#include "host/sdl/window.h"
#define SPLITSHOT_WINDOW 1
#endif

namespace {

// A descriptor 0 to 2 that was closed when the program started would be the next file opened
// (a recording would receive the console's lines and the messages): /dev/null takes its place.
void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const auto options = host::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "splitshot: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(host::HelpText("splitshot").c_str(), stdout);
    return 0;
  }
  if (options->headless) return host::RunHeadless(*options);
#ifdef SPLITSHOT_WINDOW
  return host::RunWindowed(*options);
#else
  std::fprintf(stderr,
               "splitshot: this build has no window (it was built without SDL2); "
               "use --headless\n");
  return 2;
#endif
}
