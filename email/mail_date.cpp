/*
 * Turns a moment into the date text of a mail header. The public functions break the time down as
 * local or UTC fields, and FormatFields writes them with the zone text it is given; the buffer
 * versions do this for the current time.
 */
#include "email/mail_date.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvo::email {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string FormatFields(const std::tm& t, const char* zone) {
  char text[128];
  // The remainders keep the indexes inside the name tables. tm_year counts from 1900, so 127 is
  // written as 2027.
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %s", kDays[t.tm_wday % 7],
                t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min,
                t.tm_sec, zone);
  return text;
}

}  // namespace

std::string FormatMailDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  // The offset of this moment, daylight saving included, as the zone reports it.
  const long offsetMinutes = local.tm_gmtoff / 60;
  // The sign comes from the signed offset, the digits from its magnitude: -12600 seconds is -210
  // minutes, giving 3 and 30, so "-0330".
  const long magnitude = std::labs(offsetMinutes);
  char zone[40];
  std::snprintf(zone, sizeof zone, "%c%02ld%02ld", offsetMinutes < 0 ? '-' : '+',
                magnitude / 60, magnitude % 60);
  return FormatFields(local, zone);
}

std::string FormatMailDateGMT(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  return FormatFields(utc, "GMT");
}

void FormatMailDate(char* buffer) {
  const std::string text = FormatMailDate(std::time(nullptr));
  // The extra byte is the terminator. With a four-digit year the text takes at most 31 characters,
  // 32 bytes in all.
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void FormatMailDateGMT(char* buffer) {
  const std::string text = FormatMailDateGMT(std::time(nullptr));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace orvo::email
