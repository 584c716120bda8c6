/*
 * Exercises the message queue from its GUI thread, which is the test's own thread because it
 * creates the dispatcher, against helper threads that post or send. Plain variables such as
 * `seen`, `handled` and `result` need no lock: handlers run on the GUI thread, and a helper's
 * result is read after its join. A test with a sending thread must pump, stop or close before it
 * joins, since the sender stays blocked until one of these happens.
 */
#include "platform/plain_loop_dispatcher.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/event.h"

namespace orvo::platform {
namespace {

using namespace std::chrono_literals;

// Long enough never to pass on a working machine; the tests wait for events, not for time.
constexpr auto kSafetyTimeout = 10s;

// The count rises with each payload built and falls with each one destroyed, so 0 means that none
// is left.
struct Counted final : MessagePayload {
  explicit Counted(std::atomic<int>& liveCount) : live(liveCount) { ++live; }
  ~Counted() override { --live; }
  std::atomic<int>& live;
};

// Fixes the numbers as offsets from 0x0400 (WM_USER), so that renumbering one of these kinds shows
// up as a failure; a value without a name, such as 1234, is printed as a plain number.
TEST(MessageKinds, KeepTheWindowMessageNumbers) {
  EXPECT_EQ(static_cast<int>(MessageKind::WM_VISION_FRAME), 0x0400 + 101);
  EXPECT_EQ(static_cast<int>(MessageKind::WM_LOG_LINE), 0x0400 + 117);
  EXPECT_EQ(static_cast<int>(MessageKind::WM_API_EVENTS), 0x0400 + 121);
  EXPECT_EQ(MessageKindName(MessageKind::WM_LOG_LINE), "WM_LOG_LINE (WM_USER+117)");
  EXPECT_EQ(MessageKindName(static_cast<MessageKind>(1234)), "message 1234");
}

TEST(PlainLoopDispatcher, PostedMessagesAreHandledInOrderOnTheGuiThread) {
  PlainLoopDispatcher dispatcher;
  std::vector<std::string> seen;
  dispatcher.SetHandler(MessageKind::WM_API_LINE, [&](GuiMessage& m) {
    EXPECT_TRUE(dispatcher.IsGuiThread());
    seen.push_back(m.text + ":" + std::to_string(m.wParam));
    return 0;
  });
  std::thread poster([&] {
    EXPECT_FALSE(dispatcher.IsGuiThread());
    for (int i = 0; i < 3; ++i) {
      GuiMessage message(MessageKind::WM_API_LINE, "line");
      message.wParam = i;
      EXPECT_TRUE(dispatcher.Post(std::move(message)));
    }
  });
  poster.join();
  EXPECT_TRUE(seen.empty());  // nothing runs until the GUI thread pumps
  EXPECT_EQ(dispatcher.PumpMessages(), 3u);
  EXPECT_EQ(seen, (std::vector<std::string>{"line:0", "line:1", "line:2"}));
}

TEST(PlainLoopDispatcher, PayloadsAreOwnedAndFreedWithUnhandledMessages) {
  std::atomic<int> live{0};
  {
    PlainLoopDispatcher dispatcher;
    int handled = 0;
    dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage& m) {
      EXPECT_NE(m.PayloadAs<Counted>(), nullptr);
      ++handled;
      return 0;
    });
    // One payload goes to a kind with a handler and one to a kind without; pumping must bring the
    // count from 2 to 0 either way.
    for (const auto kind : {MessageKind::WM_VISION_FRAME, MessageKind::WM_TAKE_PHOTO}) {
      GuiMessage message(kind);
      message.payload = std::make_unique<Counted>(live);
      dispatcher.Post(std::move(message));
    }
    EXPECT_EQ(live, 2);
    dispatcher.PumpMessages();  // the photo message has no handler: dropped, payload freed
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(live, 0);
    // This one is not pumped, so the dispatcher's destructor is what has to free it.
    GuiMessage queued(MessageKind::WM_VISION_FRAME);
    queued.payload = std::make_unique<Counted>(live);
    dispatcher.Post(std::move(queued));
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);  // freed with the dispatcher
}

TEST(PlainLoopDispatcher, SendWaitsForTheHandlersResult) {
  PlainLoopDispatcher dispatcher;
  dispatcher.SetHandler(MessageKind::WM_SNAPSHOT_TAKEN,
                        [](GuiMessage& m) { return m.wParam * 2; });
  EXPECT_EQ(dispatcher.Send(GuiMessage(MessageKind::WM_SNAPSHOT_TAKEN, 4)), 8);  // GUI thread

  std::optional<std::intptr_t> result;
  std::thread sender(
      [&] { result = dispatcher.Send(GuiMessage(MessageKind::WM_SNAPSHOT_TAKEN, 21)); });
  // WaitAndPump gives 0 if the timeout passes first, so the loop goes on until the sender's
  // message has been handled.
  while (dispatcher.WaitAndPump(kSafetyTimeout) == 0) {
  }
  sender.join();
  EXPECT_EQ(result, 42);
}

TEST(PlainLoopDispatcher, StopFlagAbortsASendThatIsNotHandledYet) {
  PlainLoopDispatcher dispatcher;
  int handled = 0;
  dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [&](GuiMessage&) { return ++handled; });
  std::stop_source stop;
  Event sent(Event::Mode::Manual);
  std::optional<std::intptr_t> result = 99;
  std::thread camera([&] {
    // Set before Send, so the stop may arrive before the message is queued or after; both ways
    // Send withdraws it and returns nullopt, which replaces the 99.
    sent.Set();
    result = dispatcher.Send(GuiMessage(MessageKind::WM_VISION_FRAME), stop.get_token());
  });
  ASSERT_TRUE(sent.WaitFor(kSafetyTimeout));
  // The GUI thread is busy elsewhere (say, stopping the camera) and raises the stop flag.
  stop.request_stop();
  camera.join();
  EXPECT_EQ(result, std::nullopt);
  dispatcher.PumpMessages();
  EXPECT_EQ(handled, 0);  // withdrawn, never handled
}

TEST(PlainLoopDispatcher, ClosedDispatcherRefusesAndReleasesSenders) {
  PlainLoopDispatcher dispatcher;
  dispatcher.SetHandler(MessageKind::WM_VISION_FRAME, [](GuiMessage&) { return 1; });
  std::optional<std::intptr_t> result = 99;
  std::thread sender([&] { result = dispatcher.Send(GuiMessage(MessageKind::WM_VISION_FRAME)); });
  while (dispatcher.Pending() == 0) std::this_thread::yield();
  // Pending has shown the message queued, so this tests Close against a sender already waiting,
  // not one refused on entry.
  dispatcher.Close();
  sender.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_FALSE(dispatcher.Post(GuiMessage(MessageKind::WM_LOG_LINE, "late")));
  EXPECT_EQ(dispatcher.Send(GuiMessage(MessageKind::WM_VISION_FRAME)), 1);  // GUI thread: direct
}

TEST(PlainLoopDispatcher, RunHandlesMessagesUntilQuit) {
  PlainLoopDispatcher dispatcher;
  int handled = 0;
  dispatcher.SetHandler(MessageKind::WM_API_EVENTS, [&](GuiMessage&) {
    // Quit comes from inside the last handler: the flag stays set until Run looks at it after the
    // pump, so exactly 50 are handled.
    if (++handled == 50) dispatcher.Quit();
    return 0;
  });
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i) dispatcher.Post(GuiMessage(MessageKind::WM_API_EVENTS));
  });
  dispatcher.Run();
  poster.join();
  EXPECT_EQ(handled, 50);
}

TEST(PlainLoopDispatcher, HandlersMayPostAndSendToTheirOwnLoop) {
  PlainLoopDispatcher dispatcher;
  std::vector<int> order;
  dispatcher.SetHandler(MessageKind::WM_TAKE_PHOTO, [&](GuiMessage&) {
    order.push_back(1);
    // The post waits in the queue while the send below runs its handler nested in this one, which
    // gives the order 1, 2, 3.
    dispatcher.Post(GuiMessage(MessageKind::WM_RECORD_VIDEO));
    return dispatcher.Send(GuiMessage(MessageKind::WM_MOTION_STATUS)).value_or(-1);
  });
  dispatcher.SetHandler(MessageKind::WM_RECORD_VIDEO, [&](GuiMessage&) {
    order.push_back(3);
    return 0;
  });
  dispatcher.SetHandler(MessageKind::WM_MOTION_STATUS, [&](GuiMessage&) {
    order.push_back(2);
    return 7;
  });
  dispatcher.Post(GuiMessage(MessageKind::WM_TAKE_PHOTO));
  // 2, not 3: the nested send goes straight to its handler and is not counted by the pump.
  EXPECT_EQ(dispatcher.PumpMessages(), 2u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace orvo::platform
