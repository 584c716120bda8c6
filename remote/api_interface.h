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
// Sessions: what the interface sends goes to the client session it serves (api_connection.h);
// a line of a new session ends what was kept of the client before, even when that client's
// closed message is still on its way, and a late closed message of an earlier client leaves
// the logged-in one alone.
//
// GUI thread only, except PostAPIEvent, LoggedIn and the sensing flags.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/optional_part.h"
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

// What the text interface asks of the rest of the program; none of it has a default.
class TextInterfaceHost {
 public:
  virtual ~TextInterfaceHost() = default;
  // Stops motion and behaviours (the run engine's Stop).
  virtual void StopMotionAndBehaviors() = 0;
  // Starts the record's motion in the vision view; the robot status (8: accepted).
  virtual int StartMotion(const behaviors::CBehavior& record) = 0;
  // Plays the record's file, or speaks its phrase with its voice.
  virtual void PlaySound(const behaviors::CBehavior& record) = 0;
  // The colour targets for the vision thread follow the text interface's record.
  virtual void UpdateColorTargets(const behaviors::CBehavior& record) = 0;
  virtual void SetRecognitionRequired(bool required) = 0;
  // The object library's names, newest first.
  virtual std::vector<std::string> ObjectNames() const = 0;
  virtual bool ReadAnalogInput(int board, int channel, std::uint16_t& value) = 0;
  virtual bool ReadDigitalInputs(std::uint16_t& bits) = 0;
  virtual bool WriteDigitalOutputs(std::uint16_t bits) = 0;
  // The robot's pose: x and y [cm], heading [rad]; also shown in the main window.
  virtual void RobotPose(double& x, double& y, double& heading) = 0;
  // Speech recognition for the client: empty when it started, otherwise why it did not.
  virtual std::string StartSpeechRecognition(bool dictation, bool soundLevels) = 0;
  virtual void StopSpeechRecognition() = 0;
  // No sound level counts as reported: the next one measured goes to the client.
  virtual void ForgetReportedSoundLevel() = 0;
  // A name `play file` may hand to the sound action: a local sound or text file, or a local
  // name under which there is none (the sound action then reports it missing, also for a file
  // that is no sound or text file); never a URL, a device or a folder.
  virtual bool PlayableFile(const std::string& name) const = 0;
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

  // The program's side of the commands. Until one is attached (null: none) the server does not
  // listen; that is logged once.
  void AttachHost(TextInterfaceHost* host) { m_host.Attach(host); }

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
  void Reply(const std::string& text) { m_server.SendLine(text, m_session); }
  // The host, while serving (the server listens only with one attached).
  TextInterfaceHost& Host() const { return *m_host.Get(); }
  // The logged-in client is gone: the robot stops, its dialog ends, its state is forgotten.
  void EndLoggedInClient();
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
  app::OptionalPart<TextInterfaceHost> m_host{"text interface host"};
  CAPIServer m_server;
  std::atomic<bool> m_loggedIn{false};
  ApiInUseDialog* m_inUse = nullptr;
  int m_badPasswords = 0;  // of the session served
  // The client session served: of the line being handled, and of the logged-in client while
  // one is. Replies and event lines go to this session only.
  std::uint64_t m_session = 0;

  mutable std::mutex m_apiLock;  // guards the event queue
  std::deque<std::string> m_events;
  bool m_eventsOn = false;
  std::atomic<int> m_sensing{0};
  bool m_recognitionForMotion = false;
  behaviors::CBehavior m_record;
};

}  // namespace orvo::remote
