/*
 * Reads the /proc/self/exe link; a failure gives an empty path, not an exception.
 */
#include <system_error>

#include "host/data_dir.h"

namespace host {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

}  // namespace host
