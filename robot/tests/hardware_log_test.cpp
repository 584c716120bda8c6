/*
 * Checks the hardware log's line format, on/off switch, length limits and thread safety by reading
 * back the file it writes. The log functions are free functions with process-wide state, so the
 * fixture lends them a virtual clock and resets clock and switch afterwards. The log file has a
 * relative name, so the fixture also makes a temporary folder the working directory.
 */
#include "robot/hardware_log.h"

#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::robot {
namespace {

using platform::testing::ReadFileText;

class HardwareLogTest : public ::testing::Test {
 protected:
  HardwareLogTest() : m_inFolder(m_folder.Path()) {
    m_clock.SetLocalTime({2005, 3, 3, 14, 7, 9, 45, 0});
    HwLogSetClock(&m_clock);
  }
  ~HardwareLogTest() override {
    // The log holds a pointer to m_clock, so it must be dropped before the members are destroyed.
    HwLogSetClock(nullptr);
    HwLogEnable(false);
  }

  std::string Log() const { return ReadFileText(m_folder.File(kHardwareLogFile)); }

  platform::testing::TempDir m_folder;
  platform::testing::ScopedWorkingDir m_inFolder;
  platform::VirtualClock m_clock;
};

TEST_F(HardwareLogTest, LineCarriesTheLocalTimeStamp) {
  HwLogWrite("Odometry reading failure\n");
  EXPECT_EQ(Log(), "03/03/05 14:07:09.045:  Odometry reading failure\n");
}

TEST_F(HardwareLogTest, OnlyTheRawWriteWorksWhileDisabled) {
  HwLog("a %d\n", 1);
  HwLogError(7, "b\n");
  HwLogWheels(1, 2, 3, 4);
  EXPECT_EQ(Log(), "");
  HwLogWrite("raw\n");
  EXPECT_EQ(Log(), "03/03/05 14:07:09.045:  raw\n");
}

TEST_F(HardwareLogTest, EnabledFunctionsFormatTheirLines) {
  HwLogEnable(true);
  HwLogWheels(10, -10, 70, 70);
  m_clock.AdvanceMs(1000);
  HwLog("Motor %d - velocity: %f\n", 1, 20.0);
  // The error code is passed but does not appear in the expected line.
  HwLogError(0x7FFE, "Check sum error in send!\n");
  EXPECT_EQ(Log(),
            "03/03/05 14:07:09.045:  vl: 10.00 vr: -10.00 al: 70.00 ar: 70.00 \n"
            "03/03/05 14:07:10.045:  Motor 1 - velocity: 20.000000\n"
            "03/03/05 14:07:10.045:  Check sum error in send!\n");
}

TEST_F(HardwareLogTest, OverlongTextsAreCutToTheirBuffers) {
  HwLogEnable(true);
  const std::string text(2000, 'x');
  HwLog("%s", text.c_str());
  HwLogError(1, "%s", text.c_str());
  HwLogWrite(text.c_str());
  std::istringstream lines(Log());
  std::string prefix = "03/03/05 14:07:09.045:  ";
  std::string all;
  std::getline(lines, all);
  // The limits are 299, 499 and 999 characters. The first two count only the formatted text, while
  // the raw write counts its 24-character stamp too, leaving 975 x. No text ends in a newline, so
  // all three land on one line.
  EXPECT_EQ(all, prefix + std::string(299, 'x') + prefix + std::string(499, 'x') + prefix +
                     std::string(999 - prefix.size(), 'x'));
}

TEST_F(HardwareLogTest, LinesOfThreadsNeverInterleave) {
  HwLogEnable(true);
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      // With the words and numbers before it a line has at most 269 characters, below the 299
      // limit, so its newline is never cut off.
      const std::string payload(250, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) HwLog("thread %d line %d %s\n", t, i, payload.c_str());
    });
  }
  for (auto& writer : writers) writer.join();

  std::istringstream lines(Log());
  std::string line;
  std::vector<int> nextLine(kThreads, 0);
  int count = 0;
  while (std::getline(lines, line)) {
    // "<stamp>:  thread T line N <250 letters of thread T>"
    std::istringstream fields(line);
    std::string date, time, word1, word2, payload;
    int thread = -1, number = -1;
    fields >> date >> time >> word1 >> thread >> word2 >> number >> payload;
    ASSERT_EQ(date + " " + time, "03/03/05 14:07:09.045:") << line.substr(0, 80);
    // Must stop the test on failure, because thread indexes nextLine below.
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << line.substr(0, 80);
    EXPECT_EQ(payload, std::string(250, static_cast<char>('a' + thread))) << line.substr(0, 80);
    // True only if the payload ran to the end of the line; text from another thread after a blank
    // would leave more to read.
    EXPECT_TRUE(fields.eof());
    EXPECT_EQ(number, nextLine[thread]++);  // each thread's lines in its order
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace orvo::robot
