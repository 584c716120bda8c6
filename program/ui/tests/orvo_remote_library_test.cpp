// A robot copy of the real program in an X server of its own, its camera on the simulated room,
// and a controlling PC played by a Python peer written from the protocol alone: the controller
// adds an object from the robot's camera, and the robot saves, trains and lists it.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/password_digest.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"
#include "sim/world/world_options.h"
#include "sim/world/world_service.h"

namespace orvo::app::ui {
namespace {

using platform::testing::ReadFileText;
using platform::testing::WriteFileText;
using testing::ChildProcess;
using testing::FileExists;
using testing::WaitUntil;
using namespace std::chrono_literals;

constexpr auto kLimit = 120s;

// A loopback port nobody listens on now.
unsigned FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

class OrvoRemoteLibraryTest : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    sim::world::WorldCommandLine room;
    room.worldFile = ORVO_DEFAULT_WORLD;
    room.socketPath = m_runtime.File("camera.sock");
    m_world = sim::world::StartWorld(room, m_simulator->Bus(), error);
    ASSERT_NE(m_world, nullptr) << error;
    ::mkdir(m_home.File("objects").c_str(), 0755);
  }
  void TearDown() override {
    if (m_program) {
      m_program->Signal(SIGTERM);
      const std::optional<int> status = m_program->WaitFor(60s);
      ASSERT_TRUE(status) << "the program did not end";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    m_program.reset();
    m_world.reset();
  }

  std::unique_ptr<sim::world::WorldService> m_world;
  std::unique_ptr<ChildProcess> m_program;
};

TEST_F(OrvoRemoteLibraryTest, AControllerAddsAnObjectFromTheRobotsCameraAndTheRobotTrainsIt) {
  const unsigned port = FreePort();
  const std::string digest = DigestPassword("pw");
  WriteFileText(m_home.File("orvo.ini"),
                "[orvo]\r\nCameraUseSpecifc=1\r\nCameraName=Simulated Camera (vision)\r\n"
                "CameraResolutionPreset=3\r\nPreferredDistanceUnits=3\r\nRCType=1\r\nRCPort=" +
                    std::to_string(port) + "\r\nRCPassword=" + digest + "\r\n");
  auto environment = testing::ProgramEnvironment(s_server->Display(), m_simulator->PortPath(), m_home.Path(),
                                                 m_runtime.Path());
  environment["ORVO_SIM_CAMERA"] = m_world->SocketPath();
  m_program = std::make_unique<ChildProcess>(std::vector<std::string>{ORVO_PROGRAM}, environment);
  ASSERT_FALSE(testing::WaitForWindow(*s_server, *m_program, "Orvodesk - [Untitled]", kLimit).empty());

  ChildProcess controller({"/usr/bin/python3", LIBRARY_PEER_SCRIPT, "add-snapshot", std::to_string(port), digest},
                          {});
  const std::optional<int> status = controller.WaitFor(kLimit * 2);
  ASSERT_TRUE(status) << "the controller did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

  // The robot's index holds the object, trained; its picture is the saved BMP file.
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileText(m_home.File("objects/orvolib.ini")).find("Entry0=Remote|objects\\Remote.bmp|1|") !=
           std::string::npos;
  })) << ReadFileText(m_home.File("objects/orvolib.ini"));
  ASSERT_TRUE(FileExists(m_home.File("objects/Remote.bmp")));
  EXPECT_EQ(ReadFileText(m_home.File("objects/Remote.bmp")).substr(0, 2), "BM");
  // The robot made its library identity once and kept it.
  EXPECT_NE(ReadFileText(m_home.File("orvo.ini")).find("RCServerGUID="), std::string::npos);
}

}  // namespace
}  // namespace orvo::app::ui
