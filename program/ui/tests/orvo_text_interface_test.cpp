// The real program serving its text command interface (mode 3) on the motor-board simulator:
// a client written in Python drives, senses and reads inputs and events; while a client is
// logged in the API In Use dialog covers the window and goes when the client leaves, and a
// listening that cannot start says why; SIGTERM with a client logged in ends the program with
// the motors off.

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/control/tests/motor_commands.h"
#include "email/tests/server_process.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/md5.h"
#include "platform/unique_fd.h"

namespace orvo::app::ui {
namespace {

using platform::testing::ReadFileText;
using platform::testing::WriteFileText;
using testing::ChildProcess;
using testing::CommandOutput;
using namespace std::chrono_literals;

constexpr auto kStartLimit = 90s;
constexpr auto kEndLimit = 60s;
constexpr const char* kPassword = "sesame42";

// Sends the line and reads one reply line (without "\r\n"); empty when the connection ended.
std::string Ask(int fd, const std::string& line) {
  const std::string data = line + "\n";
  if (::send(fd, data.data(), data.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(data.size())) return {};
  std::string reply;
  char c = 0;
  while (::recv(fd, &c, 1, 0) == 1) {
    reply.push_back(c);
    if (reply.ends_with("\r\n")) return reply.substr(0, reply.size() - 2);
  }
  return {};
}

class OrvoTextInterfaceTest : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    testing::ProgramFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_port = static_cast<std::uint16_t>(email::testing::FreeLoopbackPort());
    ASSERT_NE(m_port, 0);
    // The password is stored as the MD5 of its text with the terminating NUL.
    const std::string digest = platform::MD5HexOf(std::string(kPassword) + '\0');
    WriteFileText(m_home.File("orvo.ini"), "[orvo]\r\nRCType=3\r\nRCPort=" + std::to_string(m_port) +
                                               "\r\nRCPassword=" + digest + "\r\n");
    m_simulator->Bus().SetAnalog(0, 3, 1234);
    StartProgram({}, "[Untitled]");
  }

  // The program with `arguments`, once its window shows the set `title`; the window's id.
  std::string StartProgram(const std::vector<std::string>& arguments, const std::string& title) {
    auto environment = testing::ProgramEnvironment(s_server->Display(), m_simulator->PortPath(), m_home.Path(),
                                                   m_runtime.Path());
    environment["ORVO_SYNTHETIC_CAMERA"] = "1";
    environment["ORVO_SOUND_INPUT"] = "orvo_no_such_device";
    std::vector<std::string> command{ORVO_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    m_program = std::make_unique<ChildProcess>(command, environment);
    EXPECT_TRUE(m_program->Started());
    const std::string window = testing::WaitForWindow(*s_server, *m_program, "Orvodesk - " + title, kStartLimit);
    EXPECT_FALSE(window.empty());
    return window;
  }

  // Ends the program with SIGTERM.
  void EndProgram() {
    ASSERT_TRUE(m_program->Signal(SIGTERM));
    const std::optional<int> end = m_program->WaitFor(kEndLimit);
    ASSERT_TRUE(end) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << *end;
  }

  // The API In Use dialog's window once it shows ("0x..."), or empty.
  std::string WaitForDialog() { return testing::WaitForWindow(*s_server, *m_program, "API In Use", kStartLimit); }

  // True once the window is no longer shown.
  bool WaitUntilHidden(const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string info = CommandOutput("DISPLAY=" + s_server->Display() + " xwininfo -id " + id + " 2>/dev/null");
      if (info.find("Map State: IsViewable") == std::string::npos) return true;
      std::this_thread::sleep_for(100ms);  // polling for the window, not waiting for time
    }
    return false;
  }

  std::uint16_t m_port = 0;
  std::unique_ptr<ChildProcess> m_program;
};

TEST_F(OrvoTextInterfaceTest, AClientDrivesSensesAndLeavesAndSigtermStopsTheMotors) {
  // The Python client's whole table, moves on the simulator included.
  {
    platform::UniqueFd waitForServer = testing::ConnectWhenListening(m_port, *m_program, kStartLimit);
    ASSERT_TRUE(waitForServer);
  }
  const std::string output = m_home.File("client.txt");
  ChildProcess client({"python3", API_CLIENT_SCRIPT, std::to_string(m_port), kPassword}, {}, output, output);
  const std::optional<int> status = client.WaitFor(300s);
  ASSERT_TRUE(status) << "the client did not finish";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadFileText(output);
  EXPECT_EQ(m_simulator->Bus().DigitalOutputs(0).value_or(0) & 0xff, 0xa5);
  EXPECT_EQ(ReadFileText(m_home.File("orvo.log")).find(kPassword), std::string::npos);

  // Logged in, the dialog covers the window; it goes when the client leaves.
  platform::UniqueFd fd = testing::ConnectWhenListening(m_port, *m_program, kStartLimit);
  ASSERT_TRUE(fd);
  EXPECT_EQ(Ask(fd.Get(), std::string("login ") + kPassword), "OK");
  const std::string dialog = WaitForDialog();
  ASSERT_FALSE(dialog.empty());
  // Listening that cannot start says why: here the capture device.
  EXPECT_EQ(Ask(fd.Get(), "sense speech"),
            "Error: 'sense speech(*)', Error initializing sound/speech recognition engine (pocketsphinx): the capture "
            "device orvo_no_such_device: snd_pcm_open: No such file or directory.");
  fd.Close();
  EXPECT_TRUE(WaitUntilHidden(dialog));

  // The server listens again; SIGTERM while a client is logged in and driving.
  fd = testing::ConnectWhenListening(m_port, *m_program, kStartLimit);
  ASSERT_TRUE(fd);
  EXPECT_EQ(Ask(fd.Get(), std::string("login ") + kPassword), "OK");
  ASSERT_FALSE(WaitForDialog().empty());
  EXPECT_EQ(Ask(fd.Get(), "move 500 centimeters"), "OK");
  ASSERT_TRUE(m_program->Signal(SIGTERM));
  const std::optional<int> end = m_program->WaitFor(kEndLimit);
  ASSERT_TRUE(end) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << *end;
  const auto log = m_simulator->Bus().CommandLog();
  for (int board : {0, 1}) {
    EXPECT_EQ(app::testing::LastVelocity(log, board), 0) << board;
    EXPECT_EQ(app::testing::LastMotorCommand(log, board), 0) << board;
  }
}

// A client that pipelines sensor reads without waiting for their replies: the API In Use
// dialog shows, and its Disconnect ends the client's session.
TEST_F(OrvoTextInterfaceTest, DisconnectEndsAClientThatPipelinesItsReads) {
  {
    platform::UniqueFd waitForServer = testing::ConnectWhenListening(m_port, *m_program, kStartLimit);
    ASSERT_TRUE(waitForServer);
  }
  const std::string output = m_home.File("flood.txt");
  ChildProcess client({"python3", API_CLIENT_SCRIPT, std::to_string(m_port), kPassword, "flood", "300"}, {}, output,
                      output);
  const std::string dialog = WaitForDialog();
  ASSERT_FALSE(dialog.empty()) << "the API In Use dialog is not shown\n" << ReadFileText(output);
  // The middle of its Disconnect button, pressed until the client's session ends.
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::optional<int> status;
  while (!(status = client.WaitFor(1s)) && std::chrono::steady_clock::now() < deadline) {
    CommandOutput("DISPLAY=" + s_server->Display() + " xdotool mousemove --window " + dialog + " 265 86 click 1 2>/dev/null");
  }
  ASSERT_TRUE(status) << "the Disconnect was not taken\n" << ReadFileText(output);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(output), "logged-in\nclosed\n");
}

// The robot runs its set; clients that connect and leave without logging in (or after a refused
// password) change nothing.
TEST_F(OrvoTextInterfaceTest, ClientsThatNeverLogInLeaveARunningSetAlone) {
  EndProgram();
  if (HasFatalFailure()) return;
  // One behaviour that can be armed (a time of day and a phrase) and does not fire in the test.
  const std::string set = m_home.File("wake.rbt");
  WriteFileText(set, "[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Wake\r\nConditionTime=1\r\nTimeHours=7\r\n"
                     "TimeMinutes=30\r\nTimeModifier=0\r\nTimeRepeatInterval=86400\r\nPlaySpeakPhrase=Wake up\r\n"
                     "ActionPlay=1\r\n");
  const std::size_t logStart = ReadFileText(m_home.File("orvo.log")).size();
  const std::string window = StartProgram({set}, "wake.rbt");
  ASSERT_FALSE(window.empty());
  const std::string log = m_home.File("orvo.log");
  const auto logged = [&](const std::string& text) {
    return ReadFileText(log).find(text, logStart) != std::string::npos;
  };
  // The middle of the Run button (1010).
  const auto started = [&] {
    CommandOutput("DISPLAY=" + s_server->Display() + " xdotool mousemove --window " + window + " " +
                  std::to_string(954 + 32) + " " + std::to_string(114 + 17) + " click 1 2>/dev/null");
    return logged("Start running behaviors");
  };
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!started() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(500ms);  // polling for the run, not waiting for time
  }
  ASSERT_TRUE(logged("Start running behaviors")) << ReadFileText(log);

  const auto departures = [&] {
    return testing::Occurrences(ReadFileText(log), "API client terminated connection", logStart);
  };
  for (const char* line : {"", "login wrong"}) {
    SCOPED_TRACE(line);
    const std::size_t before = departures();
    platform::UniqueFd fd = testing::ConnectWhenListening(m_port, *m_program, kStartLimit);
    ASSERT_TRUE(fd);
    if (*line != '\0') EXPECT_EQ(Ask(fd.Get(), line), "Error: 'login wrong(*)', Bad password.");
    fd.Close();
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    while (departures() == before && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(100ms);  // polling for the log line, not waiting for time
    }
    ASSERT_GT(departures(), before);
  }
  EXPECT_FALSE(logged("Stop running behaviors")) << ReadFileText(log);
}

}  // namespace
}  // namespace orvo::app::ui
