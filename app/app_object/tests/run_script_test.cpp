// scripts/run with stand-ins for cmake and dpkg-query first on the PATH (the stand-in cmake
// notes its arguments and fails the build, which ends the script): it builds only what it runs,
// and starts nothing while a copy of the program holds the program folder's instance lock.

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_object/instance_channel.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

constexpr int kStandInBuildFailure = 3;

class RunScriptTest : public ::testing::Test {
 protected:
  RunScriptTest() {
    ::chmod(m_runtime.Path().c_str(), 0700);
    WriteFileText(m_bin.File("cmake"),
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$*\" >>\"$STAND_IN_LOG\"\n"
                  "case \" $* \" in *' --build '*) exit 3 ;; esac\n");
    WriteFileText(m_bin.File("dpkg-query"), "#!/bin/sh\nprintf 'install ok installed'\n");
    ::chmod(m_bin.File("cmake").c_str(), 0755);
    ::chmod(m_bin.File("dpkg-query").c_str(), 0755);
    WriteFileText(m_out.File("cmake.log"), "");
  }

  // The script's exit status; its standard error goes to ErrorText().
  int Run(const std::string& arguments) {
    const char* path = std::getenv("PATH");
    const std::string command = "env PATH='" + m_bin.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin") +
                                "' ORVO_HOME='" + m_home.Path() + "' XDG_RUNTIME_DIR='" + m_runtime.Path() +
                                "' STAND_IN_LOG='" + m_out.File("cmake.log") + "' bash '" ORVO_SOURCE_DIR
                                "/scripts/run' " + arguments + " </dev/null >'" + m_out.File("stdout") +
                                "' 2>'" + m_out.File("stderr") + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The targets of the build the script asked for ("" when none or the whole tree).
  std::vector<std::string> BuildRequests() const {
    std::vector<std::string> builds;
    std::istringstream log(ReadFileText(m_out.File("cmake.log")));
    for (std::string line; std::getline(log, line);) {
      if (line.rfind("--build ", 0) != 0) continue;
      const std::size_t target = line.find(" --target ");
      builds.push_back(target == std::string::npos ? "" : line.substr(target + 10));
    }
    return builds;
  }

  std::string ErrorText() const { return ReadFileText(m_out.File("stderr")); }

  TempDir m_bin, m_out, m_home, m_runtime;
};

TEST_F(RunScriptTest, BuildsOnlyTheProgramAndTheSimulator) {
  EXPECT_EQ(Run(""), kStandInBuildFailure) << ErrorText();
  EXPECT_EQ(BuildRequests(), std::vector<std::string>{"orvo orvo-motorsim"});
}

TEST_F(RunScriptTest, BuildsOnlyTheProgramForTheRealRobot) {
  EXPECT_EQ(Run("--robot"), kStandInBuildFailure) << ErrorText();
  EXPECT_EQ(BuildRequests(), std::vector<std::string>{"orvo"});
}

TEST_F(RunScriptTest, SaysACopyIsRunningAndStartsNothing) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string previous = old != nullptr ? old : "";
  ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
  platform::PlainLoopDispatcher gui;
  const SingleInstance running = CheckSingleInstance(m_home.Path(), "", gui);  // holds the lock
  if (old != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  ASSERT_EQ(running.check, InstanceCheck::OnlyCopy);

  EXPECT_EQ(Run(""), 1);
  EXPECT_NE(ErrorText().find("already running for the program folder " + m_home.Path()), std::string::npos)
      << ErrorText();
  EXPECT_TRUE(BuildRequests().empty());
}

}  // namespace
}  // namespace orvo::app
