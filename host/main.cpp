// splitshot: the game in a window, or headless for tests and replays.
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

int main(int argc, char** argv) {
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
