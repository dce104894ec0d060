// The mouse module: the state of the left button, from the mouse driver.
#pragma once

#include "platform/pc.h"

namespace prog {

// The register record of the driver call. It starts zeroed and keeps what the previous call
// left in it: each call sets only AX.
extern pc::Registers mouseRegisters;

// True while the left button is held. With no driver to answer, the registers come back as
// they went and the button reads as not held.
bool MouseLeftButton();

}  // namespace prog
