/*
 * Exercises the log as a whole: formatting, length limits, threads, file errors and erasing. The
 * log's settings are global functions rather than an object, so a fixture points them at a virtual
 * clock, a file in a temporary folder and a recording window, and takes them back after each test.
 * A line then has two destinations that the tests compare: the file, written during the logging
 * call, and the window's list. Lines logged on the fixture's thread reach the list at once; lines
 * from other threads wait until PumpMessages runs on it.
 */
#include "app/app_log.h"

#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/log_list.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/comma_locale.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;

// The main window's part for the log: a list of the last 100 lines and the errors shown.
class RecordingLogWindow final : public LogWindow {
 public:
  void ShowLogLine(std::string_view line) override { list.Add(std::string(line)); }
  void ClearLogWindow() override { list.Clear(); }
  void ShowLogError(std::string_view message) override { errors.emplace_back(message); }

  LogList list;
  // Grows by one for each error shown, so its size also tells whether an error is still waiting in
  // the dispatcher.
  std::vector<std::string> errors;
};

// The file's lines without their "\r\n"; fails the test on a line that lacks it.
std::vector<std::string> FileLines(const std::string& path) {
  const std::string text = ReadFileText(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one. The break below is therefore needed: npos + 2 wraps round to 1, and
    // the loop would scan the text again.
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << start;
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class AppLogTest : public ::testing::Test {
 protected:
  AppLogTest() : m_path(m_dir.File("orvo.log")) {
    // The clock moves only when a test advances it, so every stamp is known exactly: "03/07/24
    // 09:05:03.042 " until then.
    m_clock.SetLocalTime({2024, 3, 7, 9, 5, 3, 42, 60});
    LogSetClock(&m_clock);
    LogSetFile(m_path);
    LogSetWindow(&m_window, &m_dispatcher);
    LogSetEnabled(true);
  }
  ~AppLogTest() override {
    // Logging goes off first, then the window and the clock are unhooked. The log holds pointers
    // to members of this fixture, which are destroyed right after this body, and the global
    // settings would otherwise carry over into the next test.
    LogSetEnabled(false);
    LogSetWindow(nullptr, nullptr);
    LogSetFile("");
    LogSetClock(nullptr);
  }

  // Must stay declared before m_path, whose initializer asks it for the file's path.
  TempDir m_dir;
  std::string m_path;
  platform::VirtualClock m_clock;
  platform::PlainLoopDispatcher m_dispatcher;  // this thread is the GUI thread
  RecordingLogWindow m_window;
};

TEST_F(AppLogTest, LineIsTheLocalTimeThenTheMessage) {
  EXPECT_TRUE(std::filesystem::exists(m_path));  // created when it was set
  LogPrintf("Robot status: %s (%d)", "success", 8);
  // 3.042 s + 1.001 s = 4.043 s, so both the milliseconds and the seconds of the stamp have to
  // change.
  m_clock.AdvanceMs(1001);
  LogPrintf("%.1f cm", 1.5);
  ASSERT_EQ(m_window.list.Lines().size(), 2u);  // on the GUI thread: shown at once
  EXPECT_EQ(m_window.list.Lines()[0], "03/07/24 09:05:03.042 Robot status: success (8)");
  EXPECT_EQ(m_window.list.Lines()[1], "03/07/24 09:05:04.043 1.5 cm");
  EXPECT_EQ(ReadFileText(m_path),
            "03/07/24 09:05:03.042 Robot status: success (8)\r\n"
            "03/07/24 09:05:04.043 1.5 cm\r\n");
}

TEST_F(AppLogTest, NumbersIgnoreACommaDecimalLocale) {
  platform::testing::CommaDecimalLocale locale;
  // Without a comma-decimal locale in force the check below would pass and prove nothing, so the
  // test fails here instead.
  ASSERT_TRUE(locale.Active()) << "no comma-decimal locale could be set up";
  LogPrintf("%.2f", 2.5);
  EXPECT_EQ(FileLines(m_path).at(0), "03/07/24 09:05:03.042 2.50");
}

TEST_F(AppLogTest, NothingIsLoggedWhileOffOrWithoutAFile) {
  LogSetEnabled(false);
  LogPrintf("off");
  LogSetEnabled(true);
  LogSetFile("");
  LogPrintf("no file");
  LogRemoteLine("10.0.0.2", "no file");
  EXPECT_TRUE(m_window.list.Lines().empty());
  EXPECT_EQ(ReadFileText(m_path), "");
  // Switched on again, it logs at once.
  LogSetFile(m_path);
  LogPrintf("on");
  EXPECT_EQ(m_window.list.Lines().size(), 1u);
}

TEST_F(AppLogTest, OverLongAndEmptyMessagesAreDroppedWhole) {
  const std::string longest(475, 'a');  // 22 characters of time stamp + 475 = 497
  LogPrintf("%s", longest.c_str());
  // 22 + 476 = 498 characters, one more than the longest line that passes.
  LogPrintf("%s", std::string(476, 'b').c_str());
  LogPrintf("%s", "");
  // The limit of 497 applies to the peer's text alone. The "(robot) " prefix comes on top, so this
  // line takes 505 characters in the file.
  LogRemoteLine("robot", std::string(497, 'c'));
  LogRemoteLine("robot", std::string(498, 'd'));  // a peer's text is capped like local text
  LogRemoteLine("robot", "");
  const std::vector<std::string> lines = FileLines(m_path);
  // Six calls leave two lines: a message over the limit is not cut to fit, and an empty one does
  // not leave a bare stamp or prefix.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "03/07/24 09:05:03.042 " + longest);
  EXPECT_EQ(lines[1], "(robot) " + std::string(497, 'c'));
}

TEST_F(AppLogTest, RemoteLineCarriesItsSourceAndNoStampOfItsOwn) {
  LogRemoteLine("192.168.1.20", "01/02/24 10:00:00.000 Robot status: success");
  ASSERT_EQ(m_window.list.Lines().size(), 1u);
  EXPECT_EQ(m_window.list.Lines()[0], "(192.168.1.20) 01/02/24 10:00:00.000 Robot status: success");
}

TEST_F(AppLogTest, ListKeepsTheLast100TheFileKeepsEverything) {
  for (int i = 1; i <= 101; ++i) LogPrintf("line %d", i);
  const auto& lines = m_window.list.Lines();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "03/07/24 09:05:03.042 line 2");
  EXPECT_EQ(lines.back(), "03/07/24 09:05:03.042 line 101");
  // 100 lines less the 5 kept in view gives index 95.
  EXPECT_EQ(m_window.list.TopIndex(), 95u);
  EXPECT_EQ(FileLines(m_path).size(), 101u);
}

TEST_F(AppLogTest, OtherThreadsPostTheirLinesAndWriteTheFileAtOnce) {
  std::thread camera([] { LogPrintf("from the camera thread"); });
  camera.join();
  EXPECT_TRUE(m_window.list.Lines().empty());  // not before the GUI thread handles it
  EXPECT_EQ(FileLines(m_path).size(), 1u);
  // One line from another thread makes exactly one message for the GUI thread.
  EXPECT_EQ(m_dispatcher.PumpMessages(), 1u);
  ASSERT_EQ(m_window.list.Lines().size(), 1u);
  EXPECT_EQ(m_window.list.Lines()[0], "03/07/24 09:05:03.042 from the camera thread");
}

TEST_F(AppLogTest, ManyThreadsWriteWholeLinesAndTheListKeepsTheLast100) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesEach; ++i) {
        // Line i ends in i asterisks, so lengths run from 0 to 249 stars and a line that was cut
        // or mixed with another thread's shows up in the comparison below.
        LogPrintf("thread %d line %d %s", t, i, std::string(static_cast<std::size_t>(i), '*').c_str());
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const std::vector<std::string> lines = FileLines(m_path);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
  const std::string stamp = "03/07/24 09:05:03.042 ";
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    ASSERT_TRUE(line.starts_with(stamp)) << line;
    int t = -1;
    int i = -1;
    int consumed = 0;
    // %n is not counted in sscanf's result, hence 2 and not 3. The space before it skips the
    // separator, so `consumed` is the offset of the first asterisk, or of the line's end when i is
    // 0.
    ASSERT_EQ(std::sscanf(line.c_str() + stamp.size(), "thread %d line %d %n", &t, &i, &consumed),
              2)
        << line;
    // Stops the test before a bad number could index `next` out of bounds.
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    // next[t] is the line number expected from thread t. Counting up from 0 without gaps, together
    // with the total of 2000 checked above, shows that no line was lost or written twice.
    EXPECT_EQ(i, next[t]++) << "each thread's lines in their own order";
    EXPECT_EQ(line.substr(stamp.size() + static_cast<std::size_t>(consumed)),
              std::string(static_cast<std::size_t>(i), '*'));
  }

  m_dispatcher.PumpMessages();
  const auto& list = m_window.list.Lines();
  ASSERT_EQ(list.size(), 100u);
  // Compares order as well as content: the lines must be posted to the GUI thread in the same
  // order in which they went into the file, across all threads.
  EXPECT_TRUE(std::equal(list.begin(), list.end(), lines.end() - 100));
}

TEST_F(AppLogTest, DeletedFileIsCreatedAgain) {
  LogPrintf("first");
  std::filesystem::remove(m_path);
  LogPrintf("second");
  // On this platform a handle kept open would go on writing to the removed file and leave the path
  // missing, so the log has to open the file by its path again.
  EXPECT_EQ(FileLines(m_path), std::vector<std::string>{"03/07/24 09:05:03.042 second"});
}

TEST_F(AppLogTest, WriteErrorSwitchesLoggingOffAndPostsTheErrorOnce) {
  // /dev/full can be opened, but writes to it fail as on a full disk, which gives a write error
  // without filling one.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  LogSetFile("/dev/full");
  // Logged on a worker thread, as the control thread of a moving robot would: it returns at
  // once, though no one handles the GUI thread's messages meanwhile.
  std::thread control([] {
    LogPrintf("motion done");
    LogPrintf("dropped: logging is off");
  });
  control.join();
  EXPECT_FALSE(LogIsEnabled());
  EXPECT_TRUE(m_window.errors.empty());

  // Delivers both things the worker left behind, its first line and the error. The second line was
  // never posted, so the list holds one line.
  m_dispatcher.PumpMessages();
  EXPECT_EQ(m_window.errors, std::vector<std::string>{kLogWriteErrorText});
  ASSERT_EQ(m_window.list.Lines().size(), 1u);  // the line was shown before the write failed

  // On the GUI thread the error is posted too, never shown from inside the logging call.
  LogSetEnabled(true);
  LogPrintf("again");
  // Still the one error from before: the new one waits for the next PumpMessages, although this is
  // the GUI thread.
  EXPECT_EQ(m_window.errors.size(), 1u);
  EXPECT_FALSE(LogIsEnabled());
  m_dispatcher.PumpMessages();
  EXPECT_EQ(m_window.errors.size(), 2u);
}

TEST_F(AppLogTest, EraseEmptiesFileAndList) {
  LogPrintf("one");
  LogPrintf("two");
  ASSERT_TRUE(LogErase());
  EXPECT_EQ(ReadFileText(m_path), "");
  EXPECT_TRUE(m_window.list.Lines().empty());

  LogSetFile(m_dir.Path());  // a folder: cannot be written
  EXPECT_FALSE(LogErase());
  EXPECT_TRUE(LogIsEnabled());  // logging stays on
  m_dispatcher.PumpMessages();
  EXPECT_EQ(m_window.errors, std::vector<std::string>{kLogEraseErrorText});
}

// The top index is the line count less 5, but not below 0: 5 lines give 0 and 6 give 1.
TEST(LogList, ScrollsSoTheTopLineIsTheFifthFromTheEnd) {
  LogList list;
  EXPECT_EQ(list.TopIndex(), 0u);
  for (int i = 0; i < 5; ++i) list.Add("x");
  EXPECT_EQ(list.TopIndex(), 0u);
  list.Add("x");
  EXPECT_EQ(list.TopIndex(), 1u);
}

}  // namespace
}  // namespace orvo::app
