/*
 * Table tests for two string helpers, one making a path relative to the program folder and one
 * splitting a command line; each failure prints the input of its row.
 */
#include "behaviors/program_paths.h"

#include <gtest/gtest.h>

namespace orvo::behaviors {
namespace {

TEST(ProgramPathsTest, RelativeToTheProgramFolder) {
  struct Case {
    const char* path;
    const char* result;
  };
  // The folder is cut off only on an exact, case-sensitive match with something left after it, so
  // the folder itself comes back whole.
  const Case cases[] = {
      {"/home/r/orvo/sounds/beep.wav", "sounds/beep.wav"},
      {"/home/r/orvo/beep.wav", "beep.wav"},
      {"/home/r/other/beep.wav", "/home/r/other/beep.wav"},
      {"/home/r/Orvo/sounds/beep.wav", "/home/r/Orvo/sounds/beep.wav"},  // another letter case
      {"/home/r/orvo2/beep.wav", "/home/r/orvo2/beep.wav"},              // a sibling sharing the prefix
      {"/home/r/orvo/", "/home/r/orvo/"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetProgramRelativePath(c.path, "/home/r/orvo/"), c.result) << c.path;
}

TEST(ProgramPathsTest, SplitCommandLine) {
  struct Case {
    const char* text;
    bool ok;
    const char* program;
    const char* arguments;
  };
  // Quotes stay on the program, and an unclosed one fails with the whole text as program. One
  // blank separates: "a  b" leaves " b".
  const Case cases[] = {
      {"", true, "", ""},
      {"  notes.txt  ", true, "notes.txt", ""},
      {"/usr/bin/xterm -e top", true, "/usr/bin/xterm", "-e top"},
      {"\"/opt/my tool/run\" --fast now", true, "\"/opt/my tool/run\"", "--fast now"},
      {"\"/opt/my tool/run", false, "\"/opt/my tool/run", ""},
      {"a  b", true, "a", " b"},
  };
  for (const Case& c : cases) {
    // Preset so that a row expecting "" proves the output was overwritten, on failure too.
    std::string program = "old";
    std::string arguments = "old";
    EXPECT_EQ(SplitCommandLine(c.text, program, arguments), c.ok) << c.text;
    EXPECT_EQ(program, c.program) << c.text;
    EXPECT_EQ(arguments, c.arguments) << c.text;
  }
}

}  // namespace
}  // namespace orvo::behaviors
