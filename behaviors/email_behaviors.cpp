/*
 * Runs email for the behaviours from set-up to shutdown. StartEmail builds an account and a
 * manager from the settings and makes sending and receiving ready separately. Outgoing mail goes
 * from QueueEmail into the queue action, whose worker builds each message and passes it to the
 * manager; CheckIncomingEmail works the other way, from the manager's inbox to the one behaviour
 * it runs. The worker and the GUI thread share the entries under m_queueLock and the message being
 * attached to under m_messageLock. Shutdown goes worker, manager, account, because each uses the
 * one after it.
 */
#include "behaviors/email_behaviors.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/app_log.h"
#include "app/settings_registry.h"
#include "behaviors/behavior_set.h"
#include "behaviors/behavior_types.h"
#include "behaviors/run_engine.h"
#include "platform/number_text.h"

namespace orvo::behaviors {
namespace {

// 1048576 bytes. StartEmail hands the same figure to the account's SetKeepTextOnly, so keeping
// text and matching it work to one limit.
constexpr std::size_t kMaxDecodedText = 1 << 20;  // of one message's text parts [bytes]

std::string SettingText(const app::CSettingsRegistry& registry, std::string_view key, std::string fallback) {
  const app::CSetting* setting = registry.FindKey(key);
  return setting != nullptr ? setting->ValueText() : fallback;
}

// Takes the leading number of the text: "12 min" gives 12. Empty text or "abc" leaves `end` at the
// start, which selects the fallback. A key that is not registered takes the same path, with the
// fallback written as text and parsed back.
int SettingInt(const app::CSettingsRegistry& registry, std::string_view key, int fallback) {
  const std::string text = SettingText(registry, key, std::to_string(fallback));
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() ? static_cast<int>(value) : fallback;
}

// The IPv4 addresses a host name or dotted address resolves to.
std::set<std::uint32_t> Ipv4Addresses(const std::string& host) {
  std::set<std::uint32_t> addresses;
  if (host.empty()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type getaddrinfo may list an address once for each type; the set would drop
  // such repeats anyway.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    if (at->ai_family == AF_INET) {
      // The address stays in network byte order, which is enough because it is just compared for
      // equality with others read the same way.
      addresses.insert(reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr);
    }
  }
  ::freeaddrinfo(found);
  return addresses;
}

// Knows two spellings, so "a.Jpg" gives false and is sent as application/octet-stream. A path that
// is nothing but ".jpg" also gives false, because something must come before the ending.
bool EndsWithJpg(const std::string& path) {
  constexpr std::string_view kLower = ".jpg", kUpper = ".JPG";
  if (path.size() <= kLower.size()) return false;
  const std::string_view end = std::string_view(path).substr(path.size() - kLower.size());
  return end == kLower || end == kUpper;
}

}  // namespace

// The password comes from the callback and not from a registry key. When it is empty, StartEmail
// treats the receiving settings as incomplete.
EmailSetup ReadEmailSetup(const app::CSettingsRegistry& registry, const std::function<std::string()>& password) {
  EmailSetup setup;
  setup.smtpServer = SettingText(registry, "EmailSmtpServer", "");
  setup.from = SettingText(registry, "EmailFrom", "");
  setup.realName = SettingText(registry, "EmailRealName", "");
  setup.useReplyTo = SettingInt(registry, "EmailUseReplyTo", 0) != 0;
  setup.replyTo = SettingText(registry, "EmailReplyTo", "");
  setup.popServer = SettingText(registry, "EmailPopServer", "");
  setup.loginName = SettingText(registry, "EmailLoginName", "");
  setup.password = password ? password() : std::string();
  setup.pollMinutes = SettingInt(registry, "EmailPollInterval", 5);
  setup.leaveOnServer = SettingInt(registry, "EmailLeaveOnServer", 1) != 0;
  return setup;
}

// Compares resolved addresses, so two names for one machine count as the same host; one shared
// address is enough. Both lookups block the caller, and the server's is skipped when the refused
// host gives no address.
bool IsRefusedMailHost(const std::string& server, const std::string& refusedHost) {
  const std::set<std::uint32_t> refused = Ipv4Addresses(refusedHost);
  if (refused.empty()) return false;
  for (const std::uint32_t address : Ipv4Addresses(server)) {
    if (refused.count(address) != 0) return true;
  }
  return false;
}

// The headers are tested first so that the text parts are decoded just for messages that already
// fit. The searches are for substrings and respect letter case: a subject pattern "alarm" fits
// "Door alarm 3" but not "Alarm".
bool MatchesIncoming(const email::CMailMessage& message, const IncomingPattern& pattern) {
  if (message.GetHeader("From").find(pattern.sender) == std::string::npos) return false;
  if (message.GetHeader("Subject").find(pattern.subject) == std::string::npos) return false;
  if (pattern.body.empty()) return true;
  return email::DecodedText(message, kMaxDecodedText).find(pattern.body) != std::string::npos;
}

// --- The outgoing queue ----------------------------------------------------------------------

CEmailQueueAction::~CEmailQueueAction() { Stop(); }

// The sender's fields are copied into the entry, so later settings do not change a waiting
// message. With a real name the From value reads "Ann" <a@b>, without one just a@b. The manager is
// held once for the whole queue: the latest call's `sender` serves the entries already waiting
// too.
void CEmailQueueAction::Queue(const std::string& to, const std::string& subject, const std::string& body,
                              const std::string& attachmentPath, const EmailSetup& setup,
                              email::CMailManager* sender) {
  Entry entry{to, subject, body, attachmentPath, setup.realName.empty()
                                                     ? setup.from
                                                     : "\"" + setup.realName + "\" <" + setup.from + ">",
              setup.useReplyTo ? setup.replyTo : std::string()};
  std::lock_guard lock(m_queueLock);
  m_pSender = sender;
  m_queue.push_back(std::move(entry));
}

// m_bTaking decides between joining a worker and starting one. While it is set the worker will
// look at the queue again, so new entries need no restart. Otherwise the old worker is ended
// first, outside m_queueLock: the worker takes that lock on its way out, and waiting for it with
// the lock held would block both.
bool CEmailQueueAction::SendQueued() {
  {
    std::lock_guard lock(m_queueLock);
    if (m_bTaking) {
      m_bStarted.store(true);  // the current behaviour waits for it as well
      return true;
    }
  }
  CThreadAction::Stop();  // a worker past its last entry: it ends without cancelling anything
  m_result.store(0);
  {
    std::lock_guard lock(m_queueLock);
    if (m_queue.empty()) return false;
    // Set before Start, so that another SendQueued arriving before the worker's first turn joins
    // this worker and does not restart it.
    m_bTaking = true;
  }
  Start();
  return true;
}

// The cancel comes first, because a worker deep in AttachFile does not look at the stop event
// until that call returns. Holding m_messageLock keeps the pointer valid: the worker clears it
// under the same lock before it gives the message away or destroys it.
void CEmailQueueAction::Stop() {
  {
    std::lock_guard lock(m_messageLock);
    if (m_pCurrentMessage != nullptr) m_pCurrentMessage->Cancel();
  }
  CThreadAction::Stop();
}

// Relies on the worker having been stopped. An entry it had already taken is no longer in the
// queue and is neither logged nor counted here.
int CEmailQueueAction::DropQueued() {
  std::lock_guard lock(m_queueLock);
  const int dropped = static_cast<int>(m_queue.size());
  for (const Entry& entry : m_queue) {
    app::LogPrintf("Email to '%s', subject '%s' was not sent: email was switched off", entry.to.c_str(),
                   entry.subject.c_str());
  }
  m_queue.clear();
  m_pSender = nullptr;
  return dropped;
}

int CEmailQueueAction::QueuedCount() const {
  std::lock_guard lock(m_queueLock);
  return static_cast<int>(m_queue.size());
}

// Takes one entry at a time and holds m_queueLock just for the taking, so the GUI thread can queue
// more while a large attachment is read. Entries left when the stop event ends the loop stay in
// the queue for DropQueued or a later SendQueued.
int CEmailQueueAction::Execute() {
  while (!m_stopEvent.IsSet()) {
    Entry entry;
    email::CMailManager* sender = nullptr;
    {
      std::lock_guard lock(m_queueLock);
      if (m_queue.empty()) {
        m_bTaking = false;  // decided under the lock: a later SendQueued starts a new worker
        break;
      }
      entry = std::move(m_queue.front());
      m_queue.pop_front();
      sender = m_pSender;
    }
    // An entry needs a recipient and at least one of subject, body and attachment; otherwise it is
    // skipped without a log line.
    if (entry.to.empty() || (entry.subject.empty() && entry.body.empty() && entry.attachment.empty())) continue;
    auto message = std::make_unique<email::CMailMessage>();
    message->SetHeader("From", entry.from);
    message->SetHeader("To", entry.to);
    if (!entry.replyTo.empty()) message->SetHeader("Reply-To", entry.replyTo);
    if (!entry.subject.empty()) message->SetHeader("Subject", entry.subject);
    if (!entry.body.empty()) message->SetBody(entry.body + "\n");
    if (!entry.attachment.empty()) {
      {
        // Publishes the message so that Stop can cancel the read. The lock covers the pointer and
        // not AttachFile itself, or Stop would have to wait for the whole file.
        std::lock_guard lock(m_messageLock);
        m_pCurrentMessage = message.get();
      }
      const bool attached = message->AttachFile(
          entry.attachment, false, EndsWithJpg(entry.attachment) ? "image/jpeg" : "application/octet-stream");
      {
        // Withdrawn before the message can be released to the manager or destroyed, after which
        // Stop must not touch it.
        std::lock_guard lock(m_messageLock);
        m_pCurrentMessage = nullptr;
      }
      if (!attached) {
        if (m_stopEvent.IsSet()) {
          app::LogPrintf("Email to '%s' was not sent: stopped while attaching %s", entry.to.c_str(),
                         entry.attachment.c_str());
          break;
        }
        app::LogPrintf("Cannot attach %s to the email to '%s'; it is sent without it", entry.attachment.c_str(),
                       entry.to.c_str());
      }
    }
    if (sender == nullptr) {
      app::LogPrintf("Email to '%s' was not sent: email is switched off", entry.to.c_str());
      continue;
    }
    // Ownership leaves this thread here; the message must not be used after the call.
    sender->QueueOutgoing(message.release());
  }
  std::lock_guard lock(m_queueLock);
  // Needed for the exits through the stop event; after the empty-queue exit the flag is already
  // false. Left true, it would make SendQueued report success with no worker running.
  m_bTaking = false;
  return 1;
}

// --- The Sending Email dialog ------------------------------------------------------------------

app::DialogTable SendingEmailDialogTable() {
  using K = app::ControlKind;
  static const app::ControlSpec kTable[] = {
      app::ControlSpec{kSendingEmailTextId, K::Label, "", app::Rect{12, 8, 230, 72}},
      app::ControlSpec{2, K::PushButton, "Cancel", app::Rect{92, 88, 80, 24}},
  };
  return kTable;
}

void CSendingEmailDlg::OnInitDialog() {
  m_frame.SetTitle("Sending Email");
  m_frame.SetTimer(kSendingEmailTimer, 1000);
  // Fills the text at once instead of after the first second, and ends the dialog straight away
  // when nothing is waiting.
  Update();
}

void CSendingEmailDlg::OnTimer(int id) {
  if (id == kSendingEmailTimer) Update();
}

void CSendingEmailDlg::OnCancel() { m_frame.EndDialog(2); }

void CSendingEmailDlg::OnDestroy() { m_frame.KillTimer(kSendingEmailTimer); }

// An error is checked before the count, so the dialog stays open with the error text while the
// manager reports one, even at a count of 0. Result 1 means that nothing was left to send;
// OnCancel ends with 2.
void CSendingEmailDlg::Update() {
  if (m_manager.HasSendError()) {
    m_controls.SetText(kSendingEmailTextId, kSendErrorsText);
    return;
  }
  const int count = m_manager.GetOutgoingCount();
  if (count == 0) {
    m_frame.EndDialog(1);
  } else if (count == 1) {
    m_controls.SetText(kSendingEmailTextId, kOneMessageText);
  } else {
    m_controls.SetText(kSendingEmailTextId, platform::FormatC(200, kSomeMessagesText, count));
  }
}

// --- Email on and off ----------------------------------------------------------------------------

CEmailBehaviors::CEmailBehaviors(EmailEnvironment environment) : m_env(std::move(environment)) {}

// Shuts down without the Sending Email dialog. The manager goes before the account, since it was
// built on a plain pointer to it.
CEmailBehaviors::~CEmailBehaviors() {
  m_queue.Stop();
  m_queue.DropQueued();
  m_pMailManager.reset();
  m_pMailAccount.reset();
}

// A call while email is already on, and not just kept for unsent mail, changes nothing and does
// not read the settings again. Otherwise each direction is checked on its own: one with incomplete
// settings adds to `errors` and stays not ready, while the other can still work.
void CEmailBehaviors::StartEmail(bool outgoing, bool incoming) {
  if (m_pMailAccount && m_bKeptForSending) {
    m_bKeptForSending = false;
    const EmailSetup setup = m_env.settings ? m_env.settings() : EmailSetup();
    // Kept objects must fit both the settings and the request. If they were set up for sending
    // alone and receiving is now asked for, `serves` is false and StopEmail clears the way for new
    // ones. With nothing left to send they are rebuilt even when they would fit.
    const bool serves = setup == m_setup && (!outgoing || m_bOutgoingEmailReady) && (!incoming || m_bIncomingEmailReady);
    if (!serves || !OutgoingPending()) StopEmail();
  }
  if (m_pMailAccount) return;
  m_bReceiveErrorReported = false;
  m_setup = m_env.settings ? m_env.settings() : EmailSetup();
  m_pMailAccount = std::make_unique<email::CMailAccount>();
  m_pMailAccount->SetLog([](const std::string& line) { app::LogPrintf("%s", line.c_str()); });
  std::string errors;
  if (outgoing) {
    if (m_setup.smtpServer.empty() || m_setup.from.empty()) {
      errors += kSendingIncompleteText;
    } else if (IsRefusedMailHost(m_setup.smtpServer, m_env.refusedHost)) {
      errors += "You may not use the host " + m_setup.smtpServer + " for sending email.";
    } else {
      m_pMailAccount->m_smtpServer = m_setup.smtpServer;
      m_bOutgoingEmailReady = true;
    }
  }
  if (incoming) {
    if (m_setup.popServer.empty() || m_setup.loginName.empty() || m_setup.password.empty()) {
      if (!errors.empty()) errors += "\n\n";
      errors += kReceivingIncompleteText;
    } else {
      m_pMailAccount->m_popServer = m_setup.popServer;
      m_pMailAccount->m_loginName = m_setup.loginName;
      m_pMailAccount->m_password = m_setup.password;
      // Minutes become seconds: 5 gives 300. A negative setting is raised to 0 first, because the
      // cast to unsigned would turn it into a huge interval.
      m_pMailAccount->SetPollInterval(static_cast<unsigned>(std::max(m_setup.pollMinutes, 0)) * 60);
      m_pMailAccount->SetDeleteAfterDownload(!m_setup.leaveOnServer);
      // Triggers need headers and text only; mail downloaded in earlier runs is not fetched
      // again (for the same server and login).
      m_pMailAccount->SetKeepTextOnly(kMaxDecodedText);
      // Unique ids mean something just within one mailbox, so those remembered from another server
      // or login are not handed over.
      if (m_knownUidsOwner == m_setup.popServer + "\n" + m_setup.loginName) {
        m_pMailAccount->SetKnownUids(m_knownUids);
      }
      m_bIncomingEmailReady = true;
    }
  }
  // Runs after the settings, so it can override them, and before the manager is built on the
  // account.
  if (m_env.prepareAccount) m_env.prepareAccount(*m_pMailAccount);
  m_pMailManager = std::make_unique<email::CMailManager>(
      m_pMailAccount.get(), [](const std::string& line) { app::LogPrintf("%s", line.c_str()); });
  if (errors.empty()) return;
  if (m_env.engine.ControllerConnected()) {
    app::LogPrintf("%s", errors.c_str());
  } else {
    m_env.prompts.Notify(errors);
  }
}

void CEmailBehaviors::EndTriedEmail() {
  if (!OutgoingPending()) {
    StopEmail();
    return;
  }
  m_bKeptForSending = true;
  app::LogPrintf("Email not sent yet is kept and sent when the server answers");
}

// Harmless to repeat: without a manager it ends after emptying the queue. The outgoing count is
// read again after the dialog, because only then is it known what Cancel left to discard.
void CEmailBehaviors::StopEmail() {
  m_bKeptForSending = false;
  // The queue first: its worker hands messages to the manager that is about to go.
  m_queue.Stop();
  m_queue.DropQueued();
  if (!m_pMailManager) return;
  if (m_pMailManager->GetOutgoingCount() > 0 && m_env.runSendingDialog) m_env.runSendingDialog(*m_pMailManager);
  // Must come before the ready flags are cleared and the manager is deleted, since the report
  // depends on both.
  ReportEmailReceiveError();
  m_bOutgoingEmailReady = false;
  m_bIncomingEmailReady = false;
  const int discarded = m_pMailManager->GetOutgoingCount();
  if (discarded > 0) app::LogPrintf("%d email message(s) were discarded without being sent", discarded);
  m_pMailManager.reset();
  // StartEmail fills in the server name for receiving alone, so a session that just sends does not
  // overwrite the ids remembered from an earlier one. They are read before the account that holds
  // them goes.
  if (!m_pMailAccount->m_popServer.empty()) {
    m_knownUids = m_pMailAccount->KnownUids();
    m_knownUidsOwner = m_pMailAccount->m_popServer + "\n" + m_pMailAccount->m_loginName;
  }
  m_pMailAccount.reset();
}

// Shows the problem at most once for each set of mail objects, as StartEmail clears the flag when
// it makes new ones. With a controller connected the flag stays unset, so the problem can still be
// shown once the controller has gone.
void CEmailBehaviors::ReportEmailReceiveError() {
  if (!m_bIncomingEmailReady || !m_pMailManager || !m_pMailManager->HasReceiveError()) return;
  if (m_bReceiveErrorReported || m_env.engine.ControllerConnected()) return;
  m_bReceiveErrorReported = true;
  m_env.prompts.Notify(kReceiveProblemText);
}

void CEmailBehaviors::QueueEmail(const std::string& to, const std::string& subject, const std::string& body,
                                 const std::string& attachment) {
  // Uses the settings as StartEmail last read them. With email off the manager is null, and the
  // worker logs the message as not sent.
  m_queue.Queue(to, subject, body, attachment, m_setup, m_pMailManager.get());
}

bool CEmailBehaviors::SendWithAttachment(const std::string& to, const std::string& subject,
                                         const std::string& attachment) {
  QueueEmail(to, subject, "", attachment);
  return SendQueued();
}

RecordMail RecordMailThrough(std::function<CEmailBehaviors*()> email) {
  return RecordMail{[email] {
                      const CEmailBehaviors* part = email();
                      return part != nullptr && part->OutgoingReady();
                    },
                    [email](const std::string& to, const std::string& subject, const std::string& attachment) {
                      CEmailBehaviors* part = email();
                      return part != nullptr && part->SendWithAttachment(to, subject, attachment);
                    }};
}

bool CEmailBehaviors::OutgoingPending() const {
  return m_queue.QueuedCount() > 0 || (m_pMailManager && m_pMailManager->GetOutgoingCount() > 0);
}

// Tests the whole inbox against each behaviour that waits for mail and may trigger now. Every
// match is logged, but just the highest slot runs: if slots 2 and 7 match, 7 is executed. The
// inbox is then emptied, so a message that matched nothing is not tried again.
void CEmailBehaviors::CheckIncomingEmail() {
  if (!m_pMailManager) return;
  CRunEngine& engine = m_env.engine;
  const bool running = engine.RunState() == kRunRunning;
  // The lock is held through the loop because `inbox` holds plain pointers to the manager's
  // messages, which are valid until ClearInboxAndUnlock.
  m_pMailManager->LockInbox();
  const std::time_t now = engine.Now();
  int best = -1;
  const std::vector<email::CMailMessage*> inbox = m_pMailManager->InboxMessages();
  for (int slot = 0; slot < kBehaviorCount; ++slot) {
    const CBehavior& record = m_env.behaviors.Behavior(slot);
    if (record.ConditionReceive == 0 || !engine.CanTrigger(slot, now)) continue;
    // Arming counts just during a run; in other run states CanTrigger alone decides.
    if (running && !engine.IsArmed(slot)) continue;
    const IncomingPattern pattern{record.ReceiveSender, record.ReceiveSubject, record.ReceiveBody};
    const auto found = std::find_if(inbox.begin(), inbox.end(),
                                    [&](const email::CMailMessage* m) { return MatchesIncoming(*m, pattern); });
    if (found == inbox.end()) continue;
    app::LogPrintf("Incoming Email from '%s', subject '%s', matched Behavior %d", (*found)->GetHeader("From").c_str(),
                   (*found)->GetHeader("Subject").c_str(), slot + 1);
    best = std::max(best, slot);
  }
  m_pMailManager->ClearInboxAndUnlock();
  // Runs after the inbox is unlocked, so a behaviour that takes long or uses email itself does not
  // do so under the lock.
  if (best != -1) engine.ExecuteBehavior(best, now);
}

}  // namespace orvo::behaviors
