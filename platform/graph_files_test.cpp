/*
 * Checks ReadDataFile by writing files of chosen sizes to a scratch folder and reading them back
 * under a limit. A file within the limit must return every byte; a larger one must report TooLarge
 * and return none.
 */
#include "platform/graph_files.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graph_test_support.h"

namespace pc::bgi {
namespace {

using testing::ScratchFolder;

// Files are read in blocks: sizes at the blocks' edges and at the limit come back whole, or as
// too large, never cut at a block.
TEST(GraphFiles, FilesAreReadWholeUpToTheLimit) {
  // Equal to the block size inside ReadDataFile; if that changes, change it here too, or the cases
  // no longer meet the block edges.
  constexpr std::size_t kBlock = 64 * 1024;
  const struct {
    std::size_t size;
    std::size_t limit;
    DataFile::Status status;
  } cases[] = {
      {0, kMaxDataFileSize, DataFile::Status::Ok},
      {1, kMaxDataFileSize, DataFile::Status::Ok},
      {kBlock - 1, kMaxDataFileSize, DataFile::Status::Ok},
      {kBlock, kMaxDataFileSize, DataFile::Status::Ok},
      {kBlock + 1, kMaxDataFileSize, DataFile::Status::Ok},
      {kMaxDataFileSize, kMaxDataFileSize, DataFile::Status::Ok},
      {kMaxDataFileSize + 1, kMaxDataFileSize, DataFile::Status::TooLarge},
      {10, 10, DataFile::Status::Ok},
      {11, 10, DataFile::Status::TooLarge},
      {kBlock, kBlock - 1, DataFile::Status::TooLarge},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit);
    ScratchFolder folder;
    std::vector<std::uint8_t> bytes(c.size);
    // The term i / 251 keeps bytes 64 KB apart from being equal, so a repeated or misplaced block
    // fails the comparison; i * 7 alone would repeat.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    folder.write("FILE.DAT", bytes);
    const DataFile file = ReadDataFile(folder.path(), "", "file.dat", c.limit);
    EXPECT_EQ(file.status, c.status) << what;
    if (c.status == DataFile::Status::Ok) {
      EXPECT_EQ(file.bytes, bytes) << what;
    } else {
      EXPECT_TRUE(file.bytes.empty()) << what;
    }
  }
}

}  // namespace
}  // namespace pc::bgi
