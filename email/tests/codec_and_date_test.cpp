// Base64 (RFC 4648 test vectors) and the mail date under several POSIX time zones.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "email/base64.h"
#include "email/mail_date.h"

namespace orvo::email {
namespace {

TEST(Base64, EncodesTheVectorsOfRfc4648) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [input, expected] : vectors) {
    EXPECT_EQ(CBase64::EncodeText(input), expected) << input;
    std::uint8_t decoded[16] = {};
    CBase64 codec;
    // The string is built with the returned count, so a padded group must report its true size:
    // "Zg==" gives 1 byte, not 3, or the comparison fails.
    const std::size_t n = codec.Decode(expected, decoded);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), n), input) << expected;
  }
}

TEST(Base64, SixtyBytesGiveOneLineOfEightyCharactersAndAllByteValuesRoundTrip) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  EXPECT_EQ(CBase64::EncodeText(bytes.substr(0, 60)).size(), 80u);
  // 256 bytes are 85 groups of three and one byte over, so 86 * 4 = 344 characters. Decode gets
  // them in one piece and refuses line breaks, so EncodeText must not wrap its text.
  const std::string text = CBase64::EncodeText(bytes);
  std::uint8_t decoded[300];
  CBase64 codec;
  ASSERT_EQ(codec.Decode(text.c_str(), decoded), 256u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), 256), bytes);
}

TEST(Base64, DecodingRefusesLineBreaksSpacesAndForeignCharacters) {
  CBase64 codec;
  std::uint8_t out[16];
  // The first three begin with a valid group, "Zm9v", yet must give 0 and not 3: bad text fails as
  // a whole.
  for (const char* text : {"Zm9v\r\nYmFy", "Zm9v YmFy", "Zm9v*", ""}) {
    EXPECT_EQ(codec.Decode(text, out), 0u) << text;
  }
  EXPECT_EQ(codec.Decode(nullptr, out), 0u);
  EXPECT_EQ(codec.Encode(nullptr, 3, reinterpret_cast<char*>(out)), 0u);
}

// Runs with the TZ variable set to a POSIX zone string, restored afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied because setenv may invalidate the pointer from getenv. m_hadOld
    // keeps an unset TZ apart from an empty one, so that the destructor knows whether to set or
    // remove it.
    if (const char* old = std::getenv("TZ")) m_old = old, m_hadOld = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (m_hadOld) {
      ::setenv("TZ", m_old.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string m_old;
  bool m_hadOld = false;
};

TEST(MailDate, WritesTheZoneOffsetOfTheMomentWithMinutes) {
  const std::time_t winter = 1736932503;  // 2025-01-15 09:15:03 UTC, a Wednesday
  const std::time_t summer = 1752570903;  // 2025-07-15 09:15:03 UTC, a Tuesday
  struct Case {
    const char* zone;
    std::time_t when;
    const char* expected;
  };
  // POSIX counts hours west of Greenwich as positive, so EST5 is written -0500 and IST-5:30 +0530.
  // Daylight time takes one hour off: NST3:30 becomes -0230 in July, and 09:15:03 UTC turns into
  // 06:45:03.
  const Case cases[] = {
      {"UTC0", winter, "Wed, 15 Jan 2025 09:15:03 +0000"},
      {"EST5EDT", winter, "Wed, 15 Jan 2025 04:15:03 -0500"},
      {"EST5EDT", summer, "Tue, 15 Jul 2025 05:15:03 -0400"},
      {"IST-5:30", winter, "Wed, 15 Jan 2025 14:45:03 +0530"},
      {"NST3:30NDT", winter, "Wed, 15 Jan 2025 05:45:03 -0330"},
      {"NST3:30NDT", summer, "Tue, 15 Jul 2025 06:45:03 -0230"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatMailDate(c.when), c.expected) << c.zone;
  }
}

TEST(MailDate, DayWithoutLeadingZeroAndEnglishNamesInAnyLocale) {
  ScopedTimeZone zone("UTC0");
  const char* previous = std::setlocale(LC_TIME, nullptr);
  // Copied, as a later setlocale call may overwrite the string behind the pointer.
  const std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_TIME, "de_DE.UTF-8");  // a locale with other names, when installed
  EXPECT_EQ(FormatMailDate(1733130000), "Mon, 2 Dec 2024 09:00:00 +0000");
  EXPECT_EQ(FormatMailDateGMT(1733130000), "Mon, 2 Dec 2024 09:00:00 GMT");
  std::setlocale(LC_TIME, saved.c_str());
}

}  // namespace
}  // namespace orvo::email
