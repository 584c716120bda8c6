// A robot's camera answering a controller's colour snapshot request; the controller is a plain
// socket speaking the protocol.

#include <gtest/gtest.h>

#include "app/tests/scripted_prompts.h"
#include "remote/remote_client.h"
#include "remote/remote_control.h"
#include "remote/tests/library_test_support.h"
#include "remote/tests/recording_remote_host.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;

// The seed shifts every byte, so the frames a test makes differ in content as well as in size, and
// a mix-up between two of them shows. With seed 1 row 0 starts 1, 8, 15 and row 1 starts 14, 21,
// 28; larger sums wrap at 256.
CDib24Bitmap Frame(int width, int height, std::uint8_t seed) {
  CDib24Bitmap frame(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) frame.TopRow(y)[x] = static_cast<std::uint8_t>(seed + x * 7 + y * 13);
  }
  return frame;
}

class RobotColorSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.type = kRCTypeServer;
    control.AttachHost(&remoteHost);
    control.ConnectRemoteControl(false);
    ASSERT_TRUE(control.Server().WaitListening(std::chrono::seconds(20)));
    controller.Connect(control.Server().ListeningPort(), "127.0.0.1", settings.digest);
    // Each end reaches the established state on its own, so both are awaited before a test sends a
    // request.
    ASSERT_TRUE(harness.PumpUntil([&] {
      return controller.State() == CRemoteConnection::kEstablished &&
             control.Server().State() == CRemoteConnection::kEstablished;
    }));
    // Attached after the login, so that no library listing comes in between.
    control.AttachLibraryHost(&host);
    // The hook counts the request and delivers no frame, so the request stays pending until the
    // test calls OnSnapshotTaken itself.
    host.snapshot = [&] { ++snapshotsAsked; };
  }
  // The library host is declared after `control` and so is destroyed before it; detaching it here
  // keeps `control` from holding a pointer to a dead object.
  void TearDown() override {
    controller.Stop();
    control.AttachLibraryHost(nullptr);
  }

  // The next snapshot answer the controller receives (other packets are skipped).
  std::pair<std::uint32_t, std::vector<std::uint8_t>> NextAnswer() {
    // RP_NONE remains when pumping ends without an answer. The pump's result is not checked here,
    // so the caller's comparison of the type reports the failure.
    std::pair<std::uint32_t, std::vector<std::uint8_t>> answer{RP_NONE, {}};
    harness.PumpUntil([&] {
      // Returning at the first answer leaves later packets in the queue, so the next call finds
      // the next answer in arrival order.
      while (auto packet = controller.PopReceived()) {
        switch (packet->Type()) {
          case RP_COLOR_SNAPSHOT:
          case RP_COLOR_SNAPSHOT_FAILED:
          case RP_OBJECT_SNAPSHOT:
          case RP_OBJECT_SNAPSHOT_FAILED:
            answer = {packet->Type(), {packet->Data().begin(), packet->Data().end()}};
            return true;
          default:
            break;
        }
      }
      return false;
    });
    return answer;
  }

  // `control` is built from the harness, prompts, dialogs and settings, so these must stay
  // declared before it.
  RemoteHarness harness;
  app::testing::ScriptedPrompts prompts;
  NoDialogs dialogs;
  TestSettings settings;
  RecordingRemoteHost remoteHost;
  CRemoteControl control{RemoteControlEnvironment{harness.Dispatcher(), prompts, dialogs, &settings,
                                                  harness.Dir().Path() + "/", nullptr, {}, nullptr}};
  LibraryHost host{harness.Dir().Path() + "/", prompts};
  platform::PlainLoopDispatcher controllerSide;  // the controller's messages are never handled
  CRemoteClient controller{controllerSide};
  int snapshotsAsked = 0;
};

TEST_F(RobotColorSnapshotTest, AColourRequestTakesTheNextFrameBeforeAnEarlierObjectRequest) {
  controller.SendPacket(RP_OBJECT_SNAPSHOT_REQUEST, {});
  controller.SendPacket(RP_COLOR_SNAPSHOT_REQUEST, {});
  // Both requests must have been handled before the first frame is offered, or that frame could
  // meet a single pending request and prove nothing about their order.
  ASSERT_TRUE(harness.PumpUntil([&] { return snapshotsAsked == 2; }));
  const CDib24Bitmap first = Frame(5, 3, 1);
  const CDib24Bitmap second = Frame(7, 2, 90);
  EXPECT_TRUE(control.Library().OnSnapshotTaken(first));
  EXPECT_TRUE(control.Library().OnSnapshotTaken(second));
  EXPECT_FALSE(control.Library().OnSnapshotTaken(first)) << "nothing is pending any more";

  const auto colour = NextAnswer();
  ASSERT_EQ(colour.first, RP_COLOR_SNAPSHOT);
  CDib24Bitmap received;
  // 99 is a value the parser has to overwrite, so the check for 0 shows that the tag was really
  // read from the packet.
  std::uint32_t tag = 99;
  ASSERT_TRUE(received.ParseTagged(PacketView{RP_COLOR_SNAPSHOT, colour.second}, &tag));
  EXPECT_EQ(tag, 0u);
  EXPECT_EQ(received, first);
  const auto object = NextAnswer();
  ASSERT_EQ(object.first, RP_OBJECT_SNAPSHOT);
  ASSERT_TRUE(received.ParseTagged(PacketView{RP_OBJECT_SNAPSHOT, object.second}, &tag));
  EXPECT_EQ(received, second);
  EXPECT_EQ(control.Library().StillImage(), second);
}

// A change of the remote-control mode drops the requests still waiting for a frame: the next
// snapshot is this robot's own again.
TEST_F(RobotColorSnapshotTest, AModeSwitchDropsTheRequestsWaitingForAFrame) {
  controller.SendPacket(RP_OBJECT_SNAPSHOT_REQUEST, {});
  controller.SendPacket(RP_COLOR_SNAPSHOT_REQUEST, {});
  ASSERT_TRUE(harness.PumpUntil([&] { return snapshotsAsked == 2; }));
  // The mode stays the same as in SetUp; calling this again is enough to drop both requests, so
  // the frame below is claimed by neither.
  control.ConnectRemoteControl(false);
  EXPECT_FALSE(control.Library().OnSnapshotTaken(Frame(4, 4, 0)));
  EXPECT_TRUE(control.Library().StillImage().IsEmpty());
}

// With the hook empty, LibraryHost::TakeSnapshot returns false, and the robot has to answer with
// the failure packet instead of waiting for a frame.
TEST_F(RobotColorSnapshotTest, WithoutACameraTheColourRequestFailsAtOnce) {
  host.snapshot = nullptr;
  controller.SendPacket(RP_COLOR_SNAPSHOT_REQUEST, {});
  EXPECT_EQ(NextAnswer().first, RP_COLOR_SNAPSHOT_FAILED);
  EXPECT_FALSE(control.Library().OnSnapshotTaken(Frame(4, 4, 0))) << "the failed request is not pending";
}

}  // namespace
}  // namespace orvo::remote
