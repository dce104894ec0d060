/*
 * Builds one-line failure messages from an error code the caller passes in; errno itself is not
 * read here, so the caller must capture it in time.
 */
#include "host/files/file_errors.h"

#include <cerrno>
#include <system_error>

namespace host {

std::string ErrnoText(int code) {
  std::string text = std::generic_category().message(code);
  if (code == EMFILE) text += " (this process may open no more files: see ulimit -n)";
  if (code == ENFILE) text += " (the system may open no more files)";
  return text;
}

std::string CannotOpenText(std::string_view doing, const std::filesystem::path& file, int code) {
  return std::string(doing) + " " + file.string() + ": " + ErrnoText(code);
}

}  // namespace host
