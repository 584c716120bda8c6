/*
 * Copies mail from a POP3 server into a local message list and sends through SMTP. The polling
 * thread repeats Cycle: Connect logs in, Download stores messages and collects listing indexes in
 * m_deletable, Cycle marks those for deletion before Disconnect ends the session, and
 * DeliverNewMessages then calls back. m_bPolling is tested between these steps, so clearing it
 * cuts a cycle short. The locks are recursive because locked methods call one another, as
 * DeleteMessage calls Connect.
 */
#include "email/mail_account.h"

#include <algorithm>

#include "email/thread_priority.h"

namespace orvo::email {
namespace {

constexpr unsigned kLongestRetryMs = 5 * 60 * 1000;

}  // namespace

CMailAccount::CMailAccount(const platform::MonotonicClock& clock) : m_pop(clock), m_smtp(clock) {
  m_pop.SetPort(110);
  m_smtp.SetPort(25);
}

CMailAccount::~CMailAccount() {
  // Joined before the locks are taken: the polling thread needs the connection lock to finish its
  // cycle, so joining while holding it could hang.
  StopPolling();
  std::scoped_lock lock(m_connectionLock, m_sendLock);
  m_pop.Socket().Close();
  m_smtp.Socket().Close();
}

void CMailAccount::SetPorts(int popPort, int smtpPort) {
  std::scoped_lock lock(m_connectionLock, m_sendLock);
  m_pop.SetPort(popPort);
  m_smtp.SetPort(smtpPort);
}

void CMailAccount::SetTrustFile(const std::string& path) {
  std::scoped_lock lock(m_connectionLock, m_sendLock);
  m_pop.SetTrustFile(path);
  m_smtp.SetTrustFile(path);
}

void CMailAccount::SetLog(MailLog log) {
  std::scoped_lock lock(m_connectionLock, m_sendLock);
  m_log = log;
  m_pop.SetLog(log);
  m_smtp.SetLog(log);
}

void CMailAccount::SetMessageLimit(std::size_t bytes) {
  std::lock_guard lock(m_connectionLock);
  m_pop.SetMessageLimit(bytes);
}

void CMailAccount::SetReceiveLimits(unsigned idleMs, std::size_t longestLine) {
  std::lock_guard lock(m_connectionLock);
  m_pop.Socket().SetReceiveTimeout(idleMs);
  m_pop.Socket().SetMaxLineLength(longestLine);
}

void CMailAccount::SetKnownUids(std::set<std::string> uids) {
  std::lock_guard lock(m_connectionLock);
  m_knownUids = std::move(uids);
}

std::set<std::string> CMailAccount::KnownUids() {
  std::lock_guard lock(m_connectionLock);
  std::set<std::string> uids = m_knownUids;
  std::lock_guard messagesLock(m_messagesLock);
  for (const auto& message : m_messages) {
    if (!message->GetHeader("UID").empty()) uids.insert(message->GetHeader("UID"));
  }
  return uids;
}

std::string CMailAccount::LastReceiveError() const {
  // This text has a lock of its own, so it can be read while a long download holds the connection
  // lock.
  std::lock_guard lock(m_errorLock);
  return m_receiveError;
}

bool CMailAccount::Connect() {
  std::lock_guard lock(m_connectionLock);
  // Host and login are handed over at each connect, so changed account settings apply from the
  // next session.
  m_pop.SetHost(m_popServer);
  m_pop.SetLogin(m_loginName, m_password);
  m_bLoggedIn = m_pop.Connect() == 0;
  if (!m_bLoggedIn) {
    std::lock_guard errorLock(m_errorLock);
    m_receiveError = m_pop.LastError();
  }
  return m_bLoggedIn;
}

bool CMailAccount::Disconnect() {
  std::lock_guard lock(m_connectionLock);
  m_bLoggedIn = false;
  m_pop.Quit();
  return true;
}

int CMailAccount::Download() {
  std::lock_guard lock(m_connectionLock);
  // Indexes are positions in one session's listing, so those of an earlier session must not
  // survive, even when the login check below returns early.
  m_deletable.clear();
  m_lastFetchCount = 0;
  if (!m_bLoggedIn) return GetMessageCount();
  const int count = m_pop.GetMessageCount();
  for (int index = 0; index < count; ++index) {
    // Nothing is fetched unless m_bPolling is set, which is why PollOnce raises it. Leaving here
    // also skips setting m_bInitialDownloadDone, so an interrupted first download still counts as
    // the first.
    if (!m_bPolling.load()) return GetMessageCount();
    const char* uid = m_pop.GetUid(index);
    // A probe holding just the UID lets FindDuplicate search before anything is fetched. Without a
    // usable UID the message is retrieved first and checked afterwards.
    auto known = std::make_unique<CMailMessage>();
    known->SetHeader("UID", uid != nullptr ? uid : "");
    if (uid != nullptr && *uid != '\0' && (FindDuplicate(known.get()) || m_knownUids.count(uid) != 0)) {
      m_deletable.push_back(index);  // stored at an earlier download: nothing to fetch
      continue;
    }
    if (uid != nullptr && m_tooLarge.count(uid) != 0) continue;  // left on the server
    auto message = std::make_unique<CMailMessage>();
    if (m_pop.Retrieve(index, message.get(), false) != 0) {
      if (m_pop.LastFailureWasSize() && uid != nullptr) {
        // Fetching it again cannot succeed and would hold up every message after it.
        m_tooLarge.insert(uid);
        if (m_log) m_log(std::string("Mail: message ") + uid + " is too large and is left on the server");
      }
      if (!m_pop.Socket().IsConnected()) break;  // the rest at the next cycle, in a new session
      continue;
    }
    ++m_lastFetchCount;
    if (m_bInitialDownloadDone) message->SetNew(true);
    if (FindDuplicate(message.get())) {
      m_deletable.push_back(index);
      continue;
    }
    // When stopped after the transfer, the message is dropped without being marked deletable, so
    // this download does not cause its removal from the server.
    if (!m_bPolling.load()) return GetMessageCount();
    if (m_textLimit.load() != 0) message->ReduceToText(m_textLimit.load());
    std::lock_guard messagesLock(m_messagesLock);
    StoreMessage(std::move(message));
    // Marked after storing, so that Cycle does not delete a message that was never kept.
    m_deletable.push_back(index);
  }
  m_bInitialDownloadDone = true;
  return GetMessageCount();
}

CMailMessage* CMailAccount::GetNewestNewMessage() {
  std::lock_guard lock(m_messagesLock);
  return CMailbox::GetNewestNewMessage();
}

int CMailAccount::GetMessageCount() {
  std::lock_guard lock(m_messagesLock);
  return CMailbox::GetMessageCount();
}

CMailMessage* CMailAccount::GetMessage(int index) {
  std::lock_guard lock(m_messagesLock);
  return CMailbox::GetMessage(index);
}

SendOutcome CMailAccount::Deliver(CMailMessage* message) {
  std::lock_guard lock(m_sendLock);
  // Without an SMTP server of its own, the account sends through the host it receives from.
  m_smtp.SetHost(m_smtpServer.empty() ? m_popServer : m_smtpServer);
  m_smtp.SendMessage(message);
  return m_smtp.LastOutcome();
}

bool CMailAccount::Send(CMailMessage* message) { return Deliver(message) == SendOutcome::Sent; }

std::string CMailAccount::LastSendError() const {
  std::lock_guard lock(const_cast<std::recursive_mutex&>(m_sendLock));
  return m_smtp.LastError();
}

bool CMailAccount::DeleteMessage(int index) {
  std::lock_guard lock(m_connectionLock);
  std::lock_guard messagesLock(m_messagesLock);
  if (index < 0 || index >= static_cast<int>(m_messages.size())) return true;
  // Opens a session for this call if none is open and closes it again on the paths below. A
  // session that was already open is left to whoever opened it.
  const bool loggedInHere = !m_bLoggedIn;
  if (loggedInHere && !Connect()) return false;
  if (m_pop.GetMessageCount() <= index) {
    if (loggedInHere) Disconnect();
    return false;
  }
  // The stored message is removed only after the deletion command succeeded, so a failure leaves
  // the local list unchanged.
  const bool deleted = m_pop.Dele(index, false) == 0;
  if (deleted) RemoveMessage(index);
  if (loggedInHere) Disconnect();
  return deleted;
}

void CMailAccount::StartPolling(MailCallback callback, void* context) {
  if (m_pollThread.joinable() || m_popServer.empty()) return;  // nothing to poll
  m_callback = callback;
  m_callbackContext = context;
  // The event is manual-reset and still set after an earlier StopPolling; without this reset the
  // new thread would leave after one cycle.
  m_stopPolling.Reset();
  m_bPolling = true;
  m_pollThread = std::thread([this] { PollingThread(); });
}

void CMailAccount::StopPolling() {
  // Returns at once when there is no thread to join, so Abort and the destructor can both call it.
  // The callback must not call it on the polling thread, which cannot join itself.
  if (!m_pollThread.joinable()) return;
  m_bPolling = false;
  m_stopPolling.Set();
  m_pollThread.join();
}

void CMailAccount::Abort() {
  m_bPolling = false;
  m_stopPolling.Set();
  // No lock is taken here: a running transfer holds its lock until it ends, and waiting for that
  // would defeat the abort.
  m_pop.Socket().Abort();
  m_smtp.Socket().Abort();
  StopPolling();
}

void CMailAccount::ClearAbort() {
  m_pop.Socket().ClearAbort();
  m_smtp.Socket().ClearAbort();
}

void CMailAccount::DeliverNewMessages() {
  for (CMailMessage* message = GetNewestNewMessage(); message != nullptr && m_bPolling.load();
       message = GetNewestNewMessage()) {
    m_callback(m_callbackContext, message);
    // Clearing the mark moves the loop on; otherwise GetNewestNewMessage could return the same
    // message again.
    message->SetNew(false);
  }
}

bool CMailAccount::Cycle() {
  if (!Connect()) {
    if (m_log) m_log("Mail: receiving failed, tried again later: " + LastReceiveError());
    return false;
  }
  if (m_bPolling.load()) Download();
  // A session in which a reply failed was ended at once and deletes nothing.
  if (m_bDeleteAfterDownload.load() && m_bPolling.load() && !m_pop.SessionFailed()) {
    std::lock_guard lock(m_connectionLock);
    for (const int index : m_deletable) m_pop.Dele(index, true);
  }
  Disconnect();  // QUIT makes the server delete what was marked
  // Delivery waits until the session has ended, so a slow callback does not keep the mailbox
  // locked on the server.
  if (m_bPolling.load() && m_callback != nullptr) DeliverNewMessages();
  return true;
}

bool CMailAccount::PollOnce() {
  if (m_pollThread.joinable()) return false;
  m_bPolling = true;
  const bool ok = Cycle();
  m_bPolling = false;
  return ok;
}

void CMailAccount::PollingThread() {
  LowerCurrentThreadPriority();
  unsigned retryMs = 0;  // 0: the last cycle succeeded
  while (m_bPolling.load()) {
    unsigned waitMs = m_pollInterval.load();
    if (Cycle()) {
      retryMs = 0;
    } else {
      // A failed connect or login may pass (the network, a restarting server): tried again
      // after a back-off, and reported once per run of failures.
      if (retryMs == 0 && m_bPolling.load() && m_callback != nullptr) m_callback(m_callbackContext, nullptr);
      // With the default delay the waits are 1000, 2000, 4000 ms and so on to 256000, then 300000,
      // where the cap holds. A successful cycle starts the series afresh.
      retryMs = retryMs == 0 ? m_retryDelayMs.load() : std::min(retryMs * 2, kLongestRetryMs);
      waitMs = retryMs;
    }
    if (m_stopPolling.WaitFor(std::chrono::milliseconds(waitMs))) break;
  }
}

}  // namespace orvo::email
