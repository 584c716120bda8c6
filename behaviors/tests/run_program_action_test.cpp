// The run-program action against real children: a recorder program that writes down its argv
// and descriptors, and a stand-in desktop opener first on PATH.
#include "behaviors/run_program_action.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "behaviors/tests/file_log.h"
#include "platform/tests/temp_dir.h"

namespace orvo::behaviors {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

// Waits for something another process or thread does, failing after a generous limit.
template <class Condition>
bool Eventually(Condition condition) {
  // A steady clock keeps the 20 seconds from stretching or shrinking when the wall clock is
  // adjusted during the wait.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    // The limit is looked at after the condition has failed, so a condition that already holds
    // returns true at once, without a sleep.
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Splits at newlines and drops one trailing carriage return per line. Blank lines stay as empty
// strings, while a final newline adds none: "a\r\n\nb\n" gives "a", "", "b", and empty text gives
// an empty list.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class RunProgramActionTest : public ::testing::Test {
 protected:
  RunProgramActionTest() {
    ::setenv("ORVO_ARGV_RECORD", Record().c_str(), 1);
    // The stand-in opener: records its arguments, one a line, and exits with OPENER_EXIT.
    std::filesystem::create_directories(m_dir.File("bin"));
    WriteFileText(m_dir.File("bin/xdg-open"),
                  "#!/bin/sh\nfor a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done > \"$OPENER_RECORD\"\n"
                  "exit \"${OPENER_EXIT:-0}\"\n");
    ::chmod(m_dir.File("bin/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    m_oldPath = path != nullptr ? path : "";
    ::setenv("PATH", (m_dir.File("bin") + ":" + m_oldPath).c_str(), 1);
    ::setenv("OPENER_RECORD", OpenerRecord().c_str(), 1);
    ::setenv("OPENER_EXIT", "0", 1);
  }
  ~RunProgramActionTest() override {
    m_action.Stop();
    ::setenv("PATH", m_oldPath.c_str(), 1);
  }

  std::string Record() const { return m_dir.File("record.txt"); }
  std::string OpenerRecord() const { return m_dir.File("opener.txt"); }

  // Launches and waits for the worker; the action's result.
  int Run(const std::string& commandLine) {
    // Both records go before the launch. The paths are the same for all runs of a test, so a
    // leftover file would satisfy Recorded() with the previous child's lines.
    std::remove(Record().c_str());
    std::remove(OpenerRecord().c_str());
    m_action.Launch(commandLine);
    EXPECT_TRUE(Eventually([&] { return m_action.IsDone(); }));
    m_action.Stop();
    return m_action.GetResult();
  }

  // The recorder's lines once it has written them.
  std::vector<std::string> Recorded() {
    // The launch can be over before the child has written anything, so the file's appearance is
    // polled for rather than taken for granted after Run().
    EXPECT_TRUE(Eventually([&] { return ::access(Record().c_str(), F_OK) == 0; }));
    return LinesOf(ReadFileText(Record()));
  }

  std::vector<std::string> LogLines() const { return m_log.Lines(); }

  testing::FileLog m_log;
  TempDir m_dir;
  std::string m_oldPath;
  // Declared last, so it is destroyed first, ahead of the directory and the log.
  CRunProgramAction m_action;
};

// Keeps the lines that begin with "arg:", in order and without that prefix; rfind with position 0
// matches at the start alone. A bare "arg:" yields an empty argument, so empty words are not lost.
std::vector<std::string> ArgsOf(const std::vector<std::string>& recorded) {
  std::vector<std::string> args;
  for (const std::string& line : recorded) {
    if (line.rfind("arg:", 0) == 0) args.push_back(line.substr(4));
  }
  return args;
}

// Double quotes group and vanish, and text touching them joins the same word: a"b c"d is the
// single word "ab cd". An empty pair still makes a word, and single quotes are ordinary
// characters.
TEST(RunProgramWordsTest, SplitsArgumentsAndProgram) {
  struct Case {
    const char* arguments;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"  a   b ", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\" x", {"", "x"}},
      {"'single quotes' stay", {"'single", "quotes'", "stay"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArgumentWords(c.arguments), c.words) << c.arguments;
  EXPECT_EQ(ProgramPath("\"C:\\Program Files\\x.exe\""), "C:/Program Files/x.exe");
  // The rejected texts cover a single letter before the colon, which is a drive as in C:/x, a name
  // with no colon, and a prefix starting with a digit.
  for (const auto& [text, url] : std::vector<std::pair<std::string, bool>>{{"https://example.org/", true},
                                                                           {"mailto:a@b.c", true},
                                                                           {"C:/x", false},
                                                                           {"file.txt", false},
                                                                           {"x:", false},
                                                                           {"1ab:c", false}}) {
    EXPECT_EQ(IsUrl(text), url) << text;
  }
}

// Shell syntax arrives as plain words; the child gets only descriptors 0 to 2, the null
// device as input and a session of its own.
TEST_F(RunProgramActionTest, StartsProgramWithPlainArgv) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec on purpose
  // Below 3 the descriptor would coincide with one the child is meant to have, and the descriptor
  // check further down would prove nothing.
  ASSERT_GE(leaked, 3);
  // The \\n is a backslash and an n in the command line, not a newline, and has to reach the child
  // as those two characters.
  const std::string line = std::string(ARGV_RECORDER) + " a;b $(id) | * `id` \"two words\" \"x\"y \\n 'q'";
  EXPECT_EQ(Run(line), 1);
  const std::vector<std::string> recorded = Recorded();
  ::close(leaked);
  EXPECT_EQ(ArgsOf(recorded),
            (std::vector<std::string>{"a;b", "$(id)", "|", "*", "`id`", "two words", "xy", "\\n", "'q'"}));
  std::vector<std::string> fds;
  for (const std::string& l : recorded) {
    if (l.rfind("fd:", 0) == 0) fds.push_back(l);
  }
  // The whole list is compared, so an inherited copy of the extra descriptor would show up as a
  // fourth entry.
  EXPECT_EQ(fds, (std::vector<std::string>{"fd:0", "fd:1", "fd:2"}));
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "stdin:/dev/null"), recorded.end());
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "session:1"), recorded.end());
  EXPECT_EQ(LogLines().back(), "Successfully launched '" + line + "'");
}

// The program part: quotes removed (a path with blanks), backslashes made slashes.
TEST_F(RunProgramActionTest, ProgramPartForms) {
  std::filesystem::create_directories(m_dir.File("with blank"));
  const std::string copy = m_dir.File("with blank/rec");
  std::filesystem::copy_file(ARGV_RECORDER, copy);
  ::chmod(copy.c_str(), 0755);
  std::string backslashed = copy;
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  struct Case {
    std::string line;
    std::vector<std::string> args;
  };
  // The last case has no arguments: the expected list is empty, yet Recorded() still waits for the
  // file and so shows that the program ran.
  const Case cases[] = {
      {"\"" + copy + "\" -o", {"-o"}},
      {"\"" + backslashed + "\" \"file name.txt\"", {"file name.txt"}},
      {"\"" + copy + "\"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), 1) << c.line;
    EXPECT_EQ(ArgsOf(Recorded()), c.args) << c.line;
  }
}

TEST_F(RunProgramActionTest, FailuresAreLogged) {
  struct Case {
    std::string line;
    std::string log;
  };
  const std::string missing = m_dir.File("no-such-program");
  // Code 2 is ENOENT. It is expected both for a bare name looked up on PATH and for a full path.
  // An empty quoted program name gets as far as the launch and fails there, unlike a blank line,
  // which is turned down with its own message.
  const Case cases[] = {
      {"orvo-no-such-program-anywhere arg", "Error code 2 trying to launch 'orvo-no-such-program-anywhere arg'"},
      {missing + " x", "Error code 2 trying to launch '" + missing + " x'"},
      {"\"unmatched", "Unmatched quote in run file name"},
      {"    ", "No program or file name to run was specified"},
      {"\"\" arg", "Error code 2 trying to launch '\"\" arg'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), 0) << c.line;
    EXPECT_EQ(LogLines().back(), c.log);
  }
  // The log cuts a long command line.
  const std::string longLine = "orvo-missing " + std::string(420, 'x');
  EXPECT_EQ(Run(longLine), 0);
  EXPECT_EQ(LogLines().back(), "Error code 2 trying to launch '" + longLine.substr(0, 400) + "...'");
}

// Documents and URLs go to the desktop's opener with that one argument; its exit status is the
// error code.
TEST_F(RunProgramActionTest, DocumentsAndUrlsOpenThroughOpener) {
  const std::string document = m_dir.File("notes file.txt");
  WriteFileText(document, "hello");
  struct Case {
    std::string line;
    std::string opened;
  };
  const Case cases[] = {
      {"\"" + document + "\" ignored words", document},
      {"https://example.invalid/a?b=c", "https://example.invalid/a?b=c"},
      {m_dir.Path(), m_dir.Path()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), 1) << c.line;
    // No polling is needed here: the result depends on the opener's exit status, so the opener has
    // finished writing by the time Run() returns. Comparing the whole list also shows that
    // "ignored words" was not passed on.
    EXPECT_EQ(LinesOf(ReadFileText(OpenerRecord())), std::vector<std::string>{"arg:" + c.opened});
  }
  ::setenv("OPENER_EXIT", "3", 1);
  const std::string line = "\"" + document + "\"";
  EXPECT_EQ(Run(line), 0);
  EXPECT_EQ(LogLines().back(), "Error code 3 trying to launch '" + line + "'");
}

// Counts this process's direct children that have ended but not been waited for, by reading the
// state and parent fields of /proc/<pid>/stat.
int ZombieChildren() {
  int zombies = 0;
  const std::string self = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  while (const dirent* entry = ::readdir(proc)) {
    // Process directories have numeric names; the other entries of /proc are skipped.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name stands in parentheses and may itself hold blanks or parentheses, so the
    // fields are read from after the last one: "812 (a) b) Z 400" leaves "Z 400". A process that
    // vanished before its file was opened gives no text and is skipped.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == self && state == "Z") ++zombies;
  }
  ::closedir(proc);
  return zombies;
}

TEST_F(RunProgramActionTest, EndedChildrenAreReaped) {
  // Children of earlier tests in this process had no reaper left when they ended.
  const int before = ZombieChildren();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Run(std::string(ARGV_RECORDER) + " " + std::to_string(i)), 1);
    // Called for its wait: the child has written its record before the next Run() deletes the
    // file.
    Recorded();
  }
  // Writing the record comes before the child's end, so the reaper may still hold children after
  // the loop. Counting zombies before it is empty could catch one that is about to be collected.
  EXPECT_TRUE(Eventually([&] { return m_action.Reaper().Pending() == 0; }));
  EXPECT_EQ(ZombieChildren(), before);
}

}  // namespace
}  // namespace orvo::behaviors
