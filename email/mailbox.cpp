#include "email/mailbox.h"

namespace orvo::email {

CMailbox::~CMailbox() {
  while (!m_messages.empty()) m_messages.pop_back();
}

CMailMessage* CMailbox::GetNewestNewMessage() {
  for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it) {
    if ((*it)->IsNew()) return it->get();
  }
  return nullptr;
}

CMailMessage* CMailbox::GetMessage(int index) {
  if (index < 0 || index >= GetMessageCount()) return nullptr;
  return m_messages[static_cast<std::size_t>(index)].get();
}

bool CMailbox::RemoveMessage(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_messages.size()) return false;
  // Kept alive (not listed) until the mailbox goes: the pointer may still be lent to a reader.
  m_removed.push_back(std::move(m_messages[static_cast<std::size_t>(index)]));
  m_messages.erase(m_messages.begin() + index);
  return true;
}

bool CMailbox::FindDuplicate(const CMailMessage* message) const {
  const std::string& uid = message->GetHeader("UID");
  const std::string& id = message->GetHeader("Message-ID");
  const std::string& date = message->GetHeader("Date");
  const std::string& subject = message->GetHeader("Subject");
  const std::string& from = message->GetHeader("From");
  const bool hasTriple = !date.empty() && !subject.empty() && !from.empty();
  for (const auto& stored : m_messages) {
    if (!uid.empty() && stored->GetHeader("UID") == uid) return true;
    if (!id.empty() && stored->GetHeader("Message-ID") == id) return true;
    // Two different Message-IDs are two mails, whatever their date, subject and sender.
    const bool bothIdentified = !id.empty() && !stored->GetHeader("Message-ID").empty();
    if (hasTriple && !bothIdentified && stored->GetHeader("Date") == date &&
        stored->GetHeader("Subject") == subject && stored->GetHeader("From") == from) {
      return true;
    }
  }
  return false;
}

}  // namespace orvo::email
