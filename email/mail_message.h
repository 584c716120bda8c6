#pragma once
// A whole email message: a MIME entity with a "new" flag for the mail account's delivery.

#include <atomic>

#include "email/mime_entity.h"

namespace orvo::email {

class CMailMessage : public CMimeEntity {
 public:
  CMailMessage() = default;
  ~CMailMessage() override = default;

  // True when each of "From", "To", "CC", "Subject", "Date" and "UID" of this message contains
  // the same header of `pattern` (an absent or empty header of the pattern always matches).
  // FALSE for NULL. The mail manager asks each inbox message with the behaviour's pattern.
  bool IsSameMessage(const CMailMessage* pattern) const;

  // The message arrived after the account's first download and was not yet delivered.
  bool IsNew() const { return m_bNew.load(); }
  void SetNew(bool value) { m_bNew.store(value); }

 private:
  std::atomic<bool> m_bNew{false};
};

}  // namespace orvo::email
