// Standard error held back for a while: the libraries under SDL (sound servers, display
// servers) write their own complaints while SDL looks for a device, and the program says in one
// line what it means. The program's own lines written meanwhile (by its machine's thread, which
// may be starting the run: a refused option) are passed on at the end.
#pragma once

#include <cstdio>

namespace host {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError() { end(); }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;
  // Standard error back, before the end of the scope.
  void end();

 private:
  int saved_ = -1;
  std::FILE* held_ = nullptr;  // what was written meanwhile
};

}  // namespace host
