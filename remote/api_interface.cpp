/*
 * Turns the server's dispatcher messages into handled command lines and replies. OnAPILine passes
 * each line to Dispatch, which accepts an empty line or `login` until a login has succeeded and
 * afterwards looks the first word up in kCommandTable; parse errors come back to it as exceptions
 * and become the reply. Login, a closed connection and Stop share ResetAPIState, so each client
 * begins with the same cleared state. Event lines take a separate path through m_events, which
 * other threads may fill and FlushAPIEvents empties.
 */
#include "remote/api_interface.h"

#include <algorithm>

#include "app/app_log.h"
#include "app/password_digest.h"

namespace orvo::remote {

using platform::GuiMessage;
using platform::MessageKind;

namespace {

constexpr ApiMessages kApiMessages{MessageKind::WM_API_CONNECTED, MessageKind::WM_API_LINE,
                                   MessageKind::WM_API_CLOSED};

constexpr const char* kLineTooLongReply = "Error: Line too long.";

// "Expected 'clear', 'events', ... or 'stop'" from the command words in table order.
std::string UnknownWordText(const std::vector<const char*>& words) {
  // Needs at least one word, because back() is called without a test. The loop stops before the
  // last word: "a", "b" and "c" give "Expected 'a', 'b', or 'c'".
  std::string text = "Expected ";
  for (std::size_t i = 0; i + 1 < words.size(); ++i) text += std::string("'") + words[i] + "', ";
  text += std::string("or '") + words.back() + "'";
  return text;
}

// The line with the marker "(*)" where the parser stopped.
std::string MarkedLine(const std::string& line, std::size_t position) {
  // For "foo bar" the first token takes the blank behind it too, so the position is 4 and the
  // result is "foo (*)bar". For "foo" alone the position is 3 and the marker goes to the end.
  std::string marked = line;
  marked.insert(std::min(position, marked.size()), "(*)");
  return marked;
}

}  // namespace

// The order here is also the order of the words in the error text for an unknown command. `login`
// has no entry, so a client that is already logged in gets that error for it.
const CTextInterface::Command CTextInterface::kCommandTable[] = {
    {"clear", &CTextInterface::OnAPIClear},       {"events", &CTextInterface::OnAPIEvents},
    {"input", &CTextInterface::OnAPIInput},       {"move", &CTextInterface::OnAPIMove},
    {"objects", &CTextInterface::OnAPIObjects},   {"output", &CTextInterface::OnAPIOutput},
    {"play", &CTextInterface::OnAPIPlay},         {"position", &CTextInterface::OnAPIPosition},
    {"sense", &CTextInterface::OnAPISense},       {"set", &CTextInterface::OnAPISet},
    {"stop", &CTextInterface::OnAPIStop},
};

// m_env is declared before m_server, so the environment is in place when the server takes its
// dispatcher and clock from it. The parameter has been moved from by then; use m_env in the body.
CTextInterface::CTextInterface(TextInterfaceEnvironment environment)
    : m_env(std::move(environment)), m_server(m_env.dispatcher, kApiMessages, m_env.clock) {
  platform::GuiDispatcher& d = m_env.dispatcher;
  // Each handler first drops a message of an earlier run of the server.
  auto current = [this](auto handle) {
    return [this, handle](GuiMessage& message) -> std::intptr_t {
      if (message.wParam == m_server.RunNumber()) handle(message);
      return 0;
    };
  };
  d.SetHandler(MessageKind::WM_API_CONNECTED, current([this](GuiMessage&) { OnAPIConnected(); }));
  d.SetHandler(MessageKind::WM_API_LINE, current([this](GuiMessage&) { OnAPILine(); }));
  d.SetHandler(MessageKind::WM_API_CLOSED, current([this](GuiMessage& m) { OnAPIClosed(m.lParam); }));
  // This one goes without the run number test: PostAPIEvent posts it with no run number, and
  // FlushAPIEvents itself checks the login and m_eventsOn.
  d.SetHandler(MessageKind::WM_API_EVENTS, [this](GuiMessage&) -> std::intptr_t {
    FlushAPIEvents();
    return 0;
  });
}

CTextInterface::~CTextInterface() {
  // The handlers hold `this`, so they are taken out before the members they use are destroyed.
  for (MessageKind kind : {MessageKind::WM_API_CONNECTED, MessageKind::WM_API_LINE, MessageKind::WM_API_CLOSED,
                           MessageKind::WM_API_EVENTS}) {
    m_env.dispatcher.SetHandler(kind, {});
  }
  m_server.Disconnect();
}

void CTextInterface::AttachHost(TextInterfaceHost* host) { m_host = host != nullptr ? host : &m_noHost; }

void CTextInterface::Listen(std::uint16_t port) {
  Stop();
  m_badPasswords = 0;
  m_server.Listen(port);
}

void CTextInterface::Stop() {
  // A stopped server posts no closed message: its client is let go here, the robot stopped
  // before the server goes.
  if (m_inUse != nullptr) m_inUse->End();
  if (m_loggedIn.load()) ResetAPIState();
  m_server.Disconnect();
}

void CTextInterface::Shutdown() { Stop(); }

// --- Server messages -------------------------------------------------------------------------

void CTextInterface::OnAPIConnected() { m_badPasswords = 0; }

void CTextInterface::OnAPIClosed(std::intptr_t code) {
  // Only a logged-in client controlled the robot: one that never logged in leaves it alone.
  if (m_loggedIn.load()) ResetAPIState();
  if (m_inUse != nullptr) m_inUse->End();
  m_badPasswords = 0;
  if (code == 1) {
    if (m_env.notify) m_env.notify(kApiServerFailedText);
  }
}

void CTextInterface::OnAPILine() {
  m_server.TakeLines([this](const ApiLine& line) { Dispatch(line); });
}

void CTextInterface::Dispatch(const ApiLine& line) {
  // Every command line stops the event lines until the next `events`.
  {
    std::lock_guard lock(m_apiLock);
    m_eventsOn = false;
  }
  if (line.tooLong) {
    Reply(kLineTooLongReply);
    return;
  }
  CAPIParser parser(line.text);
  try {
    const std::string word = parser.GetLowerToken();
    // A blank line is answered even before the login, and it has already switched the event lines
    // off above.
    if (word.empty()) {
      Reply("OK");
      return;
    }
    if (!m_loggedIn.load()) {
      if (word != "login") throw CAPIException("Expected 'login'");
      OnAPILogin(parser);
      return;
    }
    for (const Command& command : kCommandTable) {
      if (word == command.word) {
        Reply((this->*command.handler)(parser));
        return;
      }
    }
    std::vector<const char*> words;
    for (const Command& command : kCommandTable) words.push_back(command.word);
    throw CAPIException(UnknownWordText(words));
  } catch (const CAPIException& error) {
    Reply("Error: '" + MarkedLine(line.text, parser.Position()) + "', " + error.what() + ".");
  }
}

void CTextInterface::OnAPILogin(CAPIParser& parser) {
  const std::string password = parser.GetToken("password");
  const std::string stored = m_env.passwordDigest ? m_env.passwordDigest() : std::string();
  // With no stored digest every password is refused, so an unset password does not mean free
  // access.
  if (stored.empty() || !DigestsEqual(stored, app::DigestPassword(password))) {
    // The refusal goes out after the address's delay; the third on a connection closes it.
    const std::uint32_t refusals = m_env.refusals.Refuse(m_server.PeerAddress());
    // The shift is one less than the count, capped at 4: a count of 1 waits 1000 ms, 3 waits 4000
    // ms, and 5 or more wait 16000 ms.
    const auto delay = kApiRefusalDelay * (1U << std::min(refusals - 1, kMaxApiRefusalShift));
    ++m_badPasswords;
    app::LogPrintf("Incorrect API password");
    // Must come before the throw, since Dispatch sends the refusal when it catches the exception
    // and the delay has to be set by then.
    m_server.Hold(delay, m_badPasswords >= kMaxBadPasswords);
    throw CAPIException("Bad password");
  }
  parser.ExpectEnd();
  Reply("OK");
  m_env.refusals.Forget(m_server.PeerAddress());
  app::LogPrintf("API password verified, API control established");

  // Clears m_loggedIn among the rest, so the flag is set after it and not before.
  ResetAPIState();
  m_loggedIn.store(true);
  m_server.SetLoggedIn(true);
  m_host->UpdateColorTargets(m_record);

  // Lines that came behind the login are taken while the dialog is up, in turns of their own:
  // the turn this login's handling is still in does not go on until the dialog ends.
  m_server.RequestLineTurn();
  // Does not return until the dialog ends, so other messages are handled inside this call. The
  // callback stores the dialog in m_inUse, through which Stop and OnAPIClosed can end it; the
  // client may therefore be gone when the call returns.
  const ApiInUseResult result = m_env.dialogs.RunApiInUse([this](ApiInUseDialog* dialog) { m_inUse = dialog; });
  m_inUse = nullptr;
  if (result.disconnect) {
    if (result.disableApiControl && m_env.disableApiControl) m_env.disableApiControl();
    if (m_env.reconnect) m_env.reconnect();
  }
}

void CTextInterface::ResetAPIState() {
  m_host->StopMotionAndBehaviors();
  // Lowered before the queue is emptied, so that later calls of QueueEvent are turned away and do
  // not refill it.
  m_loggedIn.store(false);
  ClearAPIEvents();
  // Takes the old flags and zeroes them in one step: other threads see no sensing from here on,
  // while the code below still knows what has to be stopped.
  const int sensing = m_sensing.exchange(0);
  {
    std::lock_guard lock(m_apiLock);
    m_eventsOn = false;
  }
  // Nothing the client asked for keeps running.
  if ((sensing & (kSenseSoundLevel | kSenseSpeech)) != 0) m_host->StopSpeechRecognition();
  if ((sensing & kSenseObjects) != 0 || m_recognitionForMotion) m_host->SetRecognitionRequired(false);
  m_recognitionForMotion = false;
  m_record = behaviors::CBehavior();
}

// --- Event queue -----------------------------------------------------------------------------

bool CTextInterface::QueueEvent(const std::string& line) {
  if (!m_loggedIn.load()) return false;
  std::lock_guard lock(m_apiLock);
  m_events.push_back(line);
  if (m_events.size() > kMaxApiEvents) m_events.pop_front();
  return true;
}

void CTextInterface::PostAPIEvent(const std::string& line) {
  if (!QueueEvent(line)) return;
  // Sending is left to the GUI thread. If several messages are posted, the first flush may take
  // all the lines and the later ones find the queue empty.
  m_env.dispatcher.Post(GuiMessage(MessageKind::WM_API_EVENTS));
}

void CTextInterface::AddAPIEvent(const std::string& line) {
  if (!QueueEvent(line)) return;
  FlushAPIEvents();
}

void CTextInterface::FlushAPIEvents() {
  if (!m_loggedIn.load()) return;
  std::deque<std::string> lines;
  {
    std::lock_guard lock(m_apiLock);
    if (!m_eventsOn) return;
    // The swap empties the queue under the lock and the sending happens after it is released, so
    // threads that queue events do not wait for the replies.
    lines.swap(m_events);
  }
  for (const std::string& line : lines) Reply(line);
}

void CTextInterface::ClearAPIEvents(const std::string& prefix) {
  std::lock_guard lock(m_apiLock);
  if (prefix.empty()) {
    m_events.clear();
  } else {
    std::erase_if(m_events, [&](const std::string& line) { return line.starts_with(prefix); });
  }
}

std::size_t CTextInterface::QueuedEvents() const {
  std::lock_guard lock(m_apiLock);
  return m_events.size();
}

}  // namespace orvo::remote
