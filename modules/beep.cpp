/*
 * Tells any run observer first, then holds the tone through a delay.
 */
#include "modules/beep.h"

#include "modules/run_observer.h"
#include "platform/pc.h"

namespace prog {

void Beep() {
  if (runObserver) runObserver->sound("Beep");
  pc::Sound(3000);
  pc::Delay(3);
  pc::NoSound();
}

}  // namespace prog
