// What a failed file operation says: the system's reason, and for a process out of file
// descriptors, which limit that is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// The system's text for `code`; EMFILE and ENFILE also name the limit.
std::string ErrnoText(int code);
// "cannot read FILE: reason" (for `doing` = "cannot read").
std::string CannotOpenText(std::string_view doing, const std::filesystem::path& file, int code);

}  // namespace host
