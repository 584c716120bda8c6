#pragma once
// The one object through which the behaviours use email: an outbox sent one message after
// another by a sending thread of its own, an inbox filled by the account's polling thread, and
// three flags (new mail, send error, receive error) for the main window's timer.
//
// Sending: a message the server refuses for good (5xx, too large, no recipient) is dropped with
// the send error set; any other failure sets the send error and retries the same message after
// a back-off (1 s, doubling up to 60 s) while the messages behind it wait. A message that went
// out whole but got no final reply may have been delivered: it is tried once more at most.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "email/mail_log.h"
#include "email/mailbox.h"
#include "platform/event.h"

namespace orvo::email {

class CMailManager {
 public:
  // Starts polling on `account` (not owned; it must outlive the manager) and the sending thread.
  explicit CMailManager(CMailbox* account, MailLog log = {});
  virtual ~CMailManager();
  CMailManager(const CMailManager&) = delete;
  CMailManager& operator=(const CMailManager&) = delete;

  // Queues a message for sending; the manager owns it from now on.
  virtual bool QueueOutgoing(CMailMessage* message);
  // Messages waiting, the one being sent included.
  virtual int GetOutgoingCount();
  virtual bool HasNewMail() { return m_bNewMail.load(); }
  virtual bool HasSendError() { return m_bSendError.load(); }
  virtual bool HasReceiveError() { return m_bReceiveError.load(); }
  virtual void ClearSendError() { m_bSendError = false; }
  virtual void ClearReceiveError() { m_bReceiveError = false; }
  // Stops polling and sending (the account's transfers are aborted) and waits for both threads.
  virtual void Stop();
  virtual void ClearAbort();
  virtual void WaitForSender();

  // Inbox access for the GUI thread: LockInbox, any number of FindInboxMessage, then
  // ClearInboxAndUnlock (which empties the inbox and clears the new-mail flag).
  void LockInbox();
  void ClearInboxAndUnlock();
  // The first inbox message that matches `pattern` (the first one for NULL); NULL when none.
  CMailMessage* FindInboxMessage(const CMailMessage* pattern);
  // The number of messages in the inbox (takes the inbox lock).
  int InboxCount() {
    std::lock_guard lock(m_inboxLock);
    return static_cast<int>(m_inbox.size());
  }
  // The inbox's messages, oldest first (between LockInbox and ClearInboxAndUnlock).
  std::vector<CMailMessage*> InboxMessages() const { return m_inbox; }

  // The account's callback.
  static void OnMailReceived(void* context, CMailMessage* message);

  // Why the last send failed, and how many messages were given up as refused.
  std::string LastSendError();
  int RefusedCount() const { return m_refused.load(); }
  // The first retry's delay; each further failure doubles it, up to 60 s.
  void SetRetryDelayMs(unsigned milliseconds) { m_retryDelayMs = milliseconds; }

 private:
  void SendingThread();
  // Waits up to `milliseconds` for a new message or Stop; false when stopping.
  bool Pause(unsigned milliseconds);

  std::vector<CMailMessage*> m_inbox;
  std::deque<std::unique_ptr<CMailMessage>> m_outbox;
  std::mutex m_inboxLock;
  std::mutex m_outboxLock;
  CMailbox* m_pAccount;
  std::atomic<bool> m_bRunning{true};
  std::thread m_senderThread;
  platform::Event m_wake{platform::Event::Mode::Auto};
  std::atomic<bool> m_bSendError{false};
  std::atomic<bool> m_bReceiveError{false};
  std::atomic<bool> m_bNewMail{false};
  std::atomic<int> m_refused{0};
  std::atomic<unsigned> m_retryDelayMs{1000};
  std::mutex m_errorLock;
  std::string m_lastSendError;
  const CMailMessage* m_maybeDelivered = nullptr;  // sending thread only
  MailLog m_log;
};

}  // namespace orvo::email
