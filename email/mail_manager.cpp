/*
 * Passes mail between the program and an account through two queues. QueueOutgoing appends to the
 * outbox and wakes SendingThread, which delivers the front message and removes it once its outcome
 * is settled. OnMailReceived, called by the account, appends to the inbox, which a reader examines
 * between LockInbox and ClearInboxAndUnlock. Stop ends both sides, and the destructor calls it
 * too.
 */
#include "email/mail_manager.h"

#include <algorithm>
#include <chrono>

#include "email/thread_priority.h"

namespace orvo::email {
namespace {

constexpr unsigned kIdleWaitMs = 500;
constexpr unsigned kLongestRetryMs = 60000;

}  // namespace

CMailManager::CMailManager(CMailbox* account, MailLog log) : m_pAccount(account), m_log(std::move(log)) {
  m_pAccount->StartPolling(&CMailManager::OnMailReceived, this);
  // Started in the body, not in the initializer list: m_wake and other members the thread uses are
  // declared after m_senderThread and would not exist yet.
  m_senderThread = std::thread([this] { SendingThread(); });
}

CMailManager::~CMailManager() { Stop(); }

bool CMailManager::QueueOutgoing(CMailMessage* message) {
  {
    std::lock_guard lock(m_outboxLock);
    m_outbox.emplace_back(message);
  }
  m_wake.Set();
  return true;
}

int CMailManager::GetOutgoingCount() {
  std::lock_guard lock(m_outboxLock);
  return static_cast<int>(m_outbox.size());
}

void CMailManager::Stop() {
  // The flag falls before the wake-up and the abort, so a sender released by either finds it
  // cleared and leaves. Do not call this while holding the inbox lock: the polling thread may be
  // waiting for it in OnMailReceived and could not be joined.
  m_bRunning = false;
  m_wake.Set();
  m_pAccount->Abort();
  m_pAccount->StopPolling();
  WaitForSender();
}

void CMailManager::ClearAbort() { m_pAccount->ClearAbort(); }

void CMailManager::WaitForSender() {
  if (!m_senderThread.joinable()) return;
  // This ends sending and does not drain the outbox: messages still queued stay unsent.
  m_bRunning = false;
  m_wake.Set();
  m_senderThread.join();
}

void CMailManager::LockInbox() { m_inboxLock.lock(); }

void CMailManager::ClearInboxAndUnlock() {
  m_inbox.clear();
  m_bNewMail = false;
  m_inboxLock.unlock();
}

CMailMessage* CMailManager::FindInboxMessage(const CMailMessage* pattern) {
  if (m_inbox.empty()) return nullptr;
  if (pattern == nullptr) return m_inbox.front();
  const auto found = std::find_if(m_inbox.begin(), m_inbox.end(), [pattern](CMailMessage* m) {
    return m->IsSameMessage(pattern);
  });
  return found == m_inbox.end() ? nullptr : *found;
}

void CMailManager::OnMailReceived(void* context, CMailMessage* message) {
  auto* manager = static_cast<CMailManager*>(context);
  if (message == nullptr) {
    manager->m_bReceiveError = true;
    return;
  }
  // List and flag change under one lock, so ClearInboxAndUnlock cannot clear the flag for a
  // message that arrives after it emptied the inbox.
  std::lock_guard lock(manager->m_inboxLock);
  manager->m_inbox.push_back(message);
  manager->m_bNewMail = true;
}

std::string CMailManager::LastSendError() {
  std::lock_guard lock(m_errorLock);
  return m_lastSendError;
}

bool CMailManager::Pause(unsigned milliseconds) {
  if (!m_bRunning.load()) return false;
  m_wake.WaitFor(std::chrono::milliseconds(milliseconds));
  return m_bRunning.load();
}

void CMailManager::SendingThread() {
  LowerCurrentThreadPriority();
  unsigned retryMs = 0;
  while (m_bRunning.load()) {
    CMailMessage* message = nullptr;
    {
      std::lock_guard lock(m_outboxLock);
      // The message stays in the outbox while it is sent, and this thread alone removes entries,
      // so the pointer remains valid after the lock is released. QueueOutgoing need not wait for
      // the transfer.
      if (!m_outbox.empty()) message = m_outbox.front().get();
    }
    if (message == nullptr) {
      Pause(kIdleWaitMs);
      continue;
    }
    SendOutcome outcome = m_pAccount->Deliver(message);
    if (outcome == SendOutcome::MaybeDelivered) {
      // The server had the whole message but gave no final reply: one more try at most, so
      // that a slow server does not receive the same message again and again.
      const bool again = message != m_maybeDelivered;
      m_maybeDelivered = again ? message : nullptr;
      if (m_log) {
        m_log(again ? "Mail: no reply after a message was sent; it may have been delivered, trying once more"
                    : "Mail: no reply after a message was sent again; it is not sent a third time");
      }
      outcome = again ? SendOutcome::RetryLater : SendOutcome::Sent;
    }
    if (outcome == SendOutcome::RetryLater) {
      {
        std::lock_guard lock(m_errorLock);
        m_lastSendError = m_pAccount->LastSendError();
      }
      m_bSendError = true;
      // By default the waits are 1000, 2000, 4000 ms and so on to 32000, then 60000, since 64000
      // exceeds the cap.
      retryMs = retryMs == 0 ? m_retryDelayMs.load() : std::min(retryMs * 2, kLongestRetryMs);
      // Only Stop ends the wait early: new messages queue behind this one.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(retryMs);
      while (m_bRunning.load() && std::chrono::steady_clock::now() < until) {
        Pause(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        until - std::chrono::steady_clock::now())
                                        .count()) +
              1);
      }
      continue;
    }
    retryMs = 0;
    // Must be cleared before the message is freed: a later one could be allocated at the same
    // address and lose its extra try.
    m_maybeDelivered = nullptr;
    if (outcome == SendOutcome::Refused) {
      {
        std::lock_guard lock(m_errorLock);
        m_lastSendError = m_pAccount->LastSendError();
      }
      ++m_refused;
      m_bSendError = true;
    }
    std::lock_guard lock(m_outboxLock);
    m_outbox.pop_front();
  }
}

}  // namespace orvo::email
