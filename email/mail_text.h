#pragma once
// Small text rules of mail (RFC 5322 addresses and header values, RFC 2045/2231 parameters)
// shared by the message model and the protocol clients.

#include <string>
#include <string_view>
#include <vector>

namespace orvo::email {

// True when the text can stand inside one protocol line or one header value: it holds no
// carriage return, line feed or NUL. Texts from behaviour files and peers are checked with it
// before they reach a command or a header.
bool IsSingleLineText(std::string_view text);

// A header name of printable ASCII without spaces or colons (RFC 5322 section 2.2).
bool IsHeaderName(std::string_view name);

std::string_view TrimSpace(std::string_view text);

// The mailbox address of one address text: what stands between "<" and ">" when both are there,
// else the whole text; trimmed either way ("\"Robot\" <r@x.org>" and " r@x.org " give "r@x.org").
std::string ExtractAddress(std::string_view text);

// The addresses of an address list ("a@x, \"Doe, J\" <j@y>"): split at commas outside quotes and
// angle brackets, each one extracted; empty entries are skipped.
std::vector<std::string> SplitAddressList(std::string_view list);

// One MIME parameter for a file name: name="value" with quotes and backslashes escaped, or,
// when the value holds bytes outside printable ASCII, name*=UTF-8''percent-encoded (RFC 2231).
std::string FileNameParameter(std::string_view name, std::string_view value);

}  // namespace orvo::email
