// A game controller for the window test, put into the running program with LD_PRELOAD: once the
// program starts SDL's game controller subsystem, a thread reads commands, one a line, from the
// FIFO named by SPLITSHOT_VIRTUAL_PAD and plays them on a virtual controller of SDL's own:
//   plug | unplug | button N 0|1 | axis N VALUE     (N: SDL_CONTROLLER_BUTTON_* / _AXIS_*)
// "ok" is not answered; the test looks at the window to see the effect. With
// SPLITSHOT_VIRTUAL_PAD_LOG naming a file, each button's change is written there as it is made:
// "button N 0|1 SECONDS" (CLOCK_MONOTONIC), for the lag benchmark.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "tests/support/virtual_controller.h"

namespace {

std::once_flag started;
// Not destroyed at exit: by then the program has shut SDL down.
VirtualController* pad = nullptr;

void Unplug() {
  delete pad;
  pad = nullptr;
}

void Plug() {
  if (pad) return;
  pad = new VirtualController("splitshot window test pad");
  if (!pad->ok()) {
    std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
    Unplug();
  }
}

double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void ReadCommands(const char* fifo) {
  std::FILE* in = std::fopen(fifo, "r");
  if (!in) {
    std::perror(fifo);
    return;
  }
  const char* logName = std::getenv("SPLITSHOT_VIRTUAL_PAD_LOG");
  std::FILE* log = logName ? std::fopen(logName, "w") : nullptr;
  char line[128];
  while (std::fgets(line, sizeof line, in)) {
    int n = 0, value = 0;
    if (std::strncmp(line, "plug", 4) == 0) {
      Plug();
    } else if (std::strncmp(line, "unplug", 6) == 0) {
      Unplug();
    } else if (std::sscanf(line, "button %d %d", &n, &value) == 2 && pad) {
      pad->button(n, value != 0);
      if (log) {
        std::fprintf(log, "button %d %d %.6f\n", n, value != 0, MonotonicSeconds());
        std::fflush(log);
      }
    } else if (std::sscanf(line, "axis %d %d", &n, &value) == 2 && pad) {
      pad->axis(n, static_cast<Sint16>(value));
    } else {
      std::fprintf(stderr, "virtual pad: cannot do %s", line);
    }
  }
  if (log) std::fclose(log);
  std::fclose(in);
}

}  // namespace

// Stands in for SDL's own: starts it, then the command reader once controllers can be had.
extern "C" DECLSPEC int SDLCALL SDL_InitSubSystem(Uint32 flags) {
  using Real = int (*)(Uint32);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
  const int result = real(flags);
  const char* fifo = std::getenv("SPLITSHOT_VIRTUAL_PAD");
  if (result == 0 && (flags & SDL_INIT_GAMECONTROLLER) && fifo) {
    std::call_once(started, [fifo] { std::thread(ReadCommands, fifo).detach(); });
  }
  return result;
}
