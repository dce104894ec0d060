#include "host/libretro/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/libretro/embedded_data.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using test_files::ReadFile;

TEST(DataFolder, BesideTheCoreThenTheSystemDirectory) {
  EXPECT_EQ(DataFolderCandidates("/cores/splitshot_libretro.so", "/system"),
            (std::vector<fs::path>{"/cores/splitshot", "/system/splitshot"}));
  EXPECT_EQ(DataFolderCandidates("", "/system"), (std::vector<fs::path>{"/system/splitshot"}));
  EXPECT_TRUE(DataFolderCandidates("", "").empty());
}

TEST(DataFolder, TheFirstFolderThatIsThere) {
  const fs::path dir = fs::path(::testing::TempDir()) / "data_folder_first";
  fs::remove_all(dir);
  fs::create_directories(dir / "second");
  std::ofstream(dir / "file") << "not a folder";
  std::string error;
  const auto found = DataFolder::Find({dir / "missing", dir / "file", dir / "second"}, error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->path(), dir / "second");
  EXPECT_FALSE(found->builtIn());
}

TEST(DataFolder, TheBuiltInFilesAreTheDataFoldersAndGoAwayWithIt) {
  std::string error;
  fs::path path;
  {
    auto found = DataFolder::Find({"/nonexistent/splitshot"}, error);
    ASSERT_TRUE(found) << error;
    EXPECT_TRUE(found->builtIn());
    path = found->path();
    std::size_t files = 0;
    for (const EmbeddedFile& f : EmbeddedDataFiles()) {
      ++files;
      const std::string built = ReadFile(fs::path(SPLITSHOT_DATA_DIR) / f.name);
      EXPECT_FALSE(built.empty()) << f.name;
      EXPECT_EQ(ReadFile(path / f.name), built) << f.name;
    }
    EXPECT_EQ(files, static_cast<std::size_t>(std::distance(
                         fs::directory_iterator(SPLITSHOT_DATA_DIR), fs::directory_iterator())));
    // Moved, the folder stays until its last owner goes.
    DataFolder moved = std::move(*found);
    found.reset();
    EXPECT_TRUE(fs::is_directory(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace host
