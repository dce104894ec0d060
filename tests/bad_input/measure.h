// Running one case of the matrix to its table row.
#pragma once

#include <string>
#include <vector>

#include "tests/bad_input/bad_inputs.h"
#include "tests/bad_input/matrix_table.h"

namespace bad_input {

struct Measured {
  Row row;
  int exitCode = -1;     // of the built program; -1 when a signal ended it
  bool watched = false;  // the command line was also run in this process
  int watchedExitCode = -1;
  std::vector<std::string> stdoutLines, watchedConsole;
};

Measured Measure(const Case& c);

}  // namespace bad_input
