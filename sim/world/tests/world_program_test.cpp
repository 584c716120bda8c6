// orvo-motorsim --world: prints the camera socket after its port, serves the room's pictures on
// it, and removes it when terminated; a bad world file stops it at once.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/sim_camera_protocol.h"
#include "platform/tests/temp_dir.h"
#include "platform/unique_fd.h"
#include "sim/tests/program_runner.h"
#include "sim/world/testing/closed_loop_rig.h"

namespace orvo::sim::world {
namespace {

namespace wire = vidgrab::simcamera;
using sim::testing::Program;

// Connects a stream socket to the Unix socket at `path`; an empty UniqueFd tells the caller that
// the connection failed.
platform::UniqueFd Connect(const std::string& path) {
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and one byte less than the array is copied, so the path stays
  // zero-terminated; a longer one would be cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return {};
  }
  return socket;
}

TEST(WorldProgram, ServesTheRoomsCamerasOnThePrintedSocket) {
  platform::testing::TempDir folder;
  const std::string socketPath = folder.Path() + "/camera.sock";
  Program program({"--world", testing::DefaultWorldPath(), "--camera-socket", socketPath,
                   "--camera-noise", "3", "--seed", "9"});
  ASSERT_TRUE(program.Started());
  // The lines must be read in the order they are printed: the port first, then the camera socket.
  // Having read the second, the test can connect.
  EXPECT_FALSE(program.NextLine().empty());  // the boards' port
  EXPECT_EQ(program.NextLine(), "camera: " + socketPath);

  platform::UniqueFd camera = Connect(socketPath);
  ASSERT_TRUE(camera);
  // The handshake comes before any frame: the client names a camera, a size and a rate, and the
  // answer has the same layout, with the status in the `camera` field.
  const auto hello = wire::EncodeHello({wire::kObstacleCamera, 160, 120, 30});
  ASSERT_TRUE(wire::SendAll(camera.Get(), hello.data(), hello.size()));
  std::uint8_t answerBytes[wire::kHelloBytes];
  ASSERT_TRUE(wire::ReceiveAll(camera.Get(), answerBytes, sizeof answerBytes));
  wire::Hello answer;
  ASSERT_TRUE(wire::DecodeHello(answerBytes, answer));
  EXPECT_EQ(answer.camera, wire::kStatusOk);
  EXPECT_EQ(answer.width, 160u);
  EXPECT_EQ(answer.height, 120u);
  EXPECT_EQ(answer.fps, 30u);
  // One buffer takes a header and its pixels: 160 * 120 * 3 = 57600 bytes after the header.
  std::vector<std::uint8_t> frame(wire::kFrameHeaderBytes + 160 * 120 * 3);
  // Each frame is asked for with a single byte. The second round shows that the connection goes on
  // serving after its first frame; it overwrites the buffer, so the header checked below is the
  // second one.
  for (std::uint64_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(wire::SendAll(camera.Get(), &wire::kFrameRequest, 1));
    ASSERT_TRUE(wire::ReceiveAll(camera.Get(), frame.data(), frame.size()));
  }
  EXPECT_GE(wire::GetU64(frame.data()), 1u);

  // The exit is awaited before the socket file is looked for, as it is removed during shutdown.
  // The client's descriptor is still open here, so a result of 0 from recv means that the other
  // end closed the stream.
  EXPECT_EQ(program.Finish(SIGTERM), 0);
  EXPECT_FALSE(std::filesystem::exists(socketPath));
  std::uint8_t more;
  EXPECT_EQ(::recv(camera.Get(), &more, 1, 0), 0);  // the stream ended
}

// --pose-log: the robot's true pose, a line every 100 ms: seconds, x, y, heading.
TEST(WorldProgram, WritesTheTruePoseToTheNamedFile) {
  platform::testing::TempDir folder;
  const std::string poseLog = folder.Path() + "/pose.txt";
  Program program({"--world", testing::DefaultWorldPath(), "--camera-socket",
                   folder.Path() + "/camera.sock", "--pose-log", poseLog});
  ASSERT_TRUE(program.Started());
  EXPECT_FALSE(program.NextLine().empty());  // the boards' port
  EXPECT_FALSE(program.NextLine().empty());  // the camera socket
  std::vector<std::array<double, 4>> lines;
  // Polls for at most 500 * 20 ms = 10 s and stops as soon as three lines are there. The file is
  // read from its beginning on each attempt, hence the clear(); a last line with fewer than four
  // numbers is not counted.
  for (int attempt = 0; attempt < 500 && lines.size() < 3; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines.clear();
    std::ifstream in(poseLog);
    std::array<double, 4> line{};
    while (in >> line[0] >> line[1] >> line[2] >> line[3]) lines.push_back(line);
  }
  EXPECT_EQ(program.Finish(SIGTERM), 0);
  ASSERT_GE(lines.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    // The default room's start pose; the robot stands still.
    EXPECT_DOUBLE_EQ(lines[i][1], 0.0);
    EXPECT_DOUBLE_EQ(lines[i][2], -100.0);
    EXPECT_DOUBLE_EQ(lines[i][3], 90.0);
    // Time must strictly increase from line to line, while the pose stays the same.
    if (i > 0) {
      EXPECT_GT(lines[i][0], lines[i - 1][0]);
    }
  }
  // A file that cannot be written stops the program at once.
  Program unwritable({"--world", testing::DefaultWorldPath(), "--pose-log",
                      folder.Path() + "/missing/pose.txt"});
  // The folder `missing` is never created, so the log cannot be opened.
  ASSERT_TRUE(unwritable.Started());
  EXPECT_EQ(unwritable.Finish(), 1);
}

TEST(WorldProgram, ABadWorldFileStopsItAtOnce) {
  Program missing({"--world", "/nonexistent/room.world"});
  ASSERT_TRUE(missing.Started());
  // Exit status 1 stands for a file that cannot be used, 2 for a bad command line: the slip of 2
  // below is over its limit of 0.5.
  EXPECT_EQ(missing.Finish(), 1);
  Program badValue({"--world", testing::DefaultWorldPath(), "--slip", "2"});
  ASSERT_TRUE(badValue.Started());
  EXPECT_EQ(badValue.Finish(), 2);
}

}  // namespace
}  // namespace orvo::sim::world
