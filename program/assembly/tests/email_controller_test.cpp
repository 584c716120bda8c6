// Email on a robot with a controller logged in: the run engine's remote-control link is the real
// remote control, its server on loopback and the controller played by the test. While the
// controller is there, an email set-up problem goes to the log (nobody would close a message
// box on the robot); once it has gone, the problem is shown again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/password_digest.h"
#include "behaviors/email_behaviors.h"
#include "behaviors/tests/run_engine_fixture.h"
#include "behaviors/trigger_services.h"
#include "remote/remote_control.h"
#include "remote/remote_ticker.h"
#include "remote/tests/recording_remote_host.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::behaviors::testing {
namespace {

using remote::testing::ConnectLoopback;
using remote::testing::PacketBytes;
using remote::testing::ReadPacket;
using remote::testing::WriteBytes;

// A robot whose server listens on a free loopback port, password "pw".
class ServerSettings final : public app::RemoteControlSettings {
 public:
  void RegisterSettings(app::CSettingsRegistry&) override {}
  int RCType() const override { return remote::kRCTypeServer; }
  std::string RCServerIP() const override { return "127.0.0.1"; }
  unsigned RCPort() const override { return 0; }
  std::string RCPassword() const override { return app::DigestPassword("pw"); }
};

// A robot opens no wait dialogs.
class NoDialogs final : public remote::RemoteDialogs {
 public:
  int RunConnecting(const std::string&, const std::function<void(remote::WaitDialog*)>&) override {
    return remote::kDialogCancel;
  }
  std::optional<std::string> RunEnterPassword(const std::string&) override { return std::nullopt; }
  int RunDisconnecting(const std::function<void(remote::WaitDialog*)>&,
                       std::optional<std::chrono::milliseconds>) override {
    return remote::kDialogCancel;
  }
};

class EmailWithControllerTest : public BehaviorSetTest {
 protected:
  ~EmailWithControllerTest() override { control.Shutdown(); }

  bool Logged(const std::string& text) const {
    const auto lines = log.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  remote::testing::RemoteHarness harness;
  ServerSettings settings;
  NoDialogs dialogs;
  remote::ManualTickTimer timer;
  remote::testing::RecordingRemoteHost remoteHost;
  remote::CRemoteControl control{remote::RemoteControlEnvironment{
      harness.Dispatcher(), prompts, dialogs, &settings, folder.Path() + "/", &timer, {}}};
  LogCapture log;
  platform::VirtualClock clock;
  RecordedVision vision;
  CTriggerOnlyServices services;
  CRunEngine engine{TestRunEngineEnvironment(set, prompts, library, clock, vision), nullptr, &services, &control};
  // No SMTP server set: starting outgoing email is a set-up problem.
  CEmailBehaviors mail{EmailEnvironment{.behaviors = set,
                                        .engine = engine,
                                        .prompts = prompts,
                                        .settings = [] { return EmailSetup{.from = "robot@example.org"}; },
                                        .runSendingDialog = nullptr,
                                        .refusedHost = {},
                                        .prepareAccount = nullptr}};
};

TEST_F(EmailWithControllerTest, SetUpProblemsAreLoggedWhileAControllerIsLoggedIn) {
  control.AttachHost(&remoteHost);
  control.ConnectRemoteControl(false);
  ASSERT_TRUE(control.Server().WaitListening(std::chrono::seconds(20)));
  platform::UniqueFd controller = ConnectLoopback(control.Server().ListeningPort());
  WriteBytes(controller.Get(), PacketBytes(app::RP_LOGIN, remote::EncodeText("20 " + settings.RCPassword())));
  const auto accepted = ReadPacket(controller.Get());
  ASSERT_TRUE(accepted);
  ASSERT_EQ(accepted->first, app::RP_LOGIN_ACCEPTED);
  ASSERT_TRUE(harness.PumpUntil([&] { return engine.ControllerConnected(); }));

  mail.StartEmail(true, false);
  EXPECT_TRUE(prompts.Texts().empty());
  EXPECT_TRUE(Logged("Your Email Settings are not complete for sending mail."));
  mail.StopEmail();

  controller.Close();  // the controller goes away
  ASSERT_TRUE(harness.PumpUntil([&] { return !engine.ControllerConnected(); }));
  log.Clear();
  mail.StartEmail(true, false);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kSendingIncompleteText});
  EXPECT_FALSE(Logged("Your Email Settings"));
  mail.StopEmail();
}

}  // namespace
}  // namespace orvo::behaviors::testing
