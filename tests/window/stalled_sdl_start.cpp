// SDL's start stalled for good, as it is where there is a display but no session bus and
// libdbus's launch of one hangs: put into the program with LD_PRELOAD, SDL_Init never comes
// back. A signal does not break it off; the window test checks that one still ends the run.
#include <unistd.h>

extern "C" int SDL_Init(unsigned /*flags*/) {
  for (;;) pause();
}
