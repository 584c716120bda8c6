#pragma once
// Where the mail clients report what they do (state changes, failures). Passwords and login
// digests never reach it.

#include <functional>
#include <string>

namespace orvo::email {

using MailLog = std::function<void(const std::string& line)>;

// How one attempt to send a message ended, for the sender's choice: try again later, or give the
// message up because the server refused it for good (a 5xx reply, or a message it can never take).
// MaybeDelivered: the whole message went out but no final reply came; the server may have
// delivered it, so a sender retries it at most once.
enum class SendOutcome { Sent, RetryLater, Refused, MaybeDelivered };

}  // namespace orvo::email
