#include "app/app_object/instance_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;
using platform::PlainLoopDispatcher;
using platform::testing::TempDir;

// Each test has its own runtime folder and program folder.
class InstanceChannelTest : public ::testing::Test {
 protected:
  InstanceChannelTest() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) m_oldRuntime = old;
    ::chmod(m_runtime.Path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
  }
  ~InstanceChannelTest() override {
    if (m_oldRuntime) {
      ::setenv("XDG_RUNTIME_DIR", m_oldRuntime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // A later copy's check on its own thread while this (GUI) thread pumps the dispatcher.
  SingleInstance LaterCopy(const std::string& file, PlainLoopDispatcher& gui) {
    PlainLoopDispatcher unused;
    auto later = std::async(std::launch::async, [&] {
      return CheckSingleInstance(m_program.Path(), file, unused, std::chrono::milliseconds(20000));
    });
    while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      gui.WaitAndPump(std::chrono::milliseconds(10));
    }
    return later.get();
  }

  TempDir m_runtime;
  TempDir m_program;
  std::optional<std::string> m_oldRuntime;
};

TEST_F(InstanceChannelTest, PathsArePrivateAndNamedAfterTheProgramFolder) {
  const InstancePathsResult a = InstancePathsFor(m_program.Path());
  const InstancePathsResult b = InstancePathsFor(m_program.Path() + "/.");
  ASSERT_TRUE(a.paths);
  ASSERT_TRUE(b.paths);
  EXPECT_EQ(a.paths->socketFile, b.paths->socketFile);  // the same folder, spelt another way
  EXPECT_EQ(a.paths->socketFile.rfind(m_runtime.Path() + "/orvo-", 0), 0u);
  TempDir other;
  EXPECT_NE(InstancePathsFor(other.Path()).paths->socketFile, a.paths->socketFile);
}

TEST_F(InstanceChannelTest, LaterCopyHandsItsFileToTheRunningOne) {
  PlainLoopDispatcher gui;
  SingleInstance first = CheckSingleInstance(m_program.Path(), "", gui);
  ASSERT_EQ(first.check, InstanceCheck::OnlyCopy);
  ASSERT_TRUE(first.server && first.server->Listening());

  std::vector<std::string> seen;
  gui.SetHandler(MessageKind::WM_APP_EXCLUSION, [&](GuiMessage&) -> std::intptr_t {
    seen.push_back("front");
    return kAppExclusionAnswer;
  });
  gui.SetHandler(MessageKind::WM_COPYDATA, [&](GuiMessage& message) -> std::intptr_t {
    seen.push_back("file " + std::to_string(message.wParam) + " " + message.text);
    return 1;
  });

  const SingleInstance withFile = LaterCopy("/data/patrol.rbt", gui);
  EXPECT_EQ(withFile.check, InstanceCheck::HandedOver);
  EXPECT_EQ(withFile.copyDataAnswer, 1);
  EXPECT_FALSE(withFile.server);
  const SingleInstance withoutFile = LaterCopy("", gui);
  EXPECT_EQ(withoutFile.check, InstanceCheck::HandedOver);
  EXPECT_EQ(withoutFile.copyDataAnswer, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"front", "file 0 /data/patrol.rbt", "front"}));
}

// The running copy asks a question before it opens the file (save the set it has?): the later
// copy is told at once that the window answered and the file was handed over.
TEST_F(InstanceChannelTest, FileHandedToACopyThatAsksFirstIsReportedHandedOver) {
  PlainLoopDispatcher gui;
  SingleInstance first = CheckSingleInstance(m_program.Path(), "", gui);
  ASSERT_EQ(first.check, InstanceCheck::OnlyCopy);
  PlainLoopDispatcher unused;
  std::future<SingleInstance> later;
  gui.SetHandler(MessageKind::WM_APP_EXCLUSION, [](GuiMessage&) -> std::intptr_t { return kAppExclusionAnswer; });
  gui.SetHandler(MessageKind::WM_COPYDATA, [&](GuiMessage&) -> std::intptr_t {
    later.wait();  // the user answers only after the later copy has given up waiting
    return 1;
  });
  later = std::async(std::launch::async, [&] {
    return CheckSingleInstance(m_program.Path(), "/data/patrol.rbt", unused, std::chrono::milliseconds(300));
  });
  while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    gui.WaitAndPump(std::chrono::milliseconds(10));
  }
  const SingleInstance result = later.get();
  EXPECT_EQ(result.check, InstanceCheck::HandedOver);
  EXPECT_EQ(result.copyDataAnswer, kCopyDataPending);
}

TEST_F(InstanceChannelTest, RunningCopyWithoutAWindowYetDoesNotAnswer) {
  PlainLoopDispatcher gui;
  SingleInstance first = CheckSingleInstance(m_program.Path(), "", gui);
  ASSERT_EQ(first.check, InstanceCheck::OnlyCopy);
  // No handler: the main window does not exist yet.
  const SingleInstance later = LaterCopy("/data/patrol.rbt", gui);
  EXPECT_EQ(later.check, InstanceCheck::NoAnswer);
}

TEST_F(InstanceChannelTest, LockAndSocketFilesGoWhenTheRunningCopyEndsAndAStaleSocketIsReplaced) {
  PlainLoopDispatcher gui;
  const InstancePaths paths = *InstancePathsFor(m_program.Path()).paths;
  {
    SingleInstance first = CheckSingleInstance(m_program.Path(), "", gui);
    ASSERT_EQ(first.check, InstanceCheck::OnlyCopy);
  }
  struct stat info {};
  EXPECT_NE(::stat(paths.socketFile.c_str(), &info), 0);  // both removed at the end
  EXPECT_NE(::stat(paths.lockFile.c_str(), &info), 0);

  // A copy that died left its socket file: the next one starts all the same.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, paths.socketFile.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  SingleInstance next = CheckSingleInstance(m_program.Path(), "", gui);
  EXPECT_EQ(next.check, InstanceCheck::OnlyCopy);
  EXPECT_TRUE(next.server->Listening());
}

TEST_F(InstanceChannelTest, ServerStopsWhileTheGuiNeverAnswers) {
  PlainLoopDispatcher gui;
  SingleInstance first = CheckSingleInstance(m_program.Path(), "", gui);
  gui.SetHandler(MessageKind::WM_APP_EXCLUSION, [](GuiMessage&) -> std::intptr_t { return kAppExclusionAnswer; });
  // A later copy connects, but the GUI thread never pumps: the server thread waits in its send.
  PlainLoopDispatcher unused;
  auto later = std::async(std::launch::async, [&] {
    return CheckSingleInstance(m_program.Path(), "/a.rbt", unused, std::chrono::milliseconds(20000));
  });
  while (gui.Pending() == 0) std::this_thread::yield();
  first.server.reset();  // must not hang: the send is withdrawn and the thread joined
  EXPECT_EQ(later.get().check, InstanceCheck::NoAnswer);
}

}  // namespace
}  // namespace orvo::app
