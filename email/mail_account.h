#pragma once
// One user's mail account: a POP3 server polled on a thread of its own, an SMTP server for
// sending, and every message downloaded since the account was made.
//
// Polling cycle, every poll interval: connect and log in, list the server's messages, download
// those whose unique id is not stored yet, optionally delete on the server what is stored (or
// found to be a duplicate), disconnect, then hand each newly arrived message to the callback.
// Mail already on the server at the first download is stored but never handed over.
//
// Locks: the connection lock (POP3 session) before the messages lock; the send lock (SMTP
// session) on its own. The callback runs with no lock held.

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "email/mailbox.h"
#include "email/pop3_session.h"
#include "email/smtp_session.h"
#include "platform/event.h"

namespace orvo::email {

class CMailAccount : public CMailbox {
 public:
  explicit CMailAccount(const platform::MonotonicClock& clock = platform::SystemMonotonicClock());
  ~CMailAccount() override;

  bool Connect() override;
  bool Disconnect() override;
  int Download() override;
  CMailMessage* GetNewestNewMessage() override;
  int GetMessageCount() override;
  CMailMessage* GetMessage(int index) override;
  bool Send(CMailMessage* message) override;
  SendOutcome Deliver(CMailMessage* message) override;
  std::string LastSendError() const override;
  void StartPolling(MailCallback callback, void* context) override;
  void StopPolling() override;
  void Abort() override;
  void ClearAbort() override;

  // Deletes the server's listed message of the same index and takes the stored one out of the
  // list. True on success, and for an index outside the list.
  virtual bool DeleteMessage(int index);
  virtual void SetPollInterval(unsigned seconds) { m_pollInterval = seconds * 1000; }
  virtual void SetDeleteAfterDownload(bool value) { m_bDeleteAfterDownload = value; }

  // One polling cycle on the calling thread (connect, download, delete, disconnect, deliver to
  // the callback if one is set), for a caller that polls by itself; false when connecting or
  // logging in failed, or while the polling thread runs.
  bool PollOnce();

  // Set-up beyond the four texts: ports, a CA file to trust for TLS, a log, the largest message.
  void SetPorts(int popPort, int smtpPort);
  void SetTrustFile(const std::string& path);
  void SetLog(MailLog log);
  void SetPollIntervalMs(unsigned milliseconds) { m_pollInterval = milliseconds; }
  // The wait after a failed connect or login; it doubles with each further failure, up to 5
  // minutes. The polling thread reports the first failure of a run to the callback (NULL).
  void SetRetryDelayMs(unsigned milliseconds) { m_retryDelayMs = milliseconds; }
  // Each stored message keeps only its headers and its decoded text (up to `bytes`; 0: whole
  // messages are kept, the default): what triggers need, without attachments.
  void SetKeepTextOnly(std::size_t bytes) { m_textLimit = bytes; }
  // Unique ids of messages stored by an earlier account of the same user: never fetched again
  // (and deleted, when deleting, as stored). KnownUids: those and every stored one.
  void SetKnownUids(std::set<std::string> uids);
  std::set<std::string> KnownUids();
  // The largest message fetched (bytes); a larger one stays on the server.
  void SetMessageLimit(std::size_t bytes);
  // The POP3 receive limits: idle time-out and longest line.
  void SetReceiveLimits(unsigned idleMs, std::size_t longestLine);
  // Why the last connect or login failed.
  std::string LastReceiveError() const;
  // The POP3 session, for measurements (commands and bytes of a polling cycle).
  const CPop3Session& Pop3() const { return m_pop; }
  // The number of messages the last Download fetched from the server.
  int LastFetchCount() const { return m_lastFetchCount.load(); }

 private:
  void PollingThread();
  bool Cycle();
  void DeliverNewMessages();

  CPop3Session m_pop;
  CSmtpSession m_smtp;
  bool m_bLoggedIn = false;
  bool m_bInitialDownloadDone = false;
  std::recursive_mutex m_messagesLock;
  std::recursive_mutex m_connectionLock;
  std::recursive_mutex m_sendLock;
  std::thread m_pollThread;
  std::atomic<bool> m_bPolling{false};
  platform::Event m_stopPolling{platform::Event::Mode::Manual};
  MailCallback m_callback = nullptr;
  void* m_callbackContext = nullptr;
  std::atomic<unsigned> m_pollInterval{30000};
  std::atomic<unsigned> m_retryDelayMs{1000};
  std::atomic<bool> m_bDeleteAfterDownload{false};
  std::set<std::string> m_knownUids;
  std::atomic<std::size_t> m_textLimit{0};
  std::set<std::string> m_tooLarge;  // unique ids of messages over a limit, never fetched again
  std::vector<int> m_deletable;  // listing indexes stored or found duplicate in this download
  std::atomic<int> m_lastFetchCount{0};
  std::string m_receiveError;
  mutable std::mutex m_errorLock;
  MailLog m_log;
};

}  // namespace orvo::email
