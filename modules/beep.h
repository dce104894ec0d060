// The beep module: a short high tone.
#pragma once

namespace prog {

// 3000 Hz for 3 ms; the speaker is off when it returns.
void Beep();

}  // namespace prog
