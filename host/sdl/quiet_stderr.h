// Standard error sent nowhere for a while: the libraries under SDL (sound servers, display
// servers) write their own complaints while SDL looks for a device, and the program says in one
// line what it means.
#pragma once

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
};

}  // namespace host
