/*
 * Checks that numbers are read from text and written to it with a decimal point, whatever the
 * locale of the process. The parsing and formatting rules are checked first, then a few of the
 * same calls are repeated under a locale with a decimal comma.
 */
#include "platform/number_text.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/tests/comma_locale.h"

namespace orvo::platform {
namespace {

struct DoubleCase {
  const char* text;
  double expected;
};

TEST(NumberText, ParsesDoublesByStrtodRules) {
  // Parsing takes the longest leading number and ignores the rest, so "1,5" stops at the comma and
  // gives 1. Hexadecimal is accepted, as strtod does.
  const DoubleCase cases[] = {
      {"1.5", 1.5},    {"  -2.25xyz", -2.25}, {"+3e2", 300.0}, {".5", 0.5},
      {"", 0.0},       {"abc", 0.0},          {"1,5", 1.0},    {"0x10", 16.0},
      {"7 words", 7.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDouble(c.text), c.expected) << c.text;
}

struct IntCase {
  const char* text;
  int expected;
};

TEST(NumberText, ParsesIntsByStrtolBase10Rules) {
  // In base 10 "0x1F" is a 0 followed by other text. Values out of range are held at the limits of
  // int, even where long could hold them.
  const IntCase cases[] = {{"42", 42},         {" -7", -7},          {"0x1F", 0},
                           {"2 words", 2},     {"true", 0},          {"", 0},
                           {"3.9", 3},         {"99999999999", INT_MAX},
                           {"-99999999999", INT_MIN}};
  for (const auto& c : cases) EXPECT_EQ(ParseInt(c.text), c.expected) << c.text;
}

TEST(NumberText, FormatsLikePrintfInTheCLocale) {
  EXPECT_EQ(FormatFixed(2.5, 6), "2.500000");
  EXPECT_EQ(FormatFixed(-1711.0, 6), "-1711.000000");
  EXPECT_EQ(FormatFixed(0.125, 2), "0.12");  // round-half-even on the exact binary value
  EXPECT_EQ(FormatC(64, "v=%0.2f n=%d", 10.0, 3), "v=10.00 n=3");
  // The size includes the terminating null, so 5 leaves four characters.
  EXPECT_EQ(FormatC(5, "%s", "abcdefgh"), "abcd");
}

TEST(NumberText, IgnoresACommaDecimalLocale) {
  testing::CommaDecimalLocale locale;
  // Without an active comma locale the checks below would pass and prove nothing.
  ASSERT_TRUE(locale.Active()) << "no comma-decimal locale could be set up";
  EXPECT_DOUBLE_EQ(ParseDouble("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(ParseDouble("1,5"), 1.0);
  EXPECT_EQ(FormatFixed(1.5, 6), "1.500000");
  EXPECT_EQ(FormatC(32, "%0.2f", 10.0), "10.00");
}

}  // namespace
}  // namespace orvo::platform
