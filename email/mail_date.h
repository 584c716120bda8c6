#pragma once
// The date text of the "Date" header (RFC 5322 section 3.3), with English day and month names
// whatever the locale, and the zone offset as +hhmm (half-hour zones included).

#include <ctime>
#include <string>

namespace orvo::email {

// "Thu, 7 Jan 2027 09:05:03 -0500": the local time of `when` in the process's time zone.
std::string FormatMailDate(std::time_t when);
// The same fields in UTC, ending in "GMT".
std::string FormatMailDateGMT(std::time_t when);

// Both for the current time, into a buffer of at least 64 bytes.
void FormatMailDate(char* buffer);
void FormatMailDateGMT(char* buffer);

}  // namespace orvo::email
