/*
 * Pins down how CAppCommandLineInfo turns an argument list into one absolute path. Parse builds a
 * fresh object for each list, so a file found in one case can't leak into the next.
 */
#include "app/app_object/command_line.h"

#include <climits>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace orvo::app {
namespace {

std::string Parse(std::vector<std::string> arguments) {
  CAppCommandLineInfo info;
  info.ParseCommandLine(arguments);
  return info.File();
}

TEST(CommandLineTest, FirstPlainArgumentBecomesTheFullPathOfTheFile) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(Parse({}), "");
  EXPECT_EQ(Parse({"/home/user/patrol.rbt"}), "/home/user/patrol.rbt");
  EXPECT_EQ(Parse({"patrol.rbt"}), cwd + "/patrol.rbt");
  EXPECT_EQ(Parse({"sets/../patrol.rbt"}), cwd + "/patrol.rbt");
  EXPECT_EQ(Parse({"-v", "--flag", "a.rbt", "b.rbt"}), cwd + "/a.rbt");  // flags ignored, first file
}

TEST(CommandLineTest, PathTooLongIsDropped) {
  // A slash, PATH_MAX letters and the four characters of ".rbt" make PATH_MAX + 5, over the limit
  // whatever the platform's value.
  const std::string longName = "/" + std::string(PATH_MAX, 'x') + ".rbt";
  EXPECT_EQ(Parse({longName}), "");
  EXPECT_EQ(Parse({longName, "/b.rbt"}), "/b.rbt");  // the file is still empty: the next counts
}

}  // namespace
}  // namespace orvo::app
