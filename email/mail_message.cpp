/*
 * Compares a message with a pattern by case-sensitive substring search in six headers and stops at
 * the first miss.
 */
#include "email/mail_message.h"

namespace orvo::email {

bool CMailMessage::IsSameMessage(const CMailMessage* pattern) const {
  if (pattern == nullptr) return false;
  for (const char* name : {"From", "To", "CC", "Subject", "Date", "UID"}) {
    if (GetHeader(name).find(pattern->GetHeader(name)) == std::string::npos) return false;
  }
  return true;
}

}  // namespace orvo::email
