#include "platform/graph_files.h"

#include <fstream>
#include <string>
#include <system_error>

#include "platform/dos_path.h"

namespace pc::bgi {

DataFile ReadDataFile(const std::filesystem::path& currentDirectory, std::string_view dosPath,
                      std::string_view name, std::size_t limit) {
  DataFile file;
  std::string dosName(dosPath);
  while (!dosName.empty() && (dosName.back() == '\\' || dosName.back() == '/')) dosName.pop_back();
  if (!dosName.empty()) dosName += '\\';
  dosName += name;
  const DosLookup lookup = ResolveDosName(currentDirectory, dosName);
  std::error_code error;
  if (lookup.error != 0 || !std::filesystem::is_regular_file(lookup.path, error)) return file;
  std::ifstream in(lookup.path, std::ios::binary);
  if (!in) return file;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) {
    file.status = DataFile::Status::ReadFailed;
    return file;
  }
  if (static_cast<std::uintmax_t>(size) > limit) {
    file.status = DataFile::Status::TooLarge;
    return file;
  }
  in.seekg(0, std::ios::beg);
  file.bytes.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(file.bytes.data()), size)) {
    file.bytes.clear();
    file.status = DataFile::Status::ReadFailed;
    return file;
  }
  file.status = DataFile::Status::Ok;
  return file;
}

}  // namespace pc::bgi
