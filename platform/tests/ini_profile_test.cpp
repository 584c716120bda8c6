#include "platform/ini_profile.h"

#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::platform {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

TEST(IniProfile, MissingFileReadsAsMissingAndIsCreatedByAWrite) {
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  EXPECT_EQ(ReadProfileString(path, "s", "k"), std::nullopt);
  ASSERT_TRUE(WriteProfileString(path, "s", "k", "v"));
  EXPECT_EQ(ReadProfileString(path, "S", "K"), "v");
  EXPECT_EQ(ReadFileText(path), "[s]\r\nk=v\r\n");
}

TEST(IniProfile, RewriteIsAtomicAndKeepsPermissions) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  WriteFileText(path, "[a]\nx=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteProfileString(path, "a", "x", "2"));
  EXPECT_EQ(ReadFileText(path), "[a]\nx=2\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(IniProfile, UnreadableFileIsNeverOverwritten) {
  TempDir dir;
  const std::string path = dir.File("folder.ini");  // a folder where the file should be
  std::filesystem::create_directory(path);
  EXPECT_FALSE(WriteProfileString(path, "s", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(IniProfile, FailedWriteLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.File("config.txt");
  WriteFileText(path, "[a]\nx=1\n");
  EXPECT_FALSE(WriteProfileString(path, "a", "x", "1\n[b]\ny=2"));
  EXPECT_FALSE(WriteProfileString(dir.File("no/such/folder.ini"), "a", "x", "1"));
  EXPECT_EQ(ReadFileText(path), "[a]\nx=1\n");
}

std::string WriterKey(int writer, int n) {
  std::string key("k");  // appended, not "k" + ...: GCC 12 warns wrongly about that form
  key += std::to_string(writer);
  key += '_';
  key += std::to_string(n);
  return key;
}

TEST(IniProfile, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  const std::string path = dir.File("shared.ini");
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&path, t] {
      for (int i = 0; i < 10; ++i) {
        WriteProfileString(path, "s", WriterKey(t, i), "v");
      }
    });
  }
  for (auto& writer : writers) writer.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(ReadProfileString(path, "s", WriterKey(t, i)), "v");
    }
  }
}

}  // namespace
}  // namespace orvo::platform
