#include "platform/graph_files.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "platform/dos_path.h"

namespace pc::bgi {

DataFile ReadDataFile(const DosFolder& currentDirectory, std::string_view dosPath,
                      std::string_view name, std::size_t limit) {
  DataFile file;
  std::string dosName(dosPath);
  while (!dosName.empty() && (dosName.back() == '\\' || dosName.back() == '/')) dosName.pop_back();
  if (!dosName.empty()) dosName += '\\';
  dosName += name;
  if (currentDirectory.inMemory()) {
    const MemoryFile* found = currentDirectory.find(dosName);
    if (!found) return file;
    if (found->bytes.size() > limit) {
      file.status = DataFile::Status::TooLarge;
      return file;
    }
    file.bytes.assign(found->bytes.begin(), found->bytes.end());
    file.status = DataFile::Status::Ok;
    return file;
  }
  const DosLookup lookup = ResolveDosName(currentDirectory.host, dosName);
  std::error_code error;
  if (lookup.error != 0 || !std::filesystem::is_regular_file(lookup.path, error)) return file;
  // C stdio rather than streams: the web page's download is smaller without them.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(lookup.path.c_str(), "rb"),
                                                           &std::fclose);
  if (!in) return file;
  // Read in blocks, so that a small file costs only its own size, up to one byte more than the
  // limit, which tells a file that is too large.
  constexpr std::size_t kBlock = 64 * 1024;
  std::size_t got = 0;
  for (std::size_t want; (want = std::min(kBlock, limit + 1 - got)) != 0;) {
    file.bytes.resize(got + want);
    const std::size_t n = std::fread(file.bytes.data() + got, 1, want, in.get());
    got += n;
    if (n < want) break;
  }
  if (std::ferror(in.get())) {
    file.bytes.clear();
    file.status = DataFile::Status::ReadFailed;
    return file;
  }
  if (got > limit) {
    file.bytes.clear();
    file.status = DataFile::Status::TooLarge;
    return file;
  }
  file.bytes.resize(got);
  file.status = DataFile::Status::Ok;
  return file;
}

}  // namespace pc::bgi
