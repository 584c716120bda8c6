#pragma once
// Remote control on the main window's side: the mode switch (robot server, controlling client),
// connecting with retries and the wait dialogs, the connections' message handlers with the
// keep-alive and the robot's watchdog, the log relay, and the two packet dispatchers: the
// robot's (it carries out what its controller asks, through its own code paths) and the
// controlling PC's (it shows what the robot reports and mirrors its state).
//
// Every message a connection posts carries that connection's run number; a message from an
// earlier run (the connection was restarted meanwhile) is dropped, so a late closed message
// never ends a new attempt's Connecting dialog.
//
// Received packets are checked before they act: a fixed form that is too short is dropped and
// logged, a behaviour slot must be below 96, a feature request must name a library object, a
// view size is at most 4096 x 4096, and a sound file to play must be a regular local file. The
// robot's relayed log lines are logged at a bounded rate.
// The stored email password never travels: "*" stands for it, and a received "*" is ignored.
//
// GUI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "app/dialog/prompts.h"
#include "app/log_rate_limit.h"
#include "app/main_window/main_window_parts.h"
#include "behaviors/run_engine_seams.h"
#include "platform/gui_dispatcher.h"
#include "remote/api_interface.h"
#include "remote/remote_client.h"
#include "remote/remote_control_host.h"
#include "remote/remote_dialogs.h"
#include "remote/remote_server.h"
#include "remote/library_sync.h"
#include "remote/wait_dialogs.h"

namespace orvo::remote {

inline constexpr int kRCTypeNone = 0;
inline constexpr int kRCTypeServer = 1;
inline constexpr int kRCTypeClient = app::kRCTypeRemoteClient;
inline constexpr int kRCTypeTextInterface = 3;

inline constexpr std::uint32_t kMaxBehaviorSlot = 96;    // slots 0 to 95
inline constexpr std::uint32_t kMaxRemoteViewSide = 4096;
// A logout at exit waits this long for the robot to close the link.
inline constexpr std::chrono::milliseconds kExitLogoutLimit{2000};
// The controlling PC's keep-alive (5 ticks = 0.5 s) and the robot's watchdog (1.5 s).
inline constexpr std::uint32_t kKeepAliveTicks = 5;
inline constexpr std::uint32_t kWatchdogTicks = 15;
// An automatic reconnection waits 2 s (in ticks of 100 ms) before it tries.
inline constexpr std::uint32_t kRetryDelayTicks = 20;

// The robot's log lines a controlling PC logs: a burst, then so many a second; the rest are
// counted, not logged.
inline constexpr std::uint32_t kRelayedLogBurst = 100;
inline constexpr std::uint32_t kRelayedLogPerSecond = 20;

inline constexpr const char* kEmailPasswordKey = "EmailPassword";
inline constexpr const char* kHiddenPassword = "*";

struct RemoteControlEnvironment {
  platform::GuiDispatcher& dispatcher;
  app::Prompts& prompts;
  RemoteDialogs& dialogs;
  app::RemoteControlSettings* settings = nullptr;  // null: remote control stays off
  std::string programFolder;                       // with its trailing slash
  RemoteTickTimer* timer = nullptr;                // null: every 100 ms
  ServerTimings serverTimings{};
  RemoteWaitDialogs* waitDialogs = nullptr;       // null: the library's wait dialogs count as cancelled
  const platform::MonotonicClock* clock = nullptr;  // of the relayed log's rate; null: the system's
};

class CRemoteControl final : public app::RemoteControlPart, public behaviors::RunEngineRemote {
 public:
  explicit CRemoteControl(RemoteControlEnvironment environment);
  ~CRemoteControl() override;
  CRemoteControl(const CRemoteControl&) = delete;
  CRemoteControl& operator=(const CRemoteControl&) = delete;

  // The parts the dispatchers act on (null: none).
  void AttachHost(RemoteControlHost* host);
  // The text command interface that mode 3 serves (null: none).
  void AttachTextInterface(CTextInterface* textInterface) { m_api = textInterface; }
  // The object library exchange's view of the program (null: none).
  void AttachLibraryHost(RemoteLibraryHost* host) { m_library.AttachHost(host); }

  // --- RemoteControlPart ---
  void ConnectRemoteControl(bool autoRetry) override;
  bool IsEstablishedClient() const override { return m_client.State() == CRemoteConnection::kEstablished; }
  bool IsApiClientLoggedIn() const override { return m_api != nullptr && m_api->LoggedIn(); }
  void SendRobotSettings(const app::CSettingsRegistry& robotSettings) override;
  void RelayLogLine(const std::string& line) override;
  void Shutdown() override;
  app::PacketSink* CameraViewLink() override;

  // --- RunEngineRemote ---
  bool ConnectedToRobot() const override { return IsEstablishedClient(); }
  bool ControllerConnected() const override { return m_server.State() == CRemoteConnection::kEstablished; }
  void DisarmWatchdog() override { EnableRemoteWatchdog(false); }
  void SendTryItDone() override;
  void SendBehaviorsCompleted() override;
  void SendStop() override;
  bool SendBehaviors(const std::string& path, bool run, int slot) override;
  bool ApiClientLoggedIn() const override { return IsApiClientLoggedIn(); }
  bool ApiSensesObjects() const override { return m_api != nullptr && m_api->SensesObjects(); }
  void SendApiEvent(const std::string& line) override {
    if (m_api != nullptr) m_api->AddAPIEvent(line);
  }

  // Logs out of the robot with the Disconnecting dialog (only while logged in); with a host
  // name, a successful logout is confirmed.
  void DisconnectRemoteControl(const std::optional<std::string>& hostName);
  // The robot's watchdog: on only while a controller is logged in.
  void EnableRemoteWatchdog(bool on);
  // RP_VIEW_SIZE with the vision view's size, when a controller is logged in.
  void SendViewSize();

  // --- Message handlers (registered with the dispatcher) ---
  void OnServerEstablished();
  void OnServerClosed(std::intptr_t code);
  void OnServerTick(std::intptr_t bits);
  void OnClientEstablished();
  void OnClientClosed();
  void OnClientTick(std::intptr_t bits);
  void OnServerPacket();
  void OnClientPacket();

  // The robot's and the controlling PC's handling of one packet.
  void HandleServerPacket(const CRemotePacket& packet);
  void HandleClientPacket(const CRemotePacket& packet);

  CRemoteServer& Server() { return m_server; }
  CRemoteClient& Client() { return m_client; }
  int RetryCount() const { return m_retryCount; }
  // The object library exchange and the library and settings wait dialogs.
  CLibrarySync& Library() { return m_library; }
  CRemoteWaits& Waits() { return m_waits; }

 private:
  int RCType() const;
  std::string ServerAddress() const;
  void StopConnections();
  // The part of a mode switch that runs the Connecting dialog and its follow-ups.
  void ConnectClient(bool autoRetry);
  bool PlayableSoundFile(const std::string& name) const;
  // RP_BEHAVIORS: a running set stops first, then the received file replaces it.
  void ReceiveBehaviorFile(const CRemotePacket& packet);
  // RP_TRY_IT's slot, logged when out of range.
  static bool SlotInRange(const CRemotePacket& packet);
  // The answers to RP_SETTINGS_REQUEST (with the settings) or RP_COMPRESSORS_REQUEST.
  void ServeSettings(const CRemotePacket& request, bool withSettings);
  // Ends a drive by hand the controller started (RP_DRIVE), unless behaviours run.
  void EndControllerDrive();
  // RP_LOG_LINE on a controlling PC: logged with the robot's address, within the relay's rate.
  void LogRobotLine(const std::string& text);

  RemoteControlEnvironment m_env;
  RemoteControlHost m_noHost;
  RemoteControlHost* m_host = &m_noHost;
  CRemoteServer m_server;
  CRemoteClient m_client;
  CTextInterface* m_api = nullptr;
  CLibrarySync m_library;
  CRemoteWaits m_waits;
  app::CLogRateLimit m_relayedLog;
  int m_retryCount = 0;
  WaitDialog* m_connecting = nullptr;
  WaitDialog* m_disconnecting = nullptr;
  bool m_shuttingDown = false;
  // The logged-in controller's last RP_DRIVE that was carried out asked for motion.
  bool m_controllerDriving = false;
};

}  // namespace orvo::remote
