// The window backend's entry when it is a module of its own (splitshot_window.so), which the
// program loads only for a run in a window: a headless run loads no SDL library.
#include "host/sdl/window.h"

extern "C" __attribute__((visibility("default"))) int splitshot_run_windowed(
    const host::Options& options) {
  return host::RunWindowed(options);
}
