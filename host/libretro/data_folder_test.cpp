/*
 * Checks the search order, the choice among real paths on disk, and the fallback, whose files are
 * compared byte for byte with those in SPLITSHOT_DATA_DIR.
 */
#include "host/libretro/data_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "host/libretro/embedded_data.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using test_files::ReadFile;

TEST(DataFolder, BesideTheCoreThenTheSystemDirectory) {
  // The core's file name is dropped before the folder's is added; an empty path adds no candidate.
  EXPECT_EQ(DataFolderCandidates("/cores/splitshot_libretro.so", "/system"),
            (std::vector<fs::path>{"/cores/splitshot", "/system/splitshot"}));
  EXPECT_EQ(DataFolderCandidates("", "/system"), (std::vector<fs::path>{"/system/splitshot"}));
  EXPECT_TRUE(DataFolderCandidates("", "").empty());
}

TEST(DataFolder, TheFirstFolderThatIsThere) {
  const fs::path dir = fs::path(::testing::TempDir()) / "data_folder_first";
  // Leftovers of an earlier run, such as a folder at one of the earlier candidates, would change
  // which one wins.
  fs::remove_all(dir);
  fs::create_directories(dir / "second");
  std::ofstream(dir / "file") << "not a folder";
  const DataFolder found = DataFolder::Find({dir / "missing", dir / "file", dir / "second"});
  EXPECT_EQ(found.path(), dir / "second");
  EXPECT_FALSE(found.builtIn());
}

// The built-in files are the data folder's, every one, found by their DOS names in any case.
TEST(DataFolder, TheBuiltInFilesAreTheDataFolders) {
  const DataFolder found = DataFolder::Find({"/nonexistent/splitshot"});
  ASSERT_TRUE(found.builtIn());
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(SPLITSHOT_DATA_DIR)) {
    ++files;
    const std::string name = entry.path().filename().string();
    std::string lower = name;
    // std::tolower is undefined for negative values other than EOF, which a plain char may hold,
    // hence the cast.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& asked : {name, lower, ".\\" + name}) {
      const pc::MemoryFile* file = found.folder().find(asked);
      ASSERT_NE(file, nullptr) << asked;
      EXPECT_EQ(std::string(file->bytes.begin(), file->bytes.end()), ReadFile(entry.path()))
          << asked;
    }
  }
  // The loop finds each file of the folder among the built-in ones; equal counts then leave no
  // room for extras.
  EXPECT_EQ(files, EmbeddedDataFiles().size());
  // A drive path, a subfolder and a name without its extension must all find nothing.
  EXPECT_EQ(found.folder().find("C:\\SANS.CHR"), nullptr);
  EXPECT_EQ(found.folder().find("SUB\\SANS.CHR"), nullptr);
  EXPECT_EQ(found.folder().find("SANS"), nullptr);
}

}  // namespace
}  // namespace host
