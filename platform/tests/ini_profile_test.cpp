/*
 * Checks the INI functions that take a path, against real files. Each test makes its own TempDir,
 * so no state passes between tests and the files go when the test ends. A test seeds a file or
 * leaves it absent, calls the read, write or update functions, and then checks the values read
 * back, the raw bytes, the mode bits or what exists in the folder. Raw bytes matter because a
 * rewrite has to keep the line ends and the lines it was not asked to change.
 */
#include "platform/ini_profile.h"

#include <sys/stat.h>

#include <climits>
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

// The key is written as "k" in "s" and read as "K" in "S", so names match without regard to case.
// The new file gets CRLF line ends and no blank line before its first section.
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
  // 0600 differs from the 0644 that a new file gets by default, so a rewrite that did not carry
  // the old mode over would show in the check below.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteProfileString(path, "a", "x", "2"));
  EXPECT_EQ(ReadFileText(path), "[a]\nx=2\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  // The entry is only counted, never looked at, hence maybe_unused.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// What exists but cannot be read must make the write fail. Taken for an empty document, it would
// be replaced and its contents lost.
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
  // The line feed would end the value and turn the rest into a section of its own, so the value is
  // refused. The next call fails because the parent folders do not exist; a write does not create
  // them.
  EXPECT_FALSE(WriteProfileString(path, "a", "x", "1\n[b]\ny=2"));
  EXPECT_FALSE(WriteProfileString(dir.File("no/such/folder.ini"), "a", "x", "1"));
  EXPECT_EQ(ReadFileText(path), "[a]\nx=1\n");
}

// The mask drops the file type bits, so the result compares directly with a mode such as 0600.
// EXPECT is used because ASSERT cannot stand in a function that returns a value.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(IniProfile, NewFilesGetTheRequestedModeExistingFilesKeepTheirsUnlessSecret) {
  TempDir dir;
  const std::string secret = dir.File("secret.ini");
  ASSERT_TRUE(WriteProfileString(secret, "s", "k", "v", NewFileMode::OwnerOnly));
  EXPECT_EQ(ModeOf(secret), 0600u);
  const std::string shared = dir.File("shared.ini");
  ASSERT_TRUE(WriteProfileString(shared, "s", "k", "v"));
  EXPECT_EQ(ModeOf(shared), 0644u);
  ASSERT_TRUE(WriteProfileString(shared, "s", "k", "w"));
  EXPECT_EQ(ModeOf(shared), 0644u);
  // A secret written into a file that others may read narrows it to its owner.
  ASSERT_TRUE(WriteProfileString(shared, "s", "k", "x", NewFileMode::OwnerOnly));
  EXPECT_EQ(ModeOf(shared), 0600u);
}

TEST(IniProfile, IntegerReadTakesTheLeadingSignedNumber) {
  TempDir dir;
  const std::string path = dir.File("numbers.ini");
  WriteFileText(path,
                "[n]\nminus=-1\nplus=+7\ntrailing=12abc\ntext=abc\nempty=\nspaced=  42  \n"
                "hex=0x1F\nhuge=99999999999\nsign=-\nquoted=\"-5\"\nfraction=2.9\n");
  // The default 77 comes back only for a missing key or an empty value; text without a leading
  // number gives 0. Reading stops at the first character that does not fit: "0x1F" gives 0 and
  // "2.9" gives 2. A number too large for int is held at INT_MAX, and quotes are stripped before
  // the number is read.
  const struct {
    const char* key;
    int expected;
  } cases[] = {
      {"minus", -1},   {"plus", 7},         {"trailing", 12}, {"text", 0},
      {"empty", 77},   {"spaced", 42},      {"hex", 0},       {"huge", INT_MAX},
      {"sign", 0},     {"quoted", -5},      {"fraction", 2},  {"missing", 77},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadProfileInt(path, "N", c.key, 77), c.expected) << c.key;
  }
  EXPECT_EQ(ReadProfileInt(dir.File("absent.ini"), "n", "minus", 77), 77);
}

TEST(IniProfile, BufferedStringReadCutsValueAndDefault) {
  TempDir dir;
  const std::string path = dir.File("strings.ini");
  WriteFileText(path, "[s]\nlong=" + std::string(2000, 'x') + "\nempty=\nexact=" +
                          std::string(1023, 'y') + "\n");
  // The size counts a terminating null, as for a char buffer: 1024 leaves room for 1023
  // characters, so 2000 are cut to 1023 and a value of exactly 1023 stays whole. The default is
  // cut the same way: size 4 turns "default" into "def".
  EXPECT_EQ(ReadProfileString(path, "s", "long", "d", 1024), std::string(1023, 'x'));
  EXPECT_EQ(ReadProfileString(path, "s", "exact", "d", 1024), std::string(1023, 'y'));
  EXPECT_EQ(ReadProfileString(path, "s", "empty", "d", 1024), "");  // present: no default
  EXPECT_EQ(ReadProfileString(path, "s", "missing", "default", 1024), "default");
  EXPECT_EQ(ReadProfileString(path, "s", "missing", "default", 4), "def");
  EXPECT_EQ(ReadProfileString(dir.File("absent.ini"), "s", "long", "d", 1024), "d");
}

TEST(IniProfile, UpdateWritesSeveralKeysInOneRewrite) {
  TempDir dir;
  const std::string path = dir.File("batch.ini");
  WriteFileText(path, "; kept\n[a]\nx=1\n");
  bool refused = false;
  ASSERT_TRUE(UpdateProfile(path, [&](IniDocument& doc) {
    doc.Set("a", "x", "2");
    // A refused Set does not abandon the batch: the changes before and after it still reach the
    // file.
    refused = !doc.Set("a", "bad", "two\nlines");
    doc.Set("b", "y", "3");
  }));
  EXPECT_TRUE(refused);
  EXPECT_EQ(ReadFileText(path), "; kept\n[a]\nx=2\n\n[b]\ny=3\n");
}

TEST(IniProfile, RefusedWriteCreatesNoFile) {
  TempDir dir;
  const std::string path = dir.File("never.ini");
  EXPECT_FALSE(WriteProfileString(path, "s", "k", "a\nb"));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(WriteProfileString("", "s", "k", "v"));
}

// The underscore keeps the keys distinct: writer 1 with n 11 gives "k1_11" and writer 11 with n 1
// gives "k11_1", where both would otherwise be "k111".
std::string WriterKey(int writer, int n) {
  std::string key("k");  // appended, not "k" + ...: GCC 12 warns wrongly about that form
  key += std::to_string(writer);
  key += '_';
  key += std::to_string(n);
  return key;
}

// A write has to keep the other keys, so two writers starting from the same old text would each
// drop the other's key. Four threads with ten keys each must leave 40 keys in the file.
TEST(IniProfile, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  const std::string path = dir.File("shared.ini");
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run; path outlives the
    // joins and can be a reference.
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
