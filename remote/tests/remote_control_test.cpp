// The main window's remote control: both dispatchers against a recording host, the robot's
// watchdog stepped tick by tick, and the controlling PC's connect, retries and dialogs against
// a robot played by the test on loopback.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/password_digest.h"
#include "app/tests/scripted_prompts.h"
#include "platform/little_endian.h"
#include "remote/local_sound_file.h"
#include "remote/remote_control.h"
#include "remote/remote_file_packet.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;
using platform::MessageKind;
using platform::UniqueFd;

// Records each call as a short line.
class RecordingHost final : public RemoteControlHost {
 public:
  // The lines stand in call order, and tests compare slices of them, so both a missing and a
  // surplus call fail a row. The plain queries, the two name lists and SendRobotSettings leave no
  // line.
  std::vector<std::string> calls;
  // Tests set this by hand, because the recorded calls do not change it: after "Run" it is still
  // what the test left. The rows below use 0 for stopped, 1 and 2 while a behaviour is being
  // tried, and 3 for running.
  int runState = 0;
  bool sound = true;
  bool still = false;
  bool armable = true;
  // With 3 entries the valid feature indices are 0 to 2; the feature request test asks on both
  // sides of that edge.
  std::uint32_t libraryCount = 3;

  int RunState() const override { return runState; }
  void StopBehaviors() override { calls.push_back("Stop"); }
  // The contents go into the line in full, so that a test can compare a received behaviour set
  // byte for byte with the one that was sent.
  void ReceiveBehaviors(const RemoteFileHeader& file) override {
    calls.push_back("Behaviors " + std::string(file.contents.begin(), file.contents.end()));
  }
  void SelectBehavior(int slot) override { calls.push_back("Select " + std::to_string(slot)); }
  void TryBehavior() override { calls.push_back("TryIt"); }
  bool ArmBehaviors() override { calls.push_back("Arm"); return armable; }
  void RunBehaviors() override { calls.push_back("Run"); }
  bool SoundEnabled() const override { return sound; }
  void SetSoundEnabled(bool on) override { calls.push_back("Sound " + std::to_string(on)); }
  void SetRecognitionEnabled(bool on) override { calls.push_back("Recognition " + std::to_string(on)); }
  void OnMotionStatus(int status) override { calls.push_back("Status " + std::to_string(status)); }
  void Drive(std::uint32_t bits) override { calls.push_back("Drive " + std::to_string(bits)); }
  void OnSpeechRecognized(const std::string& text) override { calls.push_back("Speech " + text); }
  std::pair<std::uint32_t, std::uint32_t> VisionViewSize() const override { return {320, 240}; }
  void ForceIndicators() override { calls.push_back("ForceIndicators"); }
  // Sends the key and the value as two encoded texts, one behind the other, in one packet. The
  // password is handed over unmasked here on purpose: the settings test expects a "*" at the
  // controller, so the masking has to happen between this call and the socket.
  void SendRobotSettings(PacketSink& connection) override {
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"CameraName", "cam"}, {"EmailPassword", "hunter2"}}) {
      auto data = EncodeText(key);
      const auto text = EncodeText(value);
      data.insert(data.end(), text.begin(), text.end());
      connection.SendPacket(RP_SETTING, data);
    }
  }
  // The data may hold a key and a value, but DecodeText gives the first text alone, so the
  // recorded line names the key and not the value.
  bool ReceiveRobotSetting(const PacketView& packet) override {
    calls.push_back("Setting " + DecodeText(packet.data));
    return true;
  }
  void SaveRobotSettings() override { calls.push_back("SaveSettings"); }
  std::vector<std::string> CameraNames() override { return {"Synthetic camera"}; }
  std::vector<std::string> VoiceNames() override { return {"System default", "en"}; }
  void SetSettingsBeingEdited(bool editing) override { calls.push_back("Editing " + std::to_string(editing)); }
  std::uint32_t LibraryCount() const override { return libraryCount; }
  // Answers with 16 bytes for whatever index it is given and checks no range itself, so a
  // "Features" line for an index past the library would show that the caller's check is gone.
  std::optional<std::vector<std::uint8_t>> ObjectFeatures(std::uint32_t index, std::string&) override {
    calls.push_back("Features " + std::to_string(index));
    return std::vector<std::uint8_t>(16, 1);
  }
  void Play(const std::string& file, const std::string& phrase) override { calls.push_back("Play " + file + "|" + phrase); }
  void ShowRemoteCameraView(const PacketView& packet) override { calls.push_back("View " + std::to_string(packet.type)); }
  void InvalidateView(int camera) override { calls.push_back("Invalidate " + std::to_string(camera)); }
  bool ShowingStill() const override { return still; }
  // A detection takes 48 bytes of packet data, so the 96 bytes sent in the controller test are
  // recorded as "Detections 2".
  void ShowRemoteDetections(const PacketView& packet) override {
    calls.push_back("Detections " + std::to_string(packet.data.size() / 48));
  }
  // The coordinates are cut to whole numbers to keep the line free of decimals; the test's 12 and
  // -5 pass through exactly.
  void ShowRobotPosition(double x, double y) override {
    calls.push_back("Position " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  void ShowBatteryStatus(double level, bool charging) override {
    calls.push_back("Battery " + std::to_string(int(level * 100)) + " " + std::to_string(charging));
  }
  void EndRemoteTryIt() override { calls.push_back("TryItDone"); }
  void ShowBehaviorsCompleted() override { calls.push_back("Completed"); }
  void SetRemoteViewSize(std::uint32_t w, std::uint32_t h) override {
    calls.push_back("ViewSize " + std::to_string(w) + "x" + std::to_string(h));
  }
};

// Holds the settings in plain fields that a test writes before it connects. SetPassword keeps the
// digest and drops the text, so RCPassword returns the same form that a login packet carries after
// "20 ".
class TestSettings final : public RemoteControlSettings {
 public:
  int type = 0;
  std::string address = "127.0.0.1";
  // The robot tests leave this at 0 and connect to the port that ListeningPort() reports; the
  // client tests put the port of their own socket here.
  unsigned port = 0;
  std::string digest;
  void RegisterSettings(CSettingsRegistry&) override {}
  int RCType() const override { return type; }
  std::string RCServerIP() const override { return address; }
  unsigned RCPort() const override { return port; }
  std::string RCPassword() const override { return digest; }
  void SetPassword(const std::string& password) override { digest = DigestPassword(password); }
};

// Runs the wait dialogs by pumping the GUI thread until they are ended; `onOpen` lets a test act
// while one is open.
class ScriptedDialogs final : public RemoteDialogs, public WaitDialog {
 public:
  explicit ScriptedDialogs(RemoteHarness& harness) : m_harness(harness) {}
  std::vector<std::string> shown;
  // Answers for the password dialog, used front first. An empty queue answers nullopt, as does a
  // nullopt put in the queue, which stands for a user who gives no password.
  std::deque<std::optional<std::string>> passwords;
  // Keeps the limit of each disconnect dialog as the caller gave it, with nullopt for a wait that
  // was given no limit.
  std::vector<std::optional<std::chrono::milliseconds>> limits;
  std::function<void()> onOpen;

  int RunConnecting(const std::string& address, const std::function<void(WaitDialog*)>& opened) override {
    shown.push_back("Connecting " + address);
    return RunWait(opened);
  }
  std::optional<std::string> RunEnterPassword(const std::string& address) override {
    shown.push_back("Password " + address);
    if (passwords.empty()) return std::nullopt;
    auto answer = passwords.front();
    passwords.pop_front();
    return answer;
  }
  // The limit is recorded before the 20 second default replaces a missing one. A test can
  // therefore tell an unlimited wait from a limited one, while the test run itself never waits
  // without end.
  int RunDisconnecting(const std::function<void(WaitDialog*)>& opened,
                       std::optional<std::chrono::milliseconds> limit) override {
    shown.push_back("Disconnecting");
    limits.push_back(limit);
    return RunWait(opened, limit.value_or(std::chrono::seconds(20)));
  }
  // Stores the result and does not return from the dialog itself; RunWait sees it when its
  // condition is next checked. A result of 0 would not end the wait, because 0 means still open.
  void End(int result) override { m_result = result; }

 private:
  // Plays a modal dialog: it hands out the dialog pointer, pumps GUI messages until End is called
  // or the limit passes, then takes the pointer back with nullptr. Running out of time counts as a
  // cancel. The result is cleared before opened is called, so an End made from inside that
  // callback still counts and one from an earlier dialog does not.
  int RunWait(const std::function<void(WaitDialog*)>& opened,
              std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    m_result = 0;
    opened(this);
    // This runs after opened, so the caller already holds the dialog, and a message posted here is
    // handled while the dialog counts as open.
    if (onOpen) onOpen();
    const bool ended = m_harness.PumpUntil([&] { return m_result != 0; }, limit);
    opened(nullptr);
    return ended ? m_result : kDialogCancel;
  }
  RemoteHarness& m_harness;
  int m_result = 0;
};

// One remote control with scripted surroundings, used in both roles. The robot tests log a raw
// socket in through StartRobotWithController and drive it with FromController; the client tests
// set the address and port and call ConnectRemoteControl against a listener of their own.
class RemoteControlTest : public ::testing::Test {
 protected:
  // Called from the initializer of the control member, so whatever it refers to must be declared
  // above that member.
  RemoteControlEnvironment Environment() {
    return {harness.Dispatcher(), prompts, dialogs, &settings, harness.Dir().Path() + "/", &timer, {}, nullptr, &clock};
  }
  // A robot with a controller logged in over `controller`.
  void StartRobotWithController() {
    settings.type = kRCTypeServer;
    settings.digest = DigestPassword("pw");
    control.ConnectRemoteControl(false);
    // The port is known only once the robot listens, so this wait has to come before the connect
    // below. An ASSERT in a helper leaves just the helper; a test that calls it in a loop must
    // check HasFatalFailure itself.
    ASSERT_TRUE(control.Server().WaitListening(std::chrono::seconds(20)));
    controller = ConnectLoopback(control.Server().ListeningPort());
    WriteBytes(controller.Get(), PacketBytes(RP_LOGIN, EncodeText("20 " + settings.digest)));
    ASSERT_EQ(ReadPacket(controller.Get())->first, RP_LOGIN_ACCEPTED);
    // In a fresh fixture this line is the last one a login leaves at the host. Waiting for it
    // keeps the login's own lines out of the slices that tests take afterwards.
    ASSERT_TRUE(harness.PumpUntil([&] { return !host.calls.empty() && host.calls.back() == "ForceIndicators"; }));
    // The packet must be taken off the socket here, or the first ReadPacket of a test would get it
    // in place of the answer to its own request.
    const auto viewSize = ReadPacket(controller.Get());  // sent at login
    ASSERT_TRUE(viewSize);
    EXPECT_EQ(viewSize->first, RP_VIEW_SIZE);
    EXPECT_EQ(DecodeU32Pair(viewSize->second), (std::pair<std::uint32_t, std::uint32_t>{320, 240}));
  }
  // Sends a packet from the controller and waits until the robot has handled it.
  void FromController(std::uint32_t type, std::span<const std::uint8_t> data = {}) {
    // Packets of one connection are handled in the order sent, so once the marker's "Sound" line
    // is the last one, the packet before it is done, even if it was refused and left no line.
    // Without the marker a test could not tell "ignored" from "not handled yet".
    const std::size_t before = host.calls.size();
    WriteBytes(controller.Get(), PacketBytes(type, data));
    WriteBytes(controller.Get(), PacketBytes(RP_SOUND_STATE, EncodeU32(host.sound)));  // a marker
    ASSERT_TRUE(harness.PumpUntil([&] {
      return host.calls.size() > before && host.calls.back().rfind("Sound ", 0) == 0;
    }));
    // Taking the marker's line off again leaves just what the packet itself caused, so a start
    // index taken before this call stays valid.
    host.calls.pop_back();
  }
  // The start is a value of calls.size() taken earlier and must not be larger than the present
  // size, since the iterators are not checked.
  std::vector<std::string> CallsSince(std::size_t start) const {
    return {host.calls.begin() + static_cast<std::ptrdiff_t>(start), host.calls.end()};
  }

  // The order of these members matters: they are built from the top down and destroyed from the
  // bottom up. The dialogs refer to the harness, and the control refers to the harness, prompts,
  // dialogs, settings, timer and clock and holds the host, so it comes after them and is gone
  // before they are.
  RemoteHarness harness;
  app::testing::ScriptedPrompts prompts;
  ScriptedDialogs dialogs{harness};
  TestSettings settings;
  SteppedTickTimer timer;
  platform::VirtualClock clock;
  RecordingHost host;
  CRemoteControl control{Environment()};
  UniqueFd controller;

  void SetUp() override { control.AttachHost(&host); }
};

// Runs the rows against one robot over one connection. A row sets the host's state, sends a packet
// and compares the exact calls, where an empty list means that the packet had no effect on the
// host.
TEST_F(RemoteControlTest, TheRobotCarriesOutWhatItsControllerAsksWithinItsGuards) {
  StartRobotWithController();
  // The file must really exist in the folder that the control was given, because the name in a
  // play packet is checked against the file system before the host is asked to play it.
  const std::string soundFile = harness.Dir().File("beep.wav");
  platform::testing::WriteFileText(soundFile, "RIFF");
  struct Row {
    const char* what;
    int runState;
    bool sound;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::vector<std::string> calls;
    int watchdog;  // 1 on, 0 off, -1 as it was
  };
  // The watchdog's state carries over from row to row, so their order counts. "Drive 0" turns it
  // off, and the two refused drives after it then show that a refused packet does not turn it on
  // again.
  const std::vector<Row> rows = {
      {"drive", 0, true, RP_DRIVE, EncodeU32(4), {"Drive 4"}, 1},
      {"drive 0 disarms", 0, true, RP_DRIVE, EncodeU32(0), {"Drive 0"}, 0},
      {"drive while running", 3, true, RP_DRIVE, EncodeU32(4), {}, 0},
      {"drive too short", 0, true, RP_DRIVE, {4, 0}, {}, 0},
      {"speech while running", 3, true, RP_SPEECH, EncodeText("hello"), {"Speech hello"}, -1},
      {"speech while stopped", 0, true, RP_SPEECH, EncodeText("hello"), {}, -1},
      {"try it", 0, true, RP_TRY_IT, EncodeU32(5), {"Select 5", "TryIt"}, 1},
      {"try it slot 96", 0, true, RP_TRY_IT, EncodeU32(96), {}, -1},
      {"stop while trying", 1, true, RP_STOP, {}, {"Stop"}, -1},
      {"stop while stopped", 0, true, RP_STOP, {}, {}, -1},
      {"run", 0, true, RP_RUN, {}, {"Arm", "Run"}, 1},
      {"run while running", 3, true, RP_RUN, {}, {}, -1},
      {"recognition", 0, true, RP_RECOGNITION_STATE, EncodeU32(1), {"Recognition 1"}, -1},
      {"play file and phrase", 0, true, RP_PLAY, EncodeText("beep.wav\nhi"), {"Play beep.wav|hi"}, -1},
      {"play phrase", 0, true, RP_PLAY, EncodeText("\nhi there"), {"Play |hi there"}, -1},
      {"play without newline", 0, true, RP_PLAY, EncodeText("beep.wav"), {}, -1},
      {"play with sound off", 0, false, RP_PLAY, EncodeText("beep.wav\nhi"), {}, -1},
      {"play a device", 0, true, RP_PLAY, EncodeText("/dev/zero\nhi"), {"Play |hi"}, -1},
      {"play a URL", 0, true, RP_PLAY, EncodeText("http://example.invalid/a.wav\n"), {}, -1},
      {"setting", 0, true, RP_SETTING, EncodeText("CameraName"), {"Setting CameraName"}, -1},
      {"settings end", 0, true, RP_SETTINGS_END, {}, {"SaveSettings", "Editing 0"}, -1},
      {"a second login", 0, true, RP_LOGIN, EncodeText("20 x"), {}, -1},
      {"stop while running", 3, true, RP_STOP, {}, {"Stop"}, -1},
  };
  for (const Row& row : rows) {
    host.runState = row.runState;
    host.sound = row.sound;
    const std::size_t start = host.calls.size();
    FromController(row.type, row.data);
    EXPECT_EQ(CallsSince(start), row.calls) << row.what;
    if (row.watchdog >= 0) {
      EXPECT_EQ(control.Server().ReceiveIdleTimerEnabled(), row.watchdog == 1) << row.what;
    }
  }
  // A refused packet leaves no line at the host, so the log is what shows that it was refused for
  // the expected reason and not simply lost.
  for (const char* line : {"Received a malformed remote control packet of type 12",
                           "Received a behavior number out of range: 96",
                           "Refused to play /dev/zero: not a local sound file",
                           "Received an unexpected remote control packet of type 0"}) {
    EXPECT_TRUE(harness.Logged(line)) << line;
  }
}

// What a peer may name as a sound file: a regular local file is played; a local name that names
// nothing is left to the sound action, which reports it; anything else is refused at once.
TEST(LocalSoundName, RegularFilesPlayMissingOnesAreReportedOthersRefused) {
  platform::testing::TempDir folder;
  platform::testing::WriteFileText(folder.File("beep.wav"), "RIFF");
  const std::string programFolder = folder.Path() + "/";
  // The kinds differ in what the path meets. A device and a folder exist but are not regular
  // files, and beep.wav/inside leads through a file as if it were a folder; these are refused. A
  // plain name with nothing behind it is merely missing, also when it is written with a backslash.
  const std::pair<std::string, LocalSoundName> rows[] = {
      {"beep.wav", LocalSoundName::kRegularFile},
      {folder.File("beep.wav"), LocalSoundName::kRegularFile},
      {"sounds\\gone.wav", LocalSoundName::kMissing},
      {"gone.wav", LocalSoundName::kMissing},
      {"", LocalSoundName::kRefused},
      {"/dev/zero", LocalSoundName::kRefused},
      {"/tmp", LocalSoundName::kRefused},
      {"beep.wav/inside", LocalSoundName::kRefused},
      {"http://example.invalid/a.wav", LocalSoundName::kRefused},
  };
  for (const auto& [name, expected] : rows) {
    EXPECT_EQ(ClassifyLocalSoundName(name, programFolder), expected) << name;
    // The yes-or-no form must agree with the classification: it is true for a regular file and
    // false for both a missing and a refused name.
    EXPECT_EQ(IsLocalSoundFile(name, programFolder), expected == LocalSoundName::kRegularFile) << name;
  }
}

TEST_F(RemoteControlTest, TheSettingsServiceSendsEverythingInOrderButTheEmailPassword) {
  StartRobotWithController();
  FromController(RP_SETTINGS_REQUEST);
  std::vector<std::pair<std::uint32_t, std::string>> got;
  // Reads up to the end marker instead of a fixed count, so a surplus packet shows up in the
  // comparison below and is not left unread on the socket.
  while (got.empty() || got.back().first != RP_SETTINGS_END) {
    auto packet = ReadPacket(controller.Get());
    ASSERT_TRUE(packet);
    std::string text = DecodeText(packet->second);
    // The value starts behind the key and the zero byte that ends it. For "CameraName", which has
    // 10 characters, that is byte 11.
    if (packet->first == RP_SETTING) text += "=" + DecodeText(std::span(packet->second).subspan(text.size() + 1));
    got.emplace_back(packet->first, text);
  }
  const std::vector<std::pair<std::uint32_t, std::string>> expected = {
      {RP_SETTING, "CameraName=cam"},      {RP_SETTING, "EmailPassword=*"},
      {RP_CAMERA_NAME, "Synthetic camera"}, {RP_VOICE_NAME, "System default"},
      {RP_VOICE_NAME, "en"},                {RP_SETTINGS_END, ""}};
  EXPECT_EQ(got, expected);
  // FromController has already removed its marker line, so the last line is the one the settings
  // request caused.
  EXPECT_EQ(host.calls.back(), "Editing 1");

  // The "*" that comes back is never applied as the password.
  auto hidden = EncodeText(kEmailPasswordKey);
  const auto star = EncodeText("*");
  hidden.insert(hidden.end(), star.begin(), star.end());
  // The packet has the same shape as a real setting, so the missing "Setting" line is due to the
  // key and its "*" and not to a malformed packet.
  const std::size_t start = host.calls.size();
  FromController(RP_SETTING, hidden);
  EXPECT_TRUE(CallsSince(start).empty());
}

TEST_F(RemoteControlTest, FeatureRequestsOutsideTheLibraryGetAnEmptyError) {
  StartRobotWithController();
  // With 3 entries, 2 is the last valid index and 3 the first one past the end. The largest 32-bit
  // value would slip through a check that adds one to the index or compares it as a signed number.
  for (std::uint32_t index : {2u, 3u, 0xFFFFFFFFu}) {
    FromController(RP_FEATURES_REQUEST, EncodeU32(index));
    const auto answer = ReadPacket(controller.Get());
    ASSERT_TRUE(answer);
    if (index < host.libraryCount) {
      EXPECT_EQ(answer->first, RP_FEATURES);
      EXPECT_EQ(answer->second.size(), 16u);
    } else {
      EXPECT_EQ(answer->first, RP_FEATURES_ERROR) << index;
      EXPECT_EQ(DecodeText(answer->second), "");
    }
  }
}

// Calls Tick by hand in place of real time, so that the count of silent ticks is exact.
TEST_F(RemoteControlTest, TheWatchdogStopsADrivenRobotOnceAfterFifteenSilentTicks) {
  StartRobotWithController();
  FromController(RP_DRIVE, EncodeU32(4));
  ASSERT_TRUE(control.Server().ReceiveIdleTimerEnabled());
  const std::size_t start = host.calls.size();
  // One tick short of the limit. Pumping afterwards would deliver a stop that had been posted too
  // early.
  for (int i = 0; i < 14; ++i) control.Server().Tick();
  harness.Dispatcher().PumpMessages();
  EXPECT_TRUE(CallsSince(start).empty());
  control.Server().Tick();
  // The stop reaches the host through the GUI thread and not inside Tick, so the messages have to
  // be pumped before the calls are compared.
  ASSERT_TRUE(harness.PumpUntil([&] { return host.calls.size() > start; }));
  EXPECT_EQ(CallsSince(start), std::vector<std::string>{"Stop"});
  EXPECT_EQ(ReadPacket(controller.Get())->first, RP_SIGNAL_LOST);
  EXPECT_TRUE(harness.Logged("Stopping motion and behaviors due to absence of remote control signals"));
  EXPECT_FALSE(control.Server().ReceiveIdleTimerEnabled());
  // Three more full periods of 15 ticks. The watchdog turned itself off when it fired, so the
  // robot is not stopped, nor the controller told, again and again while the silence lasts.
  for (int i = 0; i < 45; ++i) control.Server().Tick();
  harness.Dispatcher().PumpMessages();
  EXPECT_EQ(CallsSince(start).size(), 1u);
  // The next drive arms it again.
  FromController(RP_DRIVE, EncodeU32(1));
  EXPECT_TRUE(control.Server().ReceiveIdleTimerEnabled());
}

// A logout ends the controller's drive by hand and nothing else: the behaviours go on. The
// logout may be handled while the link is up or, when the controller leaves at once, after.
TEST_F(RemoteControlTest, ALogoutEndsTheControllersDriveButNotTheBehaviours) {
  // Each row logs in anew on the same robot. The drive column says whether the controller drives
  // before the logout, and runState is the host's state when the logout arrives.
  struct Row {
    const char* what;
    int runState;
    bool drive;
    bool leaveAtOnce;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {"driving", 0, true, false, {"Drive 0"}},
      {"driving, leaving at once", 0, true, true, {"Drive 0"}},
      {"stopped", 0, false, false, {}},
      {"behaviours running", 3, true, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartRobotWithController();
    if (HasFatalFailure()) return;
    // A drive is refused while behaviours run, so it is sent in the stopped state and the row's
    // own state is set afterwards. The last row thereby has a drive behind it and running
    // behaviours in front of it, and must leave both alone.
    host.runState = 0;
    if (row.drive) FromController(RP_DRIVE, EncodeU32(4));
    host.runState = row.runState;
    const std::size_t start = host.calls.size();
    // The log keeps growing over the rows, so the search below starts at its present end;
    // otherwise the logout of an earlier row would satisfy the wait at once.
    const std::size_t logouts = harness.LogText().size();
    WriteBytes(controller.Get(), PacketBytes(RP_LOGOUT));
    if (row.leaveAtOnce) controller.Close();
    ASSERT_TRUE(harness.PumpUntil([&] {
      return harness.LogText().find("Remote control host has logged out", logouts) != std::string::npos;
    }));
    ASSERT_TRUE(control.Server().WaitListening(std::chrono::seconds(20)));
    controller.Close();
    // Waits until the old link has been wound up and then empties the message queue, so that a
    // wrong "Stop" caused by the closing link is already recorded when the calls are compared.
    ASSERT_TRUE(harness.PumpUntil([&] { return control.Server().State() == CRemoteConnection::kLoggingIn; }));
    harness.Dispatcher().PumpMessages();
    EXPECT_EQ(CallsSince(start), row.calls);
    if (!row.calls.empty()) EXPECT_FALSE(control.Server().ReceiveIdleTimerEnabled()) << "the drive's watchdog";
  }
}

// Only the end of a logged-in link stops the robot: hosts that connect and leave without a
// login, or after a refused one, change nothing.
TEST_F(RemoteControlTest, OnlyALoggedInControllerLeavingStopsTheRobot) {
  // The first departure is that of a logged-in controller and must stop the robot. The slice
  // compared at the end starts after it, so one more "Stop" from either stranger would fail the
  // test.
  StartRobotWithController();
  controller.Close();
  ASSERT_TRUE(harness.PumpUntil([&] { return !host.calls.empty() && host.calls.back() == "Stop"; }));
  const auto departures = [&] { return harness.CountLogged("Remote control host terminated connection"); };
  const std::size_t start = host.calls.size();
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    ASSERT_TRUE(control.Server().WaitListening(std::chrono::seconds(20)));
    // The count is taken before the stranger connects, so the wait below ends with this stranger's
    // departure and not with an earlier one.
    const std::size_t before = departures();
    UniqueFd stranger = ConnectLoopback(control.Server().ListeningPort());
    if (refused) {
      // A login in the right form whose digest does not match. The test waits for the refusal to
      // be logged before it closes, so that this round does not turn into a second plain
      // departure.
      WriteBytes(stranger.Get(), PacketBytes(RP_LOGIN, EncodeText("20 " + std::string(32, '0'))));
      ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged("Incorrect remote control password"); }));
    }
    stranger.Close();
    ASSERT_TRUE(harness.PumpUntil([&] { return departures() > before; }));
    harness.Dispatcher().PumpMessages();
  }
  EXPECT_EQ(CallsSince(start), std::vector<std::string>{});
}

// Hands packets straight to HandleClientPacket without any connection, so the calls can be
// compared as soon as it returns.
TEST_F(RemoteControlTest, TheControllerShowsWhatTheRobotReports) {
  struct Row {
    const char* what;
    int runState;
    bool still;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::vector<std::string> calls;
  };
  // Room for two detections of 48 bytes each.
  std::vector<std::uint8_t> twoEvents(96, 0);
  // The rows differ from the robot's side in places: "run" reaches the host without an "Arm" line,
  // and a still picture holds back the camera view but not the obstacle view. "Try it done" counts
  // in state 2 alone, so a late one cannot disturb a stopped or a running host.
  const std::vector<Row> rows = {
      {"view", 0, false, RP_VIEW_JPEG, {1, 2}, {"View 7"}},
      {"view under a still", 0, true, RP_VIEW_RAW, {1, 2}, {}},
      {"obstacle view under a still", 0, true, RP_OBSTACLE_VIEW_RAW, {1}, {"View 9"}},
      {"view stopped", 0, false, RP_VIEW_STOPPED, {}, {"Invalidate 0"}},
      {"obstacle view stopped", 0, false, RP_OBSTACLE_VIEW_STOPPED, {}, {"Invalidate 1"}},
      {"detections", 0, false, RP_DETECTIONS, twoEvents, {"Detections 2"}},
      {"position", 0, false, RP_POSITION, EncodePosition(12, -5), {"Position 12,-5"}},
      {"position too short", 0, false, RP_POSITION, EncodeU32Pair(1, 2), {}},
      {"battery", 0, false, RP_BATTERY, EncodeBattery(0.5, true), {"Battery 50 1"}},
      {"try it", 0, false, RP_TRY_IT, EncodeU32(7), {"Select 7", "TryIt"}},
      {"try it slot 96", 0, false, RP_TRY_IT, EncodeU32(96), {}},
      {"try it while running", 3, false, RP_TRY_IT, EncodeU32(7), {}},
      {"run", 0, false, RP_RUN, {}, {"Run"}},
      {"signal lost", 3, false, RP_SIGNAL_LOST, {}, {"Stop"}},
      {"stop while stopped", 0, false, RP_STOP, {}, {}},
      {"try it done", 2, false, RP_TRY_IT_DONE, {}, {"TryItDone"}},
      {"try it done while stopped", 0, false, RP_TRY_IT_DONE, {}, {}},
      {"try it done while running", 3, false, RP_TRY_IT_DONE, {}, {}},
      {"completed", 3, false, RP_BEHAVIORS_COMPLETED, {}, {"Stop", "Completed"}},
      {"status", 0, false, RP_ROBOT_STATUS, EncodeU32(9), {"Status 9"}},
      {"sound", 0, false, RP_SOUND_STATE, EncodeU32(0), {"Sound 0"}},
      {"view size", 0, false, RP_VIEW_SIZE, EncodeU32Pair(4096, 4096), {"ViewSize 4096x4096"}},
      {"view size too large", 0, false, RP_VIEW_SIZE, EncodeU32Pair(100000, 100000), {}},
      {"settings end without dialog", 0, false, RP_SETTINGS_END, {}, {}},
      {"features error without dialog", 0, false, RP_FEATURES_ERROR, EncodeText("x"), {}},
  };
  for (const Row& row : rows) {
    host.runState = row.runState;
    host.still = row.still;
    const std::size_t start = host.calls.size();
    control.HandleClientPacket(CRemotePacket(row.type, row.data));
    EXPECT_EQ(CallsSince(start), row.calls) << row.what;
  }
  EXPECT_TRUE(prompts.Boxes().empty());
  // The rows above must not have opened a message box; this packet is one that does.
  control.HandleClientPacket(CRemotePacket(RP_OBJECT_SNAPSHOT_FAILED, std::span<const std::uint8_t>{}));
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"The robot is unable to capture an image in its current state."});
  control.HandleClientPacket(CRemotePacket(RP_LOG_LINE, EncodeText("12/17/26 10:00:00.000 hello")));
  EXPECT_TRUE(harness.Logged("(127.0.0.1) 12/17/26 10:00:00.000 hello"));
  EXPECT_TRUE(harness.Logged("Received a view size out of range: 100000 x 100000"));
}

// The virtual clock moves only when the test advances it, so how many lines pass is exact and does
// not depend on the speed of the machine.
TEST_F(RemoteControlTest, TheRobotsLogLinesAreLoggedAtABoundedRateAndTheRestCounted) {
  // Numbers the lines, so that the checks below can tell which of them were let through and not
  // just how many.
  const auto relay = [&](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      control.HandleClientPacket(CRemotePacket(RP_LOG_LINE, EncodeText("robot line " + std::to_string(i))));
    }
  };
  const auto occurrences = [&](const std::string& text) {
    const std::string log = harness.LogText();
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  };
  const std::string notice = "The robot sends more than 20 log lines a second; the rest are counted, not logged";
  relay(0, 5000);  // a flood within one moment
  EXPECT_EQ(occurrences("(127.0.0.1) robot line "), kRelayedLogBurst);
  EXPECT_EQ(occurrences(notice), 1u);
  // One second later the allowance has grown by kRelayedLogPerSecond. Of the next 100 lines the
  // first ones pass and the rest are held back, which brings the notice a second time.
  clock.AdvanceMs(1000);
  relay(5000, 100);
  EXPECT_EQ(occurrences("(127.0.0.1) robot line "), kRelayedLogBurst + kRelayedLogPerSecond);
  EXPECT_EQ(occurrences(notice), 2u);
  // The burst let 100 of the 5000 lines through, numbers 0 to 99, so 4900 were dropped. The sum is
  // logged once lines pass again.
  EXPECT_EQ(occurrences("4900 log lines of the robot were not logged"), 1u);
  EXPECT_TRUE(harness.Logged("(127.0.0.1) robot line 5000"));
  // Number 100 is the first line beyond the burst. The line end in the search text keeps it from
  // matching a longer number that starts with the same digits.
  EXPECT_FALSE(harness.Logged("(127.0.0.1) robot line 100\r\n"));
}

TEST_F(RemoteControlTest, ABehaviourSetSentEitherWayArrivesEqual) {
  StartRobotWithController();
  const std::string path = harness.Dir().File("$s-temp$.rbt");
  const std::string set = "[Behaviors]\nVersion=7\n[Behavior1]\nName=Seek\n";
  platform::testing::WriteFileText(path, set);
  // Robot to controller: the file, then Try It of the slot.
  ASSERT_TRUE(control.SendBehaviors(path, false, 4));
  // The order of the two packets matters: if Try It came first, the receiver would try slot 4 of
  // the set it had before.
  const auto file = ReadPacket(controller.Get());
  const auto tryIt = ReadPacket(controller.Get());
  ASSERT_TRUE(file && tryIt);
  EXPECT_EQ(file->first, RP_BEHAVIORS);
  const auto header = ParseFileHeader(file->second);
  ASSERT_TRUE(header);
  EXPECT_EQ(std::string(header->contents.begin(), header->contents.end()), set);
  EXPECT_EQ(tryIt->first, RP_TRY_IT);
  EXPECT_EQ(DecodeU32(tryIt->second), 4u);
  // Controller to robot: the same bytes arrive; a running robot stops first.
  host.runState = 3;
  const std::size_t start = host.calls.size();
  // Sends back the very bytes that the robot produced, so the test covers writing and reading the
  // file packet together. The "Stop" must come before the new set replaces the one that is
  // running.
  FromController(RP_BEHAVIORS, file->second);
  EXPECT_EQ(CallsSince(start), (std::vector<std::string>{"Stop", "Behaviors " + set}));
  // A file packet whose size wraps is refused.
  std::vector<std::uint8_t> bad;
  platform::AppendLe32(bad, 0);
  platform::AppendLe32(bad, 0);
  // The last of the three numbers is 4294967280, while the whole packet is just 14 bytes long:
  // three numbers of 4 bytes and two letters.
  platform::AppendLe32(bad, 0xFFFFFFF0u);
  bad.insert(bad.end(), {'a', 'b'});  // no NUL
  FromController(RP_BEHAVIORS, bad);
  EXPECT_TRUE(harness.Logged("Received a malformed behavior file from the remote system"));
}

// A robot played by the test on its own thread: `script` serves each accepted connection.
class FakeRobot {
 public:
  // The listener is open and its port known before the thread starts, so a test may use Port() at
  // once; a client that connects before the thread polls waits in the listen queue. The script
  // gets the socket and the connection's number, counted from 0, and returns false to have later
  // connections refused.
  explicit FakeRobot(std::function<bool(int fd, int index)> script) : m_script(std::move(script)) {
    auto [listener, port] = ListenOn();
    m_listener = std::move(listener);
    m_port = port;
    m_thread = std::thread([this] { Serve(); });
  }
  ~FakeRobot() {
    // The flag must be set before the join, or the thread would go on polling. A script that is
    // still serving a connection is not interrupted, so the join waits for it to return.
    m_done = true;
    m_thread.join();
  }
  std::uint16_t Port() const { return m_port; }
  // The connections accepted so far.
  int Accepted() const { return m_accepted.load(); }

 private:
  static std::pair<UniqueFd, std::uint16_t> ListenOn() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays 0, so the system picks a free one at bind, and getsockname reads back which.
    // Tests running side by side therefore do not compete for a fixed port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Its connections share the reuse flag, so that the port can be held after the listener.
    const int reuse = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd.Get(), 4);
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &size);
    return {std::move(fd), ntohs(address.sin_port)};
  }
  // Serves connections while the script says so, then closes the listener (refusing more).
  void Serve() {
    for (int index = 0; !m_done; ++index) {
      pollfd p{m_listener.Get(), POLLIN, 0};
      // Waits in steps of 20 ms instead of blocking in accept, so that the thread notices m_done
      // soon after the destructor sets it.
      while (!m_done && ::poll(&p, 1, 20) == 0) {
      }
      if (m_done) return;
      // The socket belongs to this round of the loop: when the script returns, the connection is
      // closed. A script that wants the link to last must therefore not return yet.
      UniqueFd fd(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      // Counted before the script runs, so a test sees a connection as soon as it is accepted,
      // however long the script then serves it.
      m_accepted.fetch_add(1);
      if (!m_script(fd.Get(), index)) {
        RefuseFromNowOn();
        return;
      }
    }
  }
  // Connections to the port are refused from now on, and the port stays taken: a listener of a
  // test running beside this one must not get it, or the retries would reach that one.
  void RefuseFromNowOn() {
    // The listener has to go first, since the port cannot be bound a second time while a socket
    // still listens on it.
    m_listener.Close();
    UniqueFd holder(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int reuse = 1;
    ::setsockopt(holder.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    ::bind(holder.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);  // bound, never listening
    // Keeps the bound socket for as long as this object lives, which is what holds the port.
    m_listener = std::move(holder);
  }
  std::function<bool(int, int)> m_script;
  UniqueFd m_listener;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_done{false};
  std::atomic<int> m_accepted{0};
  std::thread m_thread;
};

TEST_F(RemoteControlTest, ALinkLostAfterLoginIsRetriedThreeTimesTwoSecondsApartThenTheUserIsAsked) {
  // The first connection logs in, then the link drops at once, often before the Connecting
  // dialog's loop has returned; every later one is accepted and dropped at once (the port stays
  // this robot's, so no other test's listener can answer a retry).
  FakeRobot robot([](int fd, int index) {
    // Returning closes the link in either case; the first connection differs in that its login is
    // accepted before that.
    if (index == 0) {
      ReadPacket(fd);
      WriteBytes(fd, PacketBytes(RP_LOGIN_ACCEPTED));
    }
    return true;
  });
  settings.type = kRCTypeClient;
  settings.port = robot.Port();
  settings.digest = DigestPassword("pw");
  prompts.Answer(PromptAnswer::Ok);  // "Connected to ..."
  prompts.Answer(PromptAnswer::No);  // "... lost. Would you like to reconnect?"
  control.ConnectRemoteControl(false);
  // Each retry waits 20 ticks of the virtual clock before it connects: the robot sees nothing
  // of it until the last one has passed.
  const auto retries = [&] { return harness.CountLogged("Auto-retrying remote control connection to 127.0.0.1"); };
  for (std::size_t retry = 1; retry <= 3; ++retry) {
    SCOPED_TRACE(retry);
    // Both conditions are needed: the log line shows that the retry was announced, and the waiting
    // timer that its delay has begun. Steps made before the delay began would not count towards
    // it.
    ASSERT_TRUE(harness.PumpUntil([&] { return retries() == retry && timer.Waiting() == 1; })) << harness.LogText();
    const int accepted = robot.Accepted();
    // Makes one step fewer than the delay. The count of accepted connections must not have moved
    // by then, and the single step after the check must bring exactly one more.
    for (std::uint32_t tick = 1; tick < kRetryDelayTicks; ++tick) ASSERT_TRUE(timer.Step()) << tick;
    harness.Dispatcher().PumpMessages();
    EXPECT_EQ(robot.Accepted(), accepted) << "connected before its delay passed";
    ASSERT_TRUE(timer.Step());
    ASSERT_TRUE(harness.PumpUntil([&] { return robot.Accepted() == accepted + 1; }));
  }
  ASSERT_TRUE(harness.PumpUntil([&] { return prompts.Boxes().size() == 2; }))
      << harness.LogText() << "\nboxes: " << prompts.Boxes().size() << " dialogs: " << dialogs.shown.size();
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{
                                 "Connected to remote system at address 127.0.0.1",
                                 "The connection to the remote system was lost.\nWould you like to reconnect?"}));
  EXPECT_EQ(retries(), 3u);
  // The automatic retries run without a dialog, so just the first attempt by the user shows one.
  EXPECT_EQ(dialogs.shown, std::vector<std::string>{"Connecting 127.0.0.1"});
}

TEST_F(RemoteControlTest, ABadPasswordAsksForTheRightOneAndLogsInWithIt) {
  const std::string right = DigestPassword("right");
  // The robot judges each login by its digest alone, so the second attempt succeeds only if the
  // control took up the new password.
  FakeRobot robot([&right](int fd, int) {
    const auto login = ReadPacket(fd);
    const bool ok = login && DecodeText(login->second) == "20 " + right;
    WriteBytes(fd, PacketBytes(ok ? RP_LOGIN_ACCEPTED : RP_LOGIN_BAD_PASSWORD));
    // Returning would close the link, so the script stays here for the controller to close it
    // first: up to 20 seconds after a refusal, up to one second after an accepted login.
    PeerCloses(fd, std::chrono::seconds(ok ? 1 : 20));
    return true;
  });
  settings.type = kRCTypeClient;
  settings.port = robot.Port();
  settings.digest = DigestPassword("wrong");
  dialogs.passwords.push_back("right");
  prompts.Answer(PromptAnswer::Ok);
  control.ConnectRemoteControl(false);
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Connecting 127.0.0.1", "Password 127.0.0.1",
                                                     "Connecting 127.0.0.1"}));
  // The entered password was put into the settings as a digest, so a later connect does not have
  // to ask again.
  EXPECT_EQ(settings.digest, right);
  EXPECT_TRUE(control.IsEstablishedClient());
  EXPECT_EQ(control.RetryCount(), 1);
  control.Shutdown();
}

TEST_F(RemoteControlTest, ConnectFailuresAskWithTheirTexts) {
  struct Row {
    std::string address;
    std::string text;
  };
  // Bound but never listening: connecting to this port is refused, and no other program can be
  // given the port while the socket is open.
  UniqueFd closed(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(closed.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(closed.Get(), reinterpret_cast<sockaddr*>(&address), &size);
  settings.type = kRCTypeClient;
  settings.port = ntohs(address.sin_port);
  const Row rows[] = {
      {"127.0.0.1", "Unable to connect to 127.0.0.1.\nThe connection was refused by the remote system.\nWould you "
                    "like to retry?"},
      {"127.1", "Unable to connect to 127.1.\nIllegal address.\nWould you like to retry?"},
  };
  for (const Row& row : rows) {
    settings.address = row.address;
    // One "No" for each attempt; a "Yes" would start another attempt inside the same call.
    prompts.Answer(PromptAnswer::No);
    control.ConnectRemoteControl(false);
    ASSERT_FALSE(prompts.Boxes().empty());
    EXPECT_EQ(prompts.Boxes().back().text, row.text);
    EXPECT_EQ(prompts.Boxes().back().buttons, PromptButtons::YesNo);
  }
}

TEST_F(RemoteControlTest, AClosedMessageOfAnEarlierAttemptDoesNotEndANewConnectingDialog) {
  FakeRobot robot([](int fd, int) {
    ReadPacket(fd);
    WriteBytes(fd, PacketBytes(RP_LOGIN_ACCEPTED));
    // Served until the controller logs out.
    for (auto packet = ReadPacket(fd); packet && packet->first != RP_LOGOUT; packet = ReadPacket(fd)) {
    }
    return true;
  });
  settings.type = kRCTypeClient;
  settings.port = robot.Port();
  // Runs while the Connecting dialog is open. The message carries the number of the run before the
  // current one, and that number is what marks it as stale; if it were taken for the current run,
  // the dialog would end before the login and the "Connected" box would not appear.
  dialogs.onOpen = [this] {
    // A closed message of the run before this one, arriving late.
    harness.Dispatcher().Post(
        platform::GuiMessage(MessageKind::WM_RC_CLIENT_CLOSED, control.Client().RunNumber() - 1, 0));
  };
  prompts.Answer(PromptAnswer::Ok);
  control.ConnectRemoteControl(false);
  EXPECT_TRUE(control.IsEstablishedClient());
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Connected to remote system at address 127.0.0.1"});

  // Logging out: the dialog shows only for a logged-in client, its wait bounded at exit.
  dialogs.onOpen = nullptr;
  control.DisconnectRemoteControl(std::string("robot"));
  // A disconnect asked for by the user passes no limit to the dialog, unlike the one made at exit.
  EXPECT_EQ(dialogs.limits.back(), std::nullopt);
  EXPECT_EQ(prompts.Texts().back(), "You have successfully disconnected from robot.");
  // The client is logged out by now, so a second disconnect must not open the dialog again.
  const std::size_t shown = dialogs.shown.size();
  control.DisconnectRemoteControl(std::string("robot"));
  EXPECT_EQ(dialogs.shown.size(), shown);
}

TEST_F(RemoteControlTest, AtExitTheLogoutWaitIsBounded) {
  // This robot accepts the login and then reads no more packets, so the logout gets no answer from
  // it; it just holds the link until the controller closes it.
  FakeRobot robot([](int fd, int) {
    ReadPacket(fd);
    WriteBytes(fd, PacketBytes(RP_LOGIN_ACCEPTED));
    PeerCloses(fd, std::chrono::seconds(20));
    return true;
  });
  settings.type = kRCTypeClient;
  settings.port = robot.Port();
  prompts.Answer(PromptAnswer::Ok);
  control.ConnectRemoteControl(false);
  ASSERT_TRUE(control.IsEstablishedClient());
  control.Shutdown();
  // Checked first because back() on an empty vector is undefined; an empty list would mean that
  // the exit never showed the disconnect dialog.
  ASSERT_FALSE(dialogs.limits.empty());
  EXPECT_EQ(dialogs.limits.back(), kExitLogoutLimit);
  EXPECT_FALSE(control.IsEstablishedClient());
}

}  // namespace
}  // namespace orvo::remote
