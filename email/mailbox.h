#pragma once
// A small mail store: server names, login, the downloaded messages, and the operations a mail
// account provides (each with a default body).

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "email/mail_log.h"
#include "email/mail_message.h"

namespace orvo::email {

// Called on the polling thread with each newly arrived message (newest first; the account keeps
// owning it), and with NULL when connecting or logging in failed.
using MailCallback = void (*)(void* context, CMailMessage* message);

class CMailbox {
 public:
  CMailbox() = default;
  virtual ~CMailbox();
  CMailbox(const CMailbox&) = delete;
  CMailbox& operator=(const CMailbox&) = delete;

  virtual bool Connect() { return false; }
  virtual bool Disconnect() { return false; }
  virtual int Download() { return GetMessageCount(); }
  virtual bool HasNewMessages() { return GetNewestNewMessage() != nullptr; }
  // The last stored message still marked new; NULL when none.
  virtual CMailMessage* GetNewestNewMessage();
  virtual int GetMessageCount() { return static_cast<int>(m_messages.size()); }
  virtual CMailMessage* GetMessage(int index);
  // Takes the message out of the list; it stays alive, unlisted, until the mailbox goes.
  virtual bool RemoveMessage(int index);
  virtual bool Send(CMailMessage*) { return false; }
  // As Send, telling whether a failure is worth a retry.
  virtual SendOutcome Deliver(CMailMessage* message) {
    return Send(message) ? SendOutcome::Sent : SendOutcome::RetryLater;
  }
  // Why the last send failed (empty when it did not).
  virtual std::string LastSendError() const { return {}; }
  virtual void StartPolling(MailCallback, void*) {}
  virtual void StopPolling() {}
  virtual void Abort() {}
  virtual void ClearAbort() {}
  // True when a stored message is the same mail: the same "UID", or the same "Message-ID", or
  // (only when the message has all three, and not both messages have a Message-ID) the same
  // "Date", "Subject" and "From". Looked up in an index: constant time however much is stored.
  virtual bool FindDuplicate(const CMailMessage* message) const;

  std::string m_popServer;
  std::string m_loginName;
  std::string m_password;
  std::string m_smtpServer;

 protected:
  // Appends a message to the list (and to the duplicate index); the only way in.
  void StoreMessage(std::unique_ptr<CMailMessage> message);

  std::vector<std::unique_ptr<CMailMessage>> m_messages;  // oldest first
  std::vector<std::unique_ptr<CMailMessage>> m_removed;   // taken out of the list

 private:
  void Index(const CMailMessage& message, int step);
  // Counts of the stored messages by unique id, Message-ID and complete header triple (all of
  // them, and those without a Message-ID).
  std::unordered_map<std::string, int> m_uidIndex;
  std::unordered_map<std::string, int> m_idIndex;
  std::unordered_map<std::string, int> m_tripleIndex;
  std::unordered_map<std::string, int> m_tripleWithoutIdIndex;
};

}  // namespace orvo::email
