#include "host/data_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(DataDirTest, FindsTheDataBesideTheProgramOrUnderItsShareFolder) {
  const fs::path root = fs::path(::testing::TempDir()) / "data_dir_test";
  fs::remove_all(root);
  const fs::path exe = root / "games" / "splitshot";
  fs::create_directories(exe.parent_path());
  std::string error;

  // Nothing there: the message says where it looked and what to do.
  EXPECT_FALSE(FindDataDir(std::nullopt, exe, error));
  EXPECT_NE(error.find((root / "games" / "data").string()), std::string::npos) << error;
  EXPECT_NE(error.find((root / "share" / "games" / "splitshot").string()), std::string::npos)
      << error;
  EXPECT_NE(error.find("--dir"), std::string::npos) << error;

  // Installed: <prefix>/games/splitshot and <prefix>/share/games/splitshot.
  fs::create_directories(root / "share" / "games" / "splitshot");
  EXPECT_EQ(FindDataDir(std::nullopt, exe, error), root / "share" / "games" / "splitshot");
  // The build tree's data folder beside the program comes first.
  fs::create_directories(root / "games" / "data");
  EXPECT_EQ(FindDataDir(std::nullopt, exe, error), root / "games" / "data");

  // --dir wins, and must be a folder.
  EXPECT_EQ(FindDataDir(root, exe, error), root);
  EXPECT_FALSE(FindDataDir(root / "nowhere", exe, error));
  EXPECT_EQ(error, "--dir " + (root / "nowhere").string() + ": no such folder");
  std::ofstream(exe) << "#!";
  EXPECT_FALSE(FindDataDir(exe, fs::path(), error)) << "a file is not a folder";
}

}  // namespace
}  // namespace host
