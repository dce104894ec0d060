/*
 * Tries both orders of the ends, so callers need not sort them.
 */
#include "modules/range.h"

namespace prog {

bool Between(Single x, Single a, Single b) {
  return (a <= x && x <= b) || (b <= x && x <= a);
}

}  // namespace prog
