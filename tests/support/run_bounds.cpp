// Linked into the test binaries that run the program and write no large file themselves: the
// file-size bound of run_bounds.h for the test process and, inherited, for every program it
// starts.
#include "tests/support/run_bounds.h"

namespace {

[[maybe_unused]] const bool kBounded = [] {
  test_files::BoundTheFilesWritten();
  return true;
}();

}  // namespace
