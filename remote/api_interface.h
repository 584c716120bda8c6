#pragma once
// The main window's text command interface: the server's three messages, the dispatcher with
// its error replies, the login, the event queue and the eleven command handlers. Everything
// the commands do to the robot goes through TextInterfaceHost, the same code paths the
// behaviours use.
//
// Login: a refused password is answered only after a delay that grows with the refusals of the
// client's address (shared with the remote-control login); meanwhile the client's further
// lines wait. Three refusals on one connection close it. A client that has not logged in
// within a minute is closed by the connection.
//
// Event lines: PostAPIEvent from any thread, AddAPIEvent on the GUI thread; both only while a
// client is logged in. At most kMaxApiEvents lines wait; the oldest goes first. They are sent
// after `events` until the client's next command line.
//
// GUI thread only, except PostAPIEvent, LoggedIn and the sensing flags.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "behaviors/behavior.h"
#include "platform/gui_dispatcher.h"
#include "remote/api_connection.h"
#include "remote/api_in_use_dialog.h"
#include "remote/api_parser.h"
#include "remote/login_backoff.h"

namespace orvo::remote {

inline constexpr std::size_t kMaxApiEvents = 10000;
inline constexpr int kMaxBadPasswords = 3;
inline constexpr std::chrono::milliseconds kApiRefusalDelay{1000};
inline constexpr std::uint32_t kMaxApiRefusalShift = 4;  // at most 16 times the delay

// Sensing flags (`sense`).
inline constexpr int kSenseObjects = 1;
inline constexpr int kSenseSoundLevel = 2;
inline constexpr int kSenseSpeech = 4;

inline constexpr const char* kApiServerFailedText = "Unable to create server socket for programming interface.";

// What the text interface asks of the rest of the program. Every default: not there.
class TextInterfaceHost {
 public:
  virtual ~TextInterfaceHost() = default;
  // Stops motion and behaviours (the run engine's Stop).
  virtual void StopMotionAndBehaviors() {}
  // Starts the record's motion in the vision view; the robot status (8: accepted).
  virtual int StartMotion(const behaviors::CBehavior& record) { (void)record; return 0; }
  // Plays the record's file, or speaks its phrase with its voice.
  virtual void PlaySound(const behaviors::CBehavior& record) { (void)record; }
  // The colour targets for the vision thread follow the text interface's record.
  virtual void UpdateColorTargets(const behaviors::CBehavior& record) { (void)record; }
  virtual void SetRecognitionRequired(bool required) { (void)required; }
  // The object library's names, newest first.
  virtual std::vector<std::string> ObjectNames() const { return {}; }
  virtual bool ReadAnalogInput(int board, int channel, std::uint16_t& value) {
    (void)board, (void)channel, (void)value;
    return false;
  }
  virtual bool ReadDigitalInputs(std::uint16_t& bits) { (void)bits; return false; }
  virtual bool WriteDigitalOutputs(std::uint16_t bits) { (void)bits; return false; }
  // The robot's pose: x and y [cm], heading [rad]; also shown in the main window.
  virtual void RobotPose(double& x, double& y, double& heading) { x = y = heading = 0.0; }
  // Speech recognition for the client: empty when it started, otherwise why it did not.
  virtual std::string StartSpeechRecognition(bool dictation, bool soundLevels) {
    (void)dictation, (void)soundLevels;
    return {};
  }
  virtual void StopSpeechRecognition() {}
  // A name `play file` may hand to the sound action: a regular local file, or a local name under
  // which nothing exists (the sound action then reports it missing); never a URL, a device or a
  // folder.
  virtual bool PlayableFile(const std::string& name) const { (void)name; return false; }
};

struct TextInterfaceEnvironment {
  platform::GuiDispatcher& dispatcher;
  ApiInUseDialogs& dialogs;
  CLoginBackoff& refusals;
  // The stored password's digest (empty: none set).
  std::function<std::string()> passwordDigest;
  // The API In Use dialog's Disconnect: with its box checked, the text interface is switched
  // off (mode 0, saved) first; then remote control is connected again without retry.
  std::function<void()> disableApiControl;
  std::function<void()> reconnect;
  // Shows a message to the user (the server socket failed).
  std::function<void(const std::string&)> notify;
  ApiClock clock = nullptr;  // null: the steady clock
};

class CTextInterface {
 public:
  explicit CTextInterface(TextInterfaceEnvironment environment);
  ~CTextInterface();
  CTextInterface(const CTextInterface&) = delete;
  CTextInterface& operator=(const CTextInterface&) = delete;

  void AttachHost(TextInterfaceHost* host);

  // Starts serving on the port (0: any free one).
  void Listen(std::uint16_t port);
  // Ends the server: an open API In Use dialog ends, a logged-in client is forgotten (the
  // robot stops) and then the server goes, posting no closed message.
  void Stop();
  // The program closes: as Stop.
  void Shutdown();

  bool LoggedIn() const { return m_loggedIn.load(); }
  int SensingFlags() const { return m_sensing.load(); }
  bool SensesObjects() const { return (SensingFlags() & kSenseObjects) != 0; }
  bool SensesSpeech() const { return (SensingFlags() & kSenseSpeech) != 0; }
  bool SensesSoundLevel() const { return (SensingFlags() & kSenseSoundLevel) != 0; }
  CAPIServer& Server() { return m_server; }
  const behaviors::CBehavior& Record() const { return m_record; }

  // --- Messages of the server ---
  void OnAPIConnected();
  void OnAPILine();
  void OnAPIClosed(std::intptr_t code);

  void ResetAPIState();

  // --- Event queue ---
  void PostAPIEvent(const std::string& line);  // any thread
  void AddAPIEvent(const std::string& line);   // GUI thread
  void FlushAPIEvents();
  // Removes the queued lines that begin with `prefix` (all of them for the empty prefix).
  void ClearAPIEvents(const std::string& prefix = {});
  std::size_t QueuedEvents() const;

 private:
  using Handler = std::string (CTextInterface::*)(CAPIParser&);
  struct Command {
    const char* word;
    Handler handler;
  };
  static const Command kCommandTable[];

  void Dispatch(const ApiLine& line);
  void OnAPILogin(CAPIParser& parser);
  // Queues the line while a client is logged in (dropping the oldest beyond the bound).
  bool QueueEvent(const std::string& line);
  void Reply(const std::string& text) { m_server.SendLine(text); }
  bool ObjectExists(const std::string& name) const;

  std::string OnAPIClear(CAPIParser& parser);
  std::string OnAPIEvents(CAPIParser& parser);
  std::string OnAPIInput(CAPIParser& parser);
  std::string OnAPIMove(CAPIParser& parser);
  std::string OnAPIObjects(CAPIParser& parser);
  std::string OnAPIOutput(CAPIParser& parser);
  std::string OnAPIPlay(CAPIParser& parser);
  std::string OnAPIPosition(CAPIParser& parser);
  std::string OnAPISense(CAPIParser& parser);
  std::string OnAPISet(CAPIParser& parser);
  std::string OnAPIStop(CAPIParser& parser);
  void SetObstacleAvoidance(CAPIParser& parser);
  std::uint16_t ReadAPIAnalogInput(int input);

  TextInterfaceEnvironment m_env;
  TextInterfaceHost m_noHost;
  TextInterfaceHost* m_host = &m_noHost;
  CAPIServer m_server;
  std::atomic<bool> m_loggedIn{false};
  ApiInUseDialog* m_inUse = nullptr;
  int m_badPasswords = 0;  // on the current connection

  mutable std::mutex m_apiLock;  // guards the event queue
  std::deque<std::string> m_events;
  bool m_eventsOn = false;
  std::atomic<int> m_sensing{0};
  bool m_recognitionForMotion = false;
  behaviors::CBehavior m_record;
};

}  // namespace orvo::remote
