// The real program `orvo` on an X server of its own, with a fresh program folder: it shows its
// window, a second copy hands its file to the first and exits, and SIGTERM closes it cleanly.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app::ui {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using testing::ChildProcess;
using testing::CommandOutput;
using testing::XServer;
using namespace std::chrono_literals;

// Generous: a sanitizer build on a loaded machine starts slowly.
constexpr auto kStartLimit = 90s;
constexpr auto kEndLimit = 60s;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

class OrvoProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = std::make_unique<XServer>(); }
  static void TearDownTestSuite() { s_server.reset(); }

  void SetUp() override {
    if (!s_server->Running()) GTEST_SKIP() << "Xvfb could not be started";
    ::chmod(m_runtime.Path().c_str(), 0700);
  }

  std::map<std::string, std::string> Environment() const {
    // The X keyboard library copies strings of a known length that lack a NUL, which the
    // sanitizer's strict string checks take for overflows: they are left off for the program.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan != nullptr ? asan : "") + ":strict_string_checks=0";
    return {{"DISPLAY", s_server->Display()},
            {"ASAN_OPTIONS", asanOptions},
            {"ORVO_HOME", m_home.Path()},
            {"XDG_RUNTIME_DIR", m_runtime.Path()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"LSAN_OPTIONS", "suppressions=" ORVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}};
  }

  std::unique_ptr<ChildProcess> Start(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), ORVO_PROGRAM);
    return std::make_unique<ChildProcess>(arguments, Environment());
  }

  // The X window of the main window once it is mapped ("0x..."), polled until the limit.
  std::string WaitForMainWindow(ChildProcess& program) {
    const std::string display = "DISPLAY=" + s_server->Display() + " ";
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (program.WaitFor(0ms)) return {};  // ended before showing a window
      std::istringstream tree(CommandOutput(display + "xwininfo -root -tree 2>/dev/null"));
      for (std::string line; std::getline(tree, line);) {
        if (line.find("\"Orvodesk - [Untitled]\"") == std::string::npos) continue;
        if (line.find("1024x744") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string id;
        fields >> id;
        const std::string info = CommandOutput(display + "xwininfo -id " + id + " 2>/dev/null");
        if (info.find("Map State: IsViewable") != std::string::npos) return id;
      }
      std::this_thread::sleep_for(100ms);  // polling for the window, not waiting for time
    }
    return {};
  }

  static void ExpectCleanExit(std::optional<int> status) {
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
    if (WIFEXITED(*status)) {
      EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
  }

  static std::unique_ptr<XServer> s_server;
  TempDir m_home;
  TempDir m_runtime;
};

std::unique_ptr<XServer> OrvoProgramTest::s_server;

TEST_F(OrvoProgramTest, ShowsItsWindowAndEndsCleanlyOnSigterm) {
  auto program = Start();
  ASSERT_TRUE(program->Started());
  ASSERT_FALSE(WaitForMainWindow(*program).empty());
  EXPECT_TRUE(Exists(m_home.File("objects")));
  EXPECT_TRUE(Exists(m_home.File("behaviors")));
  EXPECT_TRUE(Exists(m_home.File("orvo.log")));
  ASSERT_TRUE(program->Signal(SIGTERM));
  ExpectCleanExit(program->WaitFor(kEndLimit));
}

TEST_F(OrvoProgramTest, SecondCopyHandsItsFileToTheFirstAndExits) {
  auto first = Start();
  ASSERT_FALSE(WaitForMainWindow(*first).empty());
  const std::string file = m_home.File("behaviors/patrol.rbt");
  auto second = Start({file});
  ExpectCleanExit(second->WaitFor(kEndLimit));
  EXPECT_FALSE(first->WaitFor(0ms));  // the first copy runs on
  EXPECT_NE(ReadFileText(m_home.File("orvo.log")).find("handed over the behavior file " + file),
            std::string::npos);
  ASSERT_TRUE(first->Signal(SIGTERM));
  ExpectCleanExit(first->WaitFor(kEndLimit));
}

}  // namespace
}  // namespace orvo::app::ui
