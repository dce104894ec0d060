// The range test behind every hit test of the game.
#pragma once

#include "modules/numbers.h"

namespace prog {

// True when x lies between a and b, in either order, both ends included. Exact on the Singles
// passed: a value that the conversion to Single rounds onto an end is inside.
bool Between(Single x, Single a, Single b);

}  // namespace prog
