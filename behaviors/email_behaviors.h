#pragma once
// Email for the behaviours: the mail objects made only while running or tried behaviours need
// them, incoming mail matched against the behaviours' patterns, outgoing messages queued through
// a threaded action, and the Sending Email dialog that waits for pending mail when email is
// switched off.
//
// Everything but the queue action's worker runs on the GUI thread.
//
// Switching email off (StopEmail) stops the queue's worker, drops what it still holds (each
// message logged) and forgets the manager before the manager goes, so no later send can reach
// a deleted manager. Mail that a tried behaviour leaves unsent is kept instead: email stays on
// and the manager goes on trying until the mail has gone, the next Try It or Run takes it over,
// or Stop or the program's end shows the Sending Email dialog (whose Cancel discards it).
// Passwords never reach the log.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/dialog/control_host.h"
#include "app/dialog/dialog_frame.h"
#include "app/dialog/dialog_table.h"
#include "app/dialog/prompts.h"
#include "app/main_window/main_window_parts.h"
#include "behaviors/photo_action.h"
#include "behaviors/thread_action.h"
#include "email/mail_account.h"
#include "email/mail_manager.h"

namespace orvo::app {
class CSettingsRegistry;
}

namespace orvo::behaviors {

class CBehaviorSet;
class CRunEngine;

// The Email page's settings as the behaviours read them.
struct EmailSetup {
  std::string smtpServer;
  std::string from;
  std::string realName;
  bool useReplyTo = false;
  std::string replyTo;
  std::string popServer;
  std::string loginName;
  std::string password;  // in the clear, from the page; never logged
  int pollMinutes = 5;
  bool leaveOnServer = true;
  bool operator==(const EmailSetup&) const = default;
};

// Reads the settings by their keys (EmailSmtpServer, EmailFrom, EmailRealName, EmailUseReplyTo,
// EmailReplyTo, EmailPopServer, EmailLoginName, EmailPollInterval, EmailLeaveOnServer); a key
// not registered reads as its default. `password` gives the page's clear password (null: none).
EmailSetup ReadEmailSetup(const app::CSettingsRegistry& registry, const std::function<std::string()>& password);

// The messages of StartEmail, ReportEmailReceiveError and the Sending Email dialog.
inline constexpr const char* kSendingIncompleteText =
    "Your Email Settings are not complete for sending mail.\nYou must specify an Smtp server and a From address.";
inline constexpr const char* kReceivingIncompleteText =
    "Your Email Settings are not complete for receiving mail.\nYou must specify a Pop server, Login name, and "
    "Password.";
inline constexpr const char* kSocketsFailedText = "Unable to initialize Windows sockets.";
inline constexpr const char* kReceiveProblemText =
    "There was a problem receiving email.\nPlease check your Email Settings.";
inline constexpr const char* kSendErrorsText =
    "There were errors sending some or\nall of your email messages.  You may\nneed to adjust your email "
    "preferences.\n";
inline constexpr const char* kOneMessageText =
    "1 email message is being sent.\nPlease wait while it is sent, or\nclick Cancel to discard it.";
inline constexpr const char* kSomeMessagesText =
    "%d email messages are being sent.\nPlease wait while they sent, or\nclick Cancel to discard them.";

// True when `server` resolves to an IPv4 address that `refusedHost` also resolves to; false
// when either does not resolve (or `refusedHost` is empty).
bool IsRefusedMailHost(const std::string& server, const std::string& refusedHost);

// The outgoing queue: the GUI thread queues messages, the worker builds each one (its
// attachment read from the file) and hands it to the mail manager, which sends it.
class CEmailQueueAction final : public CThreadAction {
 public:
  CEmailQueueAction() = default;
  ~CEmailQueueAction() override;

  // Appends a message; the sender's fields are taken from `setup` now. `attachmentPath`: any
  // file (empty: none); ".jpg"/".JPG" goes as image/jpeg, anything else as
  // application/octet-stream.
  void Queue(const std::string& to, const std::string& subject, const std::string& body,
             const std::string& attachmentPath, const EmailSetup& setup, email::CMailManager* sender);
  // Starts the worker when messages wait; false when none does. A worker still taking messages
  // takes the new ones too: it is not stopped, so the attachment it reads is not cancelled.
  bool SendQueued();
  // Cancels an attachment being read, then stops the worker.
  void Stop() override;
  // Empties the queue, logging each dropped message, and forgets the manager; the number
  // dropped. Called after Stop.
  int DropQueued();
  int QueuedCount() const;

 protected:
  int Execute() override;

 private:
  struct Entry {
    std::string to, subject, body, attachment, from, replyTo;
  };
  mutable std::mutex m_queueLock;    // guards m_queue, m_pSender and m_bTaking
  std::deque<Entry> m_queue;
  bool m_bTaking = false;            // the worker takes entries until it finds the queue empty
  email::CMailManager* m_pSender = nullptr;
  std::mutex m_messageLock;          // guards m_pCurrentMessage
  email::CMailMessage* m_pCurrentMessage = nullptr;
};

// The Sending Email dialog (template 294): a text (1036) and Cancel. It watches the manager
// once a second and ends with OK when nothing is left to send.
inline constexpr int kSendingEmailTemplate = 294;
inline constexpr int kSendingEmailTextId = 1036;
inline constexpr int kSendingEmailTimer = 1;
app::DialogTable SendingEmailDialogTable();

class CSendingEmailDlg {
 public:
  CSendingEmailDlg(app::ControlHost& controls, app::DialogFrame& frame, email::CMailManager& manager)
      : m_controls(controls), m_frame(frame), m_manager(manager) {}
  void OnInitDialog();
  void OnTimer(int id);
  void OnCancel();  // ends with 2 (the mail still waiting is discarded by StopEmail)
  void OnDestroy();

 private:
  void Update();
  app::ControlHost& m_controls;
  app::DialogFrame& m_frame;
  email::CMailManager& m_manager;
};

struct EmailEnvironment {
  CBehaviorSet& behaviors;
  // Also the remote-control link: while a controller is connected, set-up problems are logged
  // instead of shown, and a receive problem is not shown.
  CRunEngine& engine;
  app::Prompts& prompts;
  std::function<EmailSetup()> settings;
  // Shows the Sending Email dialog modally on the manager (null: no dialog, nothing waits).
  std::function<void(email::CMailManager&)> runSendingDialog;
  // A host whose addresses may not serve as the SMTP server (compared by resolved address, so
  // its aliases are refused too); empty: none.
  std::string refusedHost;
  // Set-up beyond the settings (ports, trusted certificates), for tests and demonstrations.
  std::function<void(email::CMailAccount&)> prepareAccount;
};

class CEmailBehaviors final : public app::EmailPart {
 public:
  explicit CEmailBehaviors(EmailEnvironment environment);
  ~CEmailBehaviors() override;

  // Makes and configures the mail objects when they do not exist; problems collected into one
  // message. Mail kept from a tried behaviour: its objects serve on when the settings are the
  // same and they are set up for what is asked; otherwise email is switched off first.
  void StartEmail(bool outgoing, bool incoming);
  // A tried behaviour ended: email goes off, or stays on while mail is still to be sent.
  void EndTriedEmail();
  // Waits for pending outgoing mail in the Sending Email dialog, reports a receive problem and
  // deletes the mail objects.
  void StopEmail();
  void ReportEmailReceiveError();
  void CheckIncomingEmail() override;

  bool OutgoingReady() const { return m_bOutgoingEmailReady; }
  bool IncomingReady() const { return m_bIncomingEmailReady; }
  void QueueEmail(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& attachment);
  // A photo or clip mailed: a message with an empty body and the file attached is queued and
  // sending starts; true when it started.
  bool SendWithAttachment(const std::string& to, const std::string& subject, const std::string& attachment);
  bool SendQueued() { return m_queue.SendQueued(); }
  // Messages still queued or in the manager's outbox.
  bool OutgoingPending() const;
  CEmailQueueAction* QueueAction() { return &m_queue; }
  email::CMailManager* Manager() { return m_pMailManager.get(); }
  email::CMailAccount* Account() { return m_pMailAccount.get(); }

  // The main window's view.
  bool ReceivingConfigured() const override { return m_bIncomingEmailReady; }
  bool HasNewMail() const override { return m_pMailManager && m_pMailManager->HasNewMail(); }
  void ReportReceiveError() override { ReportEmailReceiveError(); }
  void Stop() override { StopEmail(); }

 private:
  EmailEnvironment m_env;
  EmailSetup m_setup;  // as read by the last StartEmail
  std::unique_ptr<email::CMailAccount> m_pMailAccount;
  std::unique_ptr<email::CMailManager> m_pMailManager;
  bool m_bOutgoingEmailReady = false;
  bool m_bIncomingEmailReady = false;
  bool m_bReceiveErrorReported = false;
  bool m_bKeptForSending = false;  // on only for mail a tried behaviour left unsent
  // The unique ids downloaded by earlier accounts, and whose they were (server and login).
  std::set<std::string> m_knownUids;
  std::string m_knownUidsOwner;
  CEmailQueueAction m_queue;
};

// A pattern's parts matched against one message: each header contains the pattern's value
// (an empty value always matches), and the body text, when given, is found in one of the
// message's decoded text parts.
struct IncomingPattern {
  std::string sender;
  std::string subject;
  std::string body;
};
bool MatchesIncoming(const email::CMailMessage& message, const IncomingPattern& pattern);

// Mail for photos and clips through the email part `email` returns at each call (null: none).
// The part may be made after the actions that mail and go before them.
RecordMail RecordMailThrough(std::function<CEmailBehaviors*()> email);

}  // namespace orvo::behaviors
