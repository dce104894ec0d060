// The program's standard input, output and error in binary mode on Windows, as on every other
// system: what it prints is the same bytes, with no carriage return added before a line end.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace {

const bool kBinary = [] {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  return true;
}();

}  // namespace
