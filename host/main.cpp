// splitshot: the game in a window, or headless for tests and replays.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/data_dir.h"
#include "host/headless.h"
#include "host/options.h"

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

#ifdef SPLITSHOT_HAVE_SDL
// The window backend is a module of its own, loaded only when a window is asked for, so that a
// headless run never loads SDL and the libraries it brings. It lies beside the program in the
// build tree, in ../lib/games/splitshot once installed; it is kept loaded until the process ends.
int RunWindowed(const host::Options& options) {
  constexpr const char* kModule = "splitshot_window.so";
  const std::filesystem::path dir = host::ExecutablePath().parent_path();
  std::string why = "not found beside the program or in ../lib/games/splitshot";
  for (const std::filesystem::path& module :
       {dir / kModule, (dir / ".." / "lib" / "games" / "splitshot" / kModule).lexically_normal()}) {
    std::error_code ec;
    if (!std::filesystem::exists(module, ec)) continue;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? dlsym(handle, "splitshot_run_windowed") : nullptr;
    if (entry) return reinterpret_cast<int (*)(const host::Options&)>(entry)(options);
    why = dlerror();
  }
  std::fprintf(stderr,
               "splitshot: the window backend %s cannot be loaded: %s; --headless runs without "
               "it\n",
               kModule, why.c_str());
  return 1;
}
#else
constexpr const char* kNoWindow =
    "this build has no window (it was built without SDL2): --headless runs the game here; play "
    "it in RetroArch with the splitshot_libretro core, or in the web page\n";
#endif

int Run(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const auto options = host::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "splitshot: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(host::HelpText("splitshot").c_str(), stdout);
#ifndef SPLITSHOT_HAVE_SDL
    std::fputs(kNoWindow, stdout);
#endif
    return 0;
  }
  if (options->headless) return host::RunHeadless(*options);
#ifdef SPLITSHOT_HAVE_SDL
  return RunWindowed(*options);
#else
  std::fprintf(stderr, "splitshot: %s", kNoWindow);
  return 2;
#endif
}

}  // namespace

// Out of memory or of threads anywhere is a message and exit code 2, never an abort.
int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "splitshot: out of memory\n");
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "splitshot: %s\n", e.what());
  }
  return 2;
}
