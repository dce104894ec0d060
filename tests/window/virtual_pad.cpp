// A game controller for the window test, put into the running program with LD_PRELOAD: once the
// program starts SDL's game controller subsystem, a thread reads commands, one a line, from the
// FIFO named by SPLITSHOT_VIRTUAL_PAD and plays them on a virtual controller of SDL's own:
//   plug | unplug | button N 0|1 | axis N VALUE     (N: SDL_CONTROLLER_BUTTON_* / _AXIS_*)
// "ok" is not answered; the test looks at the window to see the effect.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

std::once_flag started;
SDL_Joystick* pad = nullptr;

void Plug() {
  if (pad) return;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "splitshot window test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (!pad) {
    std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
    return;
  }
  // The triggers at rest.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
}

void Unplug() {
  if (!pad) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
  SDL_JoystickClose(pad);
  pad = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
}

void ReadCommands(const char* fifo) {
  std::FILE* in = std::fopen(fifo, "r");
  if (!in) {
    std::perror(fifo);
    return;
  }
  char line[128];
  while (std::fgets(line, sizeof line, in)) {
    int n = 0, value = 0;
    if (std::strncmp(line, "plug", 4) == 0) {
      Plug();
    } else if (std::strncmp(line, "unplug", 6) == 0) {
      Unplug();
    } else if (std::sscanf(line, "button %d %d", &n, &value) == 2 && pad) {
      SDL_JoystickSetVirtualButton(pad, n, value ? SDL_PRESSED : SDL_RELEASED);
    } else if (std::sscanf(line, "axis %d %d", &n, &value) == 2 && pad) {
      SDL_JoystickSetVirtualAxis(pad, n, static_cast<Sint16>(value));
    } else {
      std::fprintf(stderr, "virtual pad: cannot do %s", line);
    }
  }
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
