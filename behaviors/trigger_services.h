#pragma once
// The run engine's email and time-trigger services, each handed to the one part that does the
// work: the email part (set-up, incoming triggers, the outgoing queue) and the time triggers.
// A part left null is not built: its members keep the seam's defaults.

#include "behaviors/email_behaviors.h"
#include "behaviors/run_engine_seams.h"
#include "behaviors/time_triggers.h"

namespace orvo::behaviors {

class CTriggerServices : public RunEngineServices {
 public:
  void AttachEmail(CEmailBehaviors* email) { m_email = email; }
  void AttachTimeTriggers(CTimeTriggers* timeTriggers) { m_timeTriggers = timeTriggers; }

  CAction* EmailQueueAction() override { return m_email != nullptr ? m_email->QueueAction() : nullptr; }
  bool OutgoingEmailConfigured() const override { return m_email != nullptr && m_email->OutgoingReady(); }
  void QueueEmail(const std::string& to, const std::string& subject, const std::string& body,
                  const std::string& attachment) override {
    if (m_email != nullptr) m_email->QueueEmail(to, subject, body, attachment);
  }
  void SendQueuedEmailNow() override {
    if (m_email != nullptr) m_email->SendQueued();
  }
  bool OutgoingEmailPending() const override { return m_email != nullptr && m_email->OutgoingPending(); }
  void StartEmail(bool outgoing, bool incoming) override {
    if (m_email != nullptr) m_email->StartEmail(outgoing, incoming);
  }
  void StopEmail() override {
    if (m_email != nullptr) m_email->StopEmail();
  }
  void EndTriedEmail() override {
    if (m_email != nullptr) m_email->EndTriedEmail();
  }

  void ScheduleTimeTrigger(const CBehavior& record) override {
    if (m_timeTriggers != nullptr) m_timeTriggers->ScheduleTimeTrigger(m_timeTriggers->MakeTimeTrigger(record.m_slot));
  }
  bool TimeTriggersScheduled() const override { return m_timeTriggers != nullptr && m_timeTriggers->Scheduled(); }
  void CheckTimeTriggers() override {
    if (m_timeTriggers != nullptr) m_timeTriggers->CheckTimeTriggers();
  }
  void ClearTimeTriggers() override {
    if (m_timeTriggers != nullptr) m_timeTriggers->ClearTimeTriggers();
  }

 private:
  CEmailBehaviors* m_email = nullptr;
  CTimeTriggers* m_timeTriggers = nullptr;
};

}  // namespace orvo::behaviors
