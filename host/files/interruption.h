// Whether the program has been asked to stop (a signal caught), for the reads and waits of the
// layers below the one that catches signals: a read that a signal interrupts gives up when it
// has, and goes on otherwise.
#pragma once

#include <csignal>

namespace host {

// `flag` is set (to the signal's number) by the handlers; null: nothing asks.
void SetInterruptionFlag(const volatile std::sig_atomic_t* flag);
bool Interrupted();

}  // namespace host
