/*
 * Keeps downloaded messages in the order they were stored and answers duplicate questions from
 * counting indexes instead of a scan. StoreMessage and RemoveMessage both go through Index, with
 * steps 1 and -1, so list and indexes change together. The indexed headers must stay unchanged
 * while a message is stored, or its removal would lower other keys than its storing raised.
 */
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

namespace {

// The key of a complete Date/Subject/From triple; empty when one of them is empty.
std::string TripleKey(const CMailMessage& message) {
  const std::string& date = message.GetHeader("Date");
  const std::string& subject = message.GetHeader("Subject");
  const std::string& from = message.GetHeader("From");
  if (date.empty() || subject.empty() || from.empty()) return {};
  // The NUL separators keep "ab", "c" apart from "a", "bc"; SetHeader admits no NUL in a value, so
  // no header can imitate one.
  std::string key = date;
  key += '\0';
  key += subject;
  key += '\0';
  key += from;
  return key;
}

void Count(std::unordered_map<std::string, int>& index, const std::string& key, int step) {
  if (key.empty()) return;
  // An entry is erased when its count reaches 0, so count() on the map tells presence: two
  // messages with one UID give 2, and removing one leaves 1, still a duplicate.
  if ((index[key] += step) <= 0) index.erase(key);
}

}  // namespace

void CMailbox::Index(const CMailMessage& message, int step) {
  Count(m_uidIndex, message.GetHeader("UID"), step);
  Count(m_idIndex, message.GetHeader("Message-ID"), step);
  const std::string triple = TripleKey(message);
  Count(m_tripleIndex, triple, step);
  if (message.GetHeader("Message-ID").empty()) Count(m_tripleWithoutIdIndex, triple, step);
}

void CMailbox::StoreMessage(std::unique_ptr<CMailMessage> message) {
  // Indexed before the move, which leaves `message` empty.
  Index(*message, 1);
  m_messages.push_back(std::move(message));
}

bool CMailbox::RemoveMessage(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_messages.size()) return false;
  Index(*m_messages[static_cast<std::size_t>(index)], -1);
  // Kept alive (not listed) until the mailbox goes: the pointer may still be lent to a reader.
  m_removed.push_back(std::move(m_messages[static_cast<std::size_t>(index)]));
  m_messages.erase(m_messages.begin() + index);
  return true;
}

bool CMailbox::FindDuplicate(const CMailMessage* message) const {
  const std::string& uid = message->GetHeader("UID");
  const std::string& id = message->GetHeader("Message-ID");
  if (!uid.empty() && m_uidIndex.count(uid) != 0) return true;
  if (!id.empty() && m_idIndex.count(id) != 0) return true;
  // Two different Message-IDs are two mails, whatever their date, subject and sender.
  const std::string triple = TripleKey(*message);
  if (triple.empty()) return false;
  // A message without a Message-ID is compared with every stored triple, one that has an id only
  // with those stored without.
  return (id.empty() ? m_tripleIndex : m_tripleWithoutIdIndex).count(triple) != 0;
}

}  // namespace orvo::email
