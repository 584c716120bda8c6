#pragma once
// Where the mail clients report what they do (state changes, failures). Passwords and login
// digests never reach it.

#include <functional>
#include <string>

namespace orvo::email {

using MailLog = std::function<void(const std::string& line)>;

// How one attempt to send a message ended, for the sender's choice: try again later, or give the
// message up because the server refused it for good (a 5xx reply, or a message it can never take).
enum class SendOutcome { Sent, RetryLater, Refused };

}  // namespace orvo::email
