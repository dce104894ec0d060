// For tests: a fresh host folder to run a machine in, removed afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace prog::testing {

class TestFolder {
 public:
  TestFolder() : path_(FreshPath()) { std::filesystem::create_directories(path_); }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void MakeReadOnly(const std::string& name) const {
    std::filesystem::permissions(path_ / name, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
  }
  // Copies the named files of the built data folder (the driver, the font, the pictures).
  void CopyFromData(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      std::filesystem::copy_file(std::filesystem::path(SPLITSHOT_DATA_DIR) / name, path_ / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

 private:
  // A name no other folder of this process, or of another test process, has.
  static std::filesystem::path FreshPath() {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("splitshot-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  }

  std::filesystem::path path_;
};

}  // namespace prog::testing
