/*
 * Runs the GUI-thread side of remote control, in which the program is either the robot's server,
 * the controlling PC's client or the listener of a text interface. ConnectRemoteControl tears down
 * what runs and starts the part the settings choose. From then on the connection threads queue
 * packets and post messages, and the handlers set in the constructor drain those queues and turn
 * each packet into calls on the host. Modal dialogs for connecting and disconnecting run in the
 * middle of this, and the handlers end them through two shared pointers. The retry counter, the
 * shutdown flag and the flag of a drive by hand decide what the end of a link leads to.
 */
#include "remote/remote_control.h"

#include <algorithm>
#include <utility>

#include "app/app_log.h"
#include "platform/number_text.h"
#include "remote/local_sound_file.h"
#include "remote/remote_file_packet.h"

namespace orvo::remote {

using namespace app;
using platform::GuiMessage;
using platform::MessageKind;

namespace {

constexpr const char* kServerSocketFailedText = "Unable to create server socket for remote control.";
constexpr const char* kConnectedText = "Connected to remote system at address %s";
constexpr const char* kUnableToConnectText = "Unable to connect to %s.\n";
constexpr const char* kIncompatibleText = "This version is not compatible with the remote version.";
constexpr const char* kRetryText = "\nWould you like to retry?";
constexpr const char* kLinkLostText = "The connection to the remote system was lost.\nWould you like to reconnect?";
constexpr const char* kDisconnectedText = "You have successfully disconnected from %s.";

// The format must hold exactly one %s. The size handed on grows with the text, so a long address
// does not use up the room left for the fixed words.
std::string Format(const char* format, const std::string& text) {
  return platform::FormatC(text.size() + 256, format, text.c_str());
}

void LogUnexpected(std::uint32_t type) {
  LogPrintf("Received an unexpected remote control packet of type %d", static_cast<int>(type));
}

// A fixed form shorter than its size is dropped (and logged); true when the packet may act.
bool WellFormed(const CRemotePacket& packet) {
  // Types without a fixed form pass here and are checked where they are parsed. A packet longer
  // than its fixed form also passes; only a shorter one is dropped.
  const auto fixed = FixedPacketLength(packet.Type());
  if (!fixed || packet.Length() >= *fixed) return true;
  LogPrintf("Received a malformed remote control packet of type %d (%u bytes)", static_cast<int>(packet.Type()),
            packet.Length());
  return false;
}

// Data too short to decode gives 0, so callers need no error path of their own.
std::uint32_t U32(const CRemotePacket& packet) { return DecodeU32(packet.Data()).value_or(0); }

// The robot's settings as they go to a controller: the stored email password stands as "*".
class SettingsFilter final : public PacketSink {
 public:
  explicit SettingsFilter(PacketSink& next) : m_next(next) {}
  bool SendPacket(std::uint32_t type, std::span<const std::uint8_t> data) override {
    // A setting is its key, a zero byte, then its value, so the value begins at key.size() + 1.
    // The size test has to come before that byte is read. An empty stored password goes out
    // unchanged, which lets the controller tell "none stored" from "stored but hidden".
    const std::string key = DecodeText(data);
    if (type == RP_SETTING && key == kEmailPasswordKey && data.size() > key.size() + 1 && data[key.size() + 1] != 0) {
      // Copies the key with its zero byte and puts the star where the value was; the password
      // itself never enters the copy.
      std::vector<std::uint8_t> hidden(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(key.size() + 1));
      const auto star = EncodeText(kHiddenPassword);
      hidden.insert(hidden.end(), star.begin(), star.end());
      return m_next.SendPacket(type, hidden);
    }
    return m_next.SendPacket(type, data);
  }

 private:
  PacketSink& m_next;
};

// The "*" that stands for a stored email password: never applied.
bool IsHiddenPassword(const PacketView& packet) {
  // The counterpart of SettingsFilter: a controller that sends the settings back unedited returns
  // the star, and storing it would overwrite the real password.
  const std::string key = DecodeText(packet.data);
  if (key != kEmailPasswordKey || packet.data.size() <= key.size() + 1) return false;
  return DecodeText(packet.data.subspan(key.size() + 1)) == kHiddenPassword;
}

// Handed to a dialog so that it can store its own pointer in a member of the control. The message
// handlers run while the dialog waits, and reach it through that member to end it.
class WaitDialogSlot {
 public:
  explicit WaitDialogSlot(WaitDialog*& slot) : m_slot(slot) {}
  void operator()(WaitDialog* dialog) const { m_slot = dialog; }

 private:
  WaitDialog*& m_slot;
};

}  // namespace

// The environment is moved in first because the other members are built from it, and it has to
// stay alive as long as they do. Without a clock of its own, the limit on relayed log lines uses
// the system's monotonic clock.
CRemoteControl::CRemoteControl(RemoteControlEnvironment environment)
    : m_env(std::move(environment)),
      m_server(m_env.dispatcher, m_env.timer, m_env.serverTimings),
      m_client(m_env.dispatcher, m_env.timer),
      m_library(m_env.programFolder, m_server, m_client, m_env.prompts),
      m_waits(m_client, m_library, m_env.prompts),
      m_relayedLog(m_env.clock != nullptr ? *m_env.clock : platform::SystemMonotonicClock(), kRelayedLogBurst,
                   kRelayedLogPerSecond) {
  m_waits.AttachDialogs(m_env.waitDialogs);
  platform::GuiDispatcher& d = m_env.dispatcher;
  // Each handler first drops a message of an earlier run.
  auto server = [this](auto handle) {
    return [this, handle](GuiMessage& message) -> std::intptr_t {
      // For example, a closed message posted by run 5 may still be queued when run 6 has started.
      // Without this test it would count as the end of run 6 and set off a reconnect.
      if (message.wParam == m_server.RunNumber()) handle(message);
      return 0;
    };
  };
  auto client = [this](auto handle) {
    return [this, handle](GuiMessage& message) -> std::intptr_t {
      if (message.wParam == m_client.RunNumber()) handle(message);
      return 0;
    };
  };
  d.SetHandler(MessageKind::WM_RC_SERVER_CONNECTED, server([this](GuiMessage&) { OnServerEstablished(); }));
  d.SetHandler(MessageKind::WM_RC_SERVER_PACKET, server([this](GuiMessage&) { OnServerPacket(); }));
  d.SetHandler(MessageKind::WM_RC_SERVER_CLOSED, server([this](GuiMessage& m) { OnServerClosed(m.lParam); }));
  d.SetHandler(MessageKind::WM_RC_SERVER_TICK, server([this](GuiMessage& m) { OnServerTick(m.lParam); }));
  d.SetHandler(MessageKind::WM_RC_CLIENT_CONNECTED, client([this](GuiMessage&) { OnClientEstablished(); }));
  d.SetHandler(MessageKind::WM_RC_CLIENT_PACKET, client([this](GuiMessage&) { OnClientPacket(); }));
  // The client's closed handler ignores how the link ended; which dialog is open at that moment
  // decides what the close means.
  d.SetHandler(MessageKind::WM_RC_CLIENT_CLOSED, client([this](GuiMessage&) { OnClientClosed(); }));
  d.SetHandler(MessageKind::WM_RC_CLIENT_TICK, client([this](GuiMessage& m) { OnClientTick(m.lParam); }));
}

CRemoteControl::~CRemoteControl() {
  // The handlers capture this object, so they are taken out before anything else is destroyed. The
  // connection threads may go on posting until they are stopped below, and those messages then
  // find no handler.
  for (MessageKind kind :
       {MessageKind::WM_RC_SERVER_CONNECTED, MessageKind::WM_RC_SERVER_PACKET, MessageKind::WM_RC_SERVER_CLOSED,
        MessageKind::WM_RC_SERVER_TICK, MessageKind::WM_RC_CLIENT_CONNECTED, MessageKind::WM_RC_CLIENT_PACKET,
        MessageKind::WM_RC_CLIENT_CLOSED, MessageKind::WM_RC_CLIENT_TICK}) {
    m_env.dispatcher.SetHandler(kind, {});
  }
  StopConnections();
}

void CRemoteControl::AttachHost(RemoteControlHost* host) { m_host = host != nullptr ? host : &m_noHost; }

// Without settings the type is none, so the code that runs for a chosen type can use the settings
// pointer without testing it.
int CRemoteControl::RCType() const { return m_env.settings != nullptr ? m_env.settings->RCType() : kRCTypeNone; }

std::string CRemoteControl::ServerAddress() const {
  return m_env.settings != nullptr ? m_env.settings->RCServerIP() : std::string();
}

// Stop waits for the connection thread to end, so this must run on the GUI thread and never on a
// connection thread.
void CRemoteControl::StopConnections() {
  m_server.Stop();
  m_client.Stop();
  if (m_api != nullptr) m_api->Stop();
}

// --- Mode switch ---------------------------------------------------------------------------

void CRemoteControl::ConnectRemoteControl(bool autoRetry) {
  if (autoRetry) LogPrintf("Auto-retrying remote control connection to %s", ServerAddress().c_str());
  // The threads end before the host loses its pointers and its state is reset, so no old link is
  // still running when the new mode starts.
  StopConnections();
  m_host->SetServerConnection(nullptr);
  m_host->SetClientConnection(nullptr);
  m_host->ResetAPIState();
  m_host->SetSettingsBeingEdited(false);
  m_host->ClearStillImage();
  m_host->UpdateObjectButtons();

  const int type = RCType();
  if (type == kRCTypeServer) {
    m_server.SetSendIdleTimer(false, 0);
    // Only the reload value is set here. The watchdog stays off until a drive or a run from the
    // controller arms it.
    m_server.SetReceiveIdleTimer(false, kWatchdogTicks);
    m_host->SetServerConnection(&m_server);
    const unsigned port = m_env.settings->RCPort();
    m_server.Listen(static_cast<std::uint16_t>(port), m_env.settings->RCPassword());
  } else if (type == kRCTypeClient) {
    m_host->CloseLocalCameras();
    m_host->SetClientConnection(&m_client);
    ConnectClient(autoRetry);
  } else if (type == kRCTypeTextInterface && m_api != nullptr) {
    m_api->Listen(static_cast<std::uint16_t>(m_env.settings->RCPort()));
  }
}

void CRemoteControl::ConnectClient(bool autoRetry) {
  const std::string address = ServerAddress();
  for (;;) {
    // Zero turns automatic retries off until a login succeeds, when OnClientEstablished sets the
    // counter to 1.
    if (!autoRetry) m_retryCount = 0;
    m_client.SetSendIdleTimer(true, kKeepAliveTicks);
    m_client.Connect(static_cast<std::uint16_t>(m_env.settings->RCPort()), address, m_env.settings->RCPassword(),
                     autoRetry ? kRetryDelayTicks : 0);
    // An automatic retry shows no dialog. It returns at once, and its outcome arrives later as an
    // established or a closed message.
    if (autoRetry) return;

    // Blocks until a handler, the user or Shutdown ends the dialog. The handlers go on running
    // meanwhile and find the dialog through m_connecting.
    const int result = m_env.dialogs.RunConnecting(address, WaitDialogSlot(m_connecting));
    // A cancelled dialog passes through no handler that clears the pointer, so it is cleared here
    // for every outcome.
    m_connecting = nullptr;
    if (result == kDialogOk) {
      m_env.prompts.Notify(Format(kConnectedText, address), PromptIcon::Information);
      break;
    }
    if (result != kDialogFailed) {  // cancelled
      // The attempt is still running when the user cancels, so its thread has to be ended here.
      m_client.Stop();
      break;
    }
    // An attempt that failed during the exit must not open another question.
    if (m_shuttingDown) break;
    if (m_client.Refusal() == RP_LOGIN_BAD_PASSWORD) {
      const std::optional<std::string> password = m_env.dialogs.RunEnterPassword(address);
      if (!password) break;
      m_env.settings->SetPassword(*password);
      // Goes round again with the new password, which the next Connect reads from the settings.
      continue;
    }
    if (m_client.Refusal() == RP_LOGIN_VERSION_MISMATCH) {
      m_env.prompts.Notify(Format(kUnableToConnectText, address) + kIncompatibleText);
      break;
    }
    const std::string text = Format(kUnableToConnectText, address) + ConnectErrorText(m_client.ConnectError()) + kRetryText;
    // Yes falls through to the top of the loop for another attempt; any other answer leaves it.
    if (m_env.prompts.MessageBox({text, PromptIcon::None, PromptButtons::YesNo, 0, {}}) != PromptAnswer::Yes) break;
  }
  m_host->UpdateObjectButtons();
}

void CRemoteControl::DisconnectRemoteControl(const std::optional<std::string>& hostName) {
  if (!IsEstablishedClient()) return;
  // Only during the exit is the wait limited, so that a peer that does not answer cannot hold up
  // the end of the program.
  const std::optional<std::chrono::milliseconds> limit =
      m_shuttingDown ? std::optional(kExitLogoutLimit) : std::nullopt;
  const int result = m_env.dialogs.RunDisconnecting(
      [this](WaitDialog* dialog) {
        m_disconnecting = dialog;
        // The logout goes out once the dialog exists, so the close that follows finds
        // m_disconnecting set and ends the dialog instead of counting as a lost link. A call with
        // null only clears the pointer.
        if (dialog != nullptr) m_client.Send(RP_LOGOUT);
      },
      limit);
  m_disconnecting = nullptr;
  // Only a dialog ended by the close of the link reports success, and a caller that passes no name
  // gets no message.
  if (result == kDialogOk && hostName) m_env.prompts.Notify(Format(kDisconnectedText, *hostName));
}

void CRemoteControl::Shutdown() {
  // Set before the dialogs are ended: ConnectClient and OnClientClosed test it, and would
  // otherwise ask questions or reconnect while the program exits.
  m_shuttingDown = true;
  if (m_connecting != nullptr) m_connecting->End(kDialogCancel);
  if (m_disconnecting != nullptr) m_disconnecting->End(kDialogCancel);
  // Does nothing unless the client is logged in. A disconnect dialog that was already open has
  // been told to end above, and this one runs with the exit limit.
  DisconnectRemoteControl(std::nullopt);
  // A client of the text interface: its dialog ends, the robot stops, then the server goes.
  if (m_api != nullptr) m_api->Shutdown();
  StopConnections();
  m_host->SetServerConnection(nullptr);
  m_host->SetClientConnection(nullptr);
}

void CRemoteControl::EnableRemoteWatchdog(bool on) {
  if (ControllerConnected()) m_server.EnableReceiveIdleTimer(on);
}

void CRemoteControl::SendViewSize() {
  if (!ControllerConnected()) return;
  const auto [width, height] = m_host->VisionViewSize();
  m_server.Send(RP_VIEW_SIZE, EncodeU32Pair(width, height));
}

PacketSink* CRemoteControl::CameraViewLink() {
  // With three or more packets of any kind waiting, the caller gets no link and so sends no view.
  // With two waiting one more may go, which makes three, and the next is held back until the queue
  // shrinks. On a slow link this drops pictures instead of letting them pile up.
  if (!ControllerConnected() || m_server.GetSendQueueCount() >= 3) return nullptr;
  return &m_server;
}

void CRemoteControl::RelayLogLine(const std::string& line) {
  if (ControllerConnected()) m_server.Send(RP_LOG_LINE, EncodeText(line));
}

void CRemoteControl::SendRobotSettings(const CSettingsRegistry& robotSettings) {
  if (!IsEstablishedClient()) return;
  robotSettings.Send(m_client, nullptr);
  // The robot saves the settings when this packet arrives, so it has to follow the last of them.
  m_client.Send(RP_SETTINGS_END);
}

// --- Run engine's messages to the peer ------------------------------------------------------

void CRemoteControl::SendTryItDone() {
  if (ControllerConnected()) m_server.Send(RP_TRY_IT_DONE);
}

void CRemoteControl::SendBehaviorsCompleted() {
  if (ControllerConnected()) m_server.Send(RP_BEHAVIORS_COMPLETED);
}

// Works from either end: a client tells the robot, a robot tells its controller, and with no link
// nothing is sent.
void CRemoteControl::SendStop() {
  if (IsEstablishedClient()) {
    m_client.Send(RP_STOP);
  } else if (ControllerConnected()) {
    m_server.Send(RP_STOP);
  }
}

bool CRemoteControl::SendBehaviors(const std::string& path, bool run, int slot) {
  CRemoteConnection* link = IsEstablishedClient() ? static_cast<CRemoteConnection*>(&m_client)
                            : ControllerConnected() ? static_cast<CRemoteConnection*>(&m_server)
                                                    : nullptr;
  // The file goes first, and if it cannot be queued no command follows, so the peer does not start
  // on behaviours it already had. One queue carries both, which keeps their order.
  if (link == nullptr || !link->SendFile(RP_BEHAVIORS, path, path)) return false;
  if (run) {
    link->Send(RP_RUN);
  } else {
    // A negative slot is sent as 0, since the packet carries an unsigned number.
    link->Send(RP_TRY_IT, EncodeU32(static_cast<std::uint32_t>(std::max(slot, 0))));
  }
  return true;
}

// --- Connection handlers -------------------------------------------------------------------

void CRemoteControl::OnServerEstablished() {
  // A new controller starts without a drive by hand, whatever the one before it left.
  m_controllerDriving = false;
  m_host->ForceIndicators();
  SendViewSize();
  m_library.SendLibraryToController();
}

void CRemoteControl::OnServerClosed(std::intptr_t code) {
  // Nothing was listening, so there was no controller and nothing to stop.
  if (code == 1) {
    m_env.prompts.Notify(kServerSocketFailedText);
    return;
  }
  // A host that never logged in controlled nothing: its coming and going changes nothing.
  if (code == kLinkNeverLoggedIn) return;
  if (code == kLinkLoggedOut) {
    // It logged out and left before its logout was handled here: as a logout.
    LogPrintf("Remote control host has logged out");
    EndControllerDrive();
    return;
  }
  // What remains is a link lost while a controller was logged in. Nobody is left to steer, so both
  // a drive by hand and running behaviours end.
  m_controllerDriving = false;
  m_host->StopBehaviors();
}

void CRemoteControl::EndControllerDrive() {
  // The behaviours go on after a logout; a drive by hand for the controller does not, and the
  // watchdog armed for it is off (the next controller starts without it).
  if (!std::exchange(m_controllerDriving, false) || m_host->RunState() != 0) return;
  m_server.EnableReceiveIdleTimer(false);
  m_host->Drive(0);
}

void CRemoteControl::OnServerTick(std::intptr_t bits) {
  if ((bits & kReceiveIdleBit) == 0 || !ControllerConnected()) return;
  m_server.Send(RP_SIGNAL_LOST);
  m_controllerDriving = false;
  // Called whatever the run state, because a drive by hand happens in run state 0 and has to end
  // as well.
  m_host->StopBehaviors();
  // Turned off after it has fired, so one silence is reported once; the next drive or run arms it
  // again.
  EnableRemoteWatchdog(false);
  LogPrintf("Stopping motion and behaviors due to absence of remote control signals");
}

void CRemoteControl::OnClientEstablished() {
  // Arms the automatic retries. Each new login starts the count afresh.
  m_retryCount = 1;
  // Brings the robot's two switches in line with this PC's as soon as the link is up.
  m_client.Send(RP_SOUND_STATE, EncodeU32(m_host->SoundEnabled() ? 1 : 0));
  m_client.Send(RP_RECOGNITION_STATE, EncodeU32(m_host->RecognitionEnabled() ? 1 : 0));
  if (m_connecting != nullptr) {
    // Ended: its loop may still hand out messages before it returns, and a close among them is
    // a link lost after login, not a failed attempt.
    m_connecting->End(kDialogOk);
    m_connecting = nullptr;
  }
  m_host->UpdateActionControls();
}

void CRemoteControl::OnClientClosed() {
  // These two drop what they were waiting for before a reconnect or a question can start below.
  m_waits.OnClientClosed();
  m_library.OnClientClosed();
  if (m_connecting != nullptr) {
    // The attempt failed before login. ConnectClient, which is waiting in this dialog, reads the
    // reason and decides what to ask.
    m_connecting->End(kDialogFailed);
    m_connecting = nullptr;
    return;
  }
  if (m_disconnecting != nullptr) {
    // The pointer is left for DisconnectRemoteControl to clear when its dialog returns.
    m_disconnecting->End(kDialogOk);
    return;
  }
  if (m_shuttingDown) return;
  if (m_retryCount > 0) {
    // After a login the counter is 1, so closes with 1, 2 and 3 each start a silent retry. The
    // fourth finds 4 and falls through to the question. A retry that logs in sets the counter back
    // to 1.
    const int before = m_retryCount++;
    if (before < 4) {
      ConnectRemoteControl(true);
      return;
    }
  }
  if (m_env.prompts.MessageBox({kLinkLostText, PromptIcon::None, PromptButtons::YesNo, 0, {}}) == PromptAnswer::Yes) {
    // A reconnect the user asks for shows the dialog and resets the counter.
    ConnectRemoteControl(false);
  } else {
    m_host->UpdateObjectButtons();
  }
}

void CRemoteControl::OnClientTick(std::intptr_t bits) {
  // Sent after a time without other packets. The robot does nothing with its content; the arrival
  // alone shows that the controller is still there.
  if ((bits & kSendIdleBit) != 0) m_client.Send(RP_KEEPALIVE);
}

// Takes everything queued, so a later message may find the queue empty and then does nothing.
void CRemoteControl::OnServerPacket() {
  while (auto packet = m_server.PopReceived()) HandleServerPacket(*packet);
}

void CRemoteControl::OnClientPacket() {
  while (auto packet = m_client.PopReceived()) HandleClientPacket(*packet);
}

// --- Rows both dispatchers share -----------------------------------------------------------

void CRemoteControl::ReceiveBehaviorFile(const CRemotePacket& packet) {
  const auto file = ParseFileHeader(packet.Data());
  // A file whose contents are not the size its header gives could not be saved: it is refused
  // before anything running is stopped for it.
  if (!file || !HasWholeContents(*file)) {
    LogPrintf("Received a malformed behavior file from the remote system");
    return;
  }
  if (m_host->RunState() != 0) m_host->StopBehaviors();
  m_host->ReceiveBehaviors(*file);
}

bool CRemoteControl::SlotInRange(const CRemotePacket& packet) {
  // Valid numbers run from 0 to kMaxBehaviorSlot - 1. Callers test this before they cast the
  // number to int and select with it.
  if (U32(packet) < kMaxBehaviorSlot) return true;
  LogPrintf("Received a behavior number out of range: %u", U32(packet));
  return false;
}

// --- The robot's dispatcher ----------------------------------------------------------------

bool CRemoteControl::PlayableSoundFile(const std::string& name) const {
  return IsLocalSoundFile(name, m_env.programFolder);
}

void CRemoteControl::ServeSettings(const CRemotePacket& request, bool withSettings) {
  // Every answer is tied to the link of the request. If that controller has gone and another has
  // logged in, the answers are dropped instead of reaching the wrong one.
  CRemoteConnection::ReplySink reply(m_server, request);
  if (withSettings) {
    SettingsFilter filter(reply);
    m_host->SendRobotSettings(filter);
    for (const std::string& name : m_host->CameraNames()) reply.SendPacket(RP_CAMERA_NAME, EncodeText(name));
  }
  for (const std::string& name : m_host->VoiceNames()) reply.SendPacket(RP_VOICE_NAME, EncodeText(name));
  if (!withSettings) {
    for (const std::string& line : m_host->CompressorLines()) reply.SendPacket(RP_COMPRESSOR, EncodeText(line));
  }
  // Only a controller that gets the lists edits the settings.
  if (reply.SendPacket(RP_SETTINGS_END, {}) && withSettings) m_host->SetSettingsBeingEdited(true);
}

void CRemoteControl::HandleServerPacket(const CRemotePacket& packet) {
  // The length test comes first because the code behind it decodes without complaint. The library
  // then gets the first chance at each packet, and what it takes does not reach the switch.
  if (!WellFormed(packet) || m_library.HandleServerPacket(packet)) return;
  const bool stopped = m_host->RunState() == 0;
  switch (packet.Type()) {
    case RP_LOGOUT:
      EndControllerDrive();
      m_server.Logout();
      break;
    case RP_KEEPALIVE:
      break;
    case RP_DRIVE:
      // While behaviours run, a drive command is ignored. Otherwise non-zero bits arm the
      // watchdog, and zero, a halt, turns it off.
      if (stopped) {
        const std::uint32_t bits = U32(packet);
        EnableRemoteWatchdog(bits != 0);
        m_controllerDriving = bits != 0;
        m_host->Drive(bits);
      }
      break;
    case RP_SPEECH:
      if (m_host->RunState() == 3) m_host->OnSpeechRecognized(DecodeText(packet.Data()));
      break;
    case RP_BEHAVIORS:
      ReceiveBehaviorFile(packet);
      break;
    case RP_TRY_IT:
      // The range is tested first, so a bad number is logged even while something is running.
      if (SlotInRange(packet) && stopped) {
        m_host->SelectBehavior(static_cast<int>(U32(packet)));
        EnableRemoteWatchdog(true);
        m_host->TryBehavior();
      }
      break;
    case RP_RUN:
      if (stopped) {
        m_host->ArmBehaviors();  // with nothing armed the run completes at once and says so
        // Armed before the start, so a controller that falls silent during the run has it stopped
        // by OnServerTick.
        EnableRemoteWatchdog(true);
        m_host->RunBehaviors();
      }
      break;
    case RP_STOP:
      if (!stopped) m_host->StopBehaviors();
      break;
    case RP_SOUND_STATE:
      m_host->SetSoundEnabled(U32(packet) != 0);
      break;
    case RP_RECOGNITION_STATE:
      m_host->SetRecognitionEnabled(U32(packet) != 0);
      break;
    case RP_SETTINGS_REQUEST:
      ServeSettings(packet, true);
      break;
    case RP_COMPRESSORS_REQUEST:
      ServeSettings(packet, false);
      break;
    case RP_SETTING:
      // The star is skipped and the stored password stays as it was when the settings are saved.
      if (!IsHiddenPassword(packet.View())) m_host->ReceiveRobotSetting(packet.View());
      break;
    case RP_SETTINGS_END:
      m_host->SaveRobotSettings();
      m_host->SetSettingsBeingEdited(false);
      break;
    case RP_SETTINGS_CANCEL:
      m_host->SetSettingsBeingEdited(false);
      break;
    case RP_RESTART_SOUND:
      m_host->RestartSound();
      break;
    case RP_RESTART_CAMERAS:
      m_host->RestartCameras();
      break;
    case RP_FEATURES_REQUEST: {
      const std::uint32_t index = U32(packet);
      std::string error;
      std::optional<std::vector<std::uint8_t>> features;
      // An index past the library leaves the features empty and the error text blank, so the
      // request is still answered, with RP_FEATURES_ERROR.
      if (index < m_host->LibraryCount()) features = m_host->ObjectFeatures(index, error);
      if (features) {
        m_server.Reply(packet, RP_FEATURES, *features);
      } else {
        m_server.Reply(packet, RP_FEATURES_ERROR, EncodeText(error));
      }
      break;
    }
    case RP_PLAY: {
      if (!m_host->SoundEnabled()) break;
      const std::string text = DecodeText(packet.Data());
      // The text is a file name, a newline, then a phrase. "beep.wav\nHello" gives the file
      // "beep.wav" and the phrase "Hello"; "\nHello" gives the phrase alone. Without a newline the
      // packet is ignored.
      const std::size_t newline = text.find('\n');
      if (newline == std::string::npos) break;
      std::string file = text.substr(0, newline);
      if (!file.empty() && !PlayableSoundFile(file)) {
        LogPrintf("Refused to play %s: not a local sound file", file.c_str());
        // Only the file is dropped; a phrase sent with it is still played.
        file.clear();
      }
      const std::string phrase = text.substr(newline + 1);
      if (!file.empty() || !phrase.empty()) m_host->Play(file, phrase);
      break;
    }
    default:
      LogUnexpected(packet.Type());
  }
}

// --- The controlling PC's dispatcher -------------------------------------------------------

void CRemoteControl::LogRobotLine(const std::string& text) {
  const CLogRateLimit::Verdict verdict = m_relayedLog.Take();
  if (!verdict.pass) {
    // The notice appears once when dropping starts, so the limit does not itself fill the log.
    if (verdict.firstDropped) {
      LogPrintf("The robot sends more than %u log lines a second; the rest are counted, not logged",
                m_relayedLog.PerSecond());
    }
    return;
  }
  // The first line to pass again is preceded by the number of those dropped since the last one
  // that passed.
  if (verdict.droppedBefore > 0) {
    LogPrintf("%llu log lines of the robot were not logged", static_cast<unsigned long long>(verdict.droppedBefore));
  }
  LogRemoteLine(ServerAddress(), text);
}

void CRemoteControl::HandleClientPacket(const CRemotePacket& packet) {
  // The library is asked first, then the waits; a packet that either takes does not reach the
  // switch.
  if (!WellFormed(packet) || m_library.HandleClientPacket(packet) || m_waits.HandleClientPacket(packet)) return;
  const int runState = m_host->RunState();
  switch (packet.Type()) {
    case RP_VIEW_RAW:
    case RP_VIEW_JPEG:
      // A still image on display holds back the live view, while the obstacle view below is shown
      // regardless.
      if (!m_host->ShowingStill()) m_host->ShowRemoteCameraView(packet.View());
      break;
    case RP_OBSTACLE_VIEW_RAW:
    case RP_OBSTACLE_VIEW_JPEG:
      m_host->ShowRemoteCameraView(packet.View());
      break;
    case RP_VIEW_STOPPED:
      m_host->InvalidateView(0);
      break;
    case RP_OBSTACLE_VIEW_STOPPED:
      m_host->InvalidateView(1);
      break;
    case RP_BEHAVIORS:
      ReceiveBehaviorFile(packet);
      break;
    case RP_TRY_IT:
      if (SlotInRange(packet) && runState == 0) {
        m_host->SelectBehavior(static_cast<int>(U32(packet)));
        m_host->TryBehavior();
      }
      break;
    case RP_RUN:
      // Unlike the robot's side, nothing is armed here and no watchdog is started.
      if (runState == 0) m_host->RunBehaviors();
      break;
    case RP_STOP:
    // A lost signal is handled like a stop: the robot has already halted, and this PC's run state
    // has to follow.
    case RP_SIGNAL_LOST:
      if (runState != 0) m_host->StopBehaviors();
      break;
    case RP_TRY_IT_DONE:
      if (runState == 2) m_host->EndRemoteTryIt();
      break;
    case RP_DETECTIONS:
      m_library.OnRemoteDetections(packet);
      m_host->ShowRemoteDetections(packet.View());
      break;
    case RP_POSITION:
      if (const auto xy = DecodePosition(packet.Data())) m_host->ShowRobotPosition(xy->first, xy->second);
      break;
    case RP_BATTERY:
      if (const auto battery = DecodeBattery(packet.Data())) {
        m_host->ShowBatteryStatus(battery->level, battery->charging);
      }
      break;
    case RP_ROBOT_STATUS:
      m_host->OnMotionStatus(static_cast<int>(U32(packet)));
      break;
    case RP_OBJECT_SNAPSHOT_FAILED:
      m_env.prompts.Notify(kCannotCaptureText);
      break;
    case RP_SOUND_STATE:
      m_host->SetSoundEnabled(U32(packet) != 0);
      break;
    case RP_RECOGNITION_STATE:
      m_host->SetRecognitionEnabled(U32(packet) != 0);
      break;
    case RP_BEHAVIORS_COMPLETED:
      m_host->StopBehaviors();
      m_host->ShowBehaviorsCompleted();
      break;
    case RP_SETTING:
      // A setting the host does not accept is reported to the waits, so whatever waits for the
      // settings learns of it.
      if (!m_host->ReceiveRobotSetting(packet.View())) m_waits.OnSettingFailed();
      break;
    case RP_LOG_LINE:
      LogRobotLine(DecodeText(packet.Data()));
      break;
    case RP_VIEW_SIZE: {
      // The result is used without a test for empty, which relies on WellFormed having dropped a
      // packet too short for two numbers.
      const auto [width, height] = *DecodeU32Pair(packet.Data());
      // Each side is tested on its own, and a size exactly at the limit is accepted. An oversized
      // view leaves the previous size in force.
      if (width > kMaxRemoteViewSide || height > kMaxRemoteViewSide) {
        LogPrintf("Received a view size out of range: %u x %u", width, height);
      } else {
        m_host->SetRemoteViewSize(width, height);
      }
      break;
    }
    default:
      LogUnexpected(packet.Type());
  }
}

}  // namespace orvo::remote
