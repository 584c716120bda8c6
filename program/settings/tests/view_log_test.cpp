// The Log page's View Log: the viewer is started without a shell and waited for on a thread of
// its own, whose report of a failure comes back to the page.

#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/log_prefs_page.h"
#include "app/settings/program_launcher.h"
#include "program/settings/tests/settings_test_support.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;
using testing::ShownPage;

class ViewLogTest : public ::testing::Test {
 protected:
  ViewLogTest() : m_oldPath(::getenv("PATH") != nullptr ? ::getenv("PATH") : "") {}
  ~ViewLogTest() override { ::setenv("PATH", m_oldPath.c_str(), 1); }

  // A stand-in viewer first on PATH that records its arguments and exits with `status`.
  void StubViewer(int status) {
    WriteFileText(m_bin.File("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + m_bin.File("args") +
                                              "\"\nexit " + std::to_string(status) + "\n");
    ::chmod(m_bin.File("xdg-open").c_str(), 0755);
    ::setenv("PATH", (m_bin.Path() + ":" + m_oldPath).c_str(), 1);
  }

  // Clicks View Log; the messages shown at once and later.
  std::vector<std::string> ViewLog() {
    CProgramLauncher launcher;
    std::vector<std::string> later;
    std::mutex lock;
    CLogPrefsPpg page;
    page.SetActions(
        "/tmp/some folder/orvo.log",
        [&](const std::vector<std::string>& arguments, std::function<void(int)> failed) {
          return launcher.Launch(arguments, std::move(failed));
        },
        [&](const std::string& text) {
          std::lock_guard<std::mutex> hold(lock);
          later.push_back(text);
        },
        nullptr);
    ShownPage shown(page);
    page.OnCommand(CLogPrefsPpg::kViewLog);
    launcher.WaitForAll();
    std::vector<std::string> messages = shown.prompts.Texts();
    messages.insert(messages.end(), later.begin(), later.end());
    return messages;
  }

  TempDir m_bin;
  std::string m_oldPath;
};

TEST_F(ViewLogTest, TheViewerGetsTheLogFileWithoutAShell) {
  StubViewer(0);
  EXPECT_TRUE(ViewLog().empty());
  EXPECT_EQ(ReadFileText(m_bin.File("args")), "/tmp/some folder/orvo.log\n");
}

// The message names the viewer and why it failed.
TEST_F(ViewLogTest, AFailingViewerIsReportedWithItsReason) {
  const struct {
    int status;
    const char* text;
  } cases[] = {
      {3, "Error launching xdg-open to view log file: xdg-open ended with status 3 (no program to show text files "
          "was found)."},
      {2, "Error launching xdg-open to view log file: xdg-open ended with status 2 (the log file does not exist)."},
      {7, "Error launching xdg-open to view log file: xdg-open ended with status 7."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    StubViewer(c.status);
    EXPECT_EQ(ViewLog(), std::vector<std::string>{c.text});
  }
}

TEST_F(ViewLogTest, NoViewerIsReported) {
  ::setenv("PATH", m_bin.Path().c_str(), 1);
  EXPECT_EQ(ViewLog(), std::vector<std::string>{
                           "Error launching xdg-open to view log file: xdg-open was not found (it comes with the "
                           "package xdg-utils)."});
}

}  // namespace
}  // namespace orvo::app
