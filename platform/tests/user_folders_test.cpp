#include "platform/user_folders.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::platform {
namespace {

using testing::TempDir;
using testing::WriteFileText;

class UserFoldersTest : public ::testing::Test {
 protected:
  UserFoldersTest() {
    std::filesystem::create_directories(Home() + "/.config");
    sources = {Home(), Home() + "/.config"};
  }
  std::string Home() const { return folder.Path() + "/home"; }
  void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }
  void WriteUserDirs(const std::string& text) { WriteFileText(sources.configHome + "/user-dirs.dirs", text); }

  TempDir folder;
  UserFolderSources sources;
};

TEST_F(UserFoldersTest, NamesFromTheUserDirsFile) {
  MakeFolder(Home() + "/Schreibtisch");
  MakeFolder(folder.Path() + "/docs");
  WriteUserDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                "XDG_DOCUMENTS_DIR=\"" + folder.Path() + "/docs/\"\r\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(UserFolder(sources, "DESKTOP"), Home() + "/Schreibtisch");
  EXPECT_EQ(UserFolder(sources, "DOCUMENTS"), folder.Path() + "/docs");
  // Named but missing on disk.
  EXPECT_EQ(UserFolder(sources, "MUSIC"), "");
}

TEST_F(UserFoldersTest, UnknownSwitchedOffAndDefaultFolders) {
  // No file: the desktop defaults to ~/Desktop when it exists; the documents are unknown.
  EXPECT_EQ(UserFolder(sources, "DESKTOP"), "");
  MakeFolder(Home() + "/Desktop");
  MakeFolder(Home() + "/Documents");
  EXPECT_EQ(UserFolder(sources, "DESKTOP"), Home() + "/Desktop");
  EXPECT_EQ(UserFolder(sources, "DOCUMENTS"), "");
  // The home folder itself switches a folder off; a relative value is not taken.
  WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"Documents\"\n");
  EXPECT_EQ(UserFolder(sources, "DESKTOP"), "");
  EXPECT_EQ(UserFolder(sources, "DOCUMENTS"), "");
  EXPECT_EQ(UserFolder(UserFolderSources{}, "DESKTOP"), "");
}

}  // namespace
}  // namespace orvo::platform
