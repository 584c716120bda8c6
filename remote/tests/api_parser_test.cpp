// The text interface's parser: the strict number readers, tokens, keywords and their errors.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "remote/api_parser.h"

namespace orvo::remote {
namespace {

// What a reader makes of one token: a value, or its range error.
struct ReaderCase {
  // The text given to all three readers. An empty expectation below means that the reader must
  // throw CAPIException, be it for the form or for the range.
  const char* token;
  std::optional<double> asInt;     // GetInt -1000..1000
  std::optional<double> asHex;     // GetHex 0..0xfff
  std::optional<double> asNumber;  // GetNumber -1000..1000
};

TEST(ApiParserTest, NumberReadersAreStrictAndRangeChecked) {
  // The same characters may suit one reader and not another: "1e2" is 0x1e2 = 482 in hexadecimal
  // and 100 as a number, but no integer. "1000" fails in hexadecimal by range, as 0x1000 = 4096
  // lies above 0xfff.
  const ReaderCase cases[] = {
      {"1e2", std::nullopt, 0x1e2, 100.0},
      {"nan", std::nullopt, std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt, std::nullopt},
      {"-inf", std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt},
      {"99999999999", std::nullopt, std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt, std::nullopt},
      {"-0", 0.0, 0.0, 0.0},
      {"+5", 5.0, 5.0, 5.0},
      {"5x", std::nullopt, std::nullopt, std::nullopt},
      {"ff", std::nullopt, 255.0, std::nullopt},
      {"12.5", std::nullopt, std::nullopt, 12.5},
      {".5", std::nullopt, std::nullopt, 0.5},
      {"5.", std::nullopt, std::nullopt, 5.0},
      {"1,5", std::nullopt, std::nullopt, std::nullopt},
      {"1e", std::nullopt, 0x1e, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"1000", 1000.0, std::nullopt, 1000.0},
      {"-1001", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.token);
    auto read = [&](auto reader) -> std::optional<double> {
      // The value is put behind another word that is taken first, so the readers are tried in the
      // middle of a line, as in a command.
      CAPIParser parser(std::string("x ") + c.token);
      parser.GetToken();
      try {
        return static_cast<double>(reader(parser));
      } catch (const CAPIException&) {
        // Other exception types are not caught, so a number conversion that lets a library
        // exception escape fails the test.
        return std::nullopt;
      }
    };
    EXPECT_EQ(read([](CAPIParser& p) { return p.GetInt("n", -1000, 1000); }), c.asInt);
    EXPECT_EQ(read([](CAPIParser& p) { return p.GetHex("n", 0, 0xfff); }), c.asHex);
    EXPECT_EQ(read([](CAPIParser& p) { return p.GetNumber("n", -1000, 1000); }), c.asNumber);
  }
}

TEST(ApiParserTest, ErrorTextsNameTheRangeOrTheItem) {
  // Gives the bare message. The quoted line, the marker and the final period of a reply are not
  // part of it.
  auto error = [](const std::string& line, auto reader) {
    CAPIParser parser(line);
    try {
      reader(parser);
    } catch (const CAPIException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(error("16", [](CAPIParser& p) { p.GetInt("input number", 0, 15); }), "Expected an integer from 0 to 15");
  EXPECT_EQ(error("1ff", [](CAPIParser& p) { p.GetHex("value", 0, 0xff); }),
            "Expected a hexadecimal number from 0 to ff");
  // Comparisons with NaN are false, so a check written as "below the minimum or above the maximum"
  // would let it through.
  EXPECT_EQ(error("nan", [](CAPIParser& p) { p.GetNumber("n", 0.1, 100); }),
            "Expected a number from 0.100000 to 100.000000");
  EXPECT_EQ(error("", [](CAPIParser& p) { p.GetToken("password"); }), "Expected password");
  EXPECT_EQ(error("'open", [](CAPIParser& p) { p.GetToken(); }), "Unmatched quote");
  EXPECT_EQ(error("maybe", [](CAPIParser& p) { p.GetOnOff(true); }), "Expected 'on', or 'off'");
  EXPECT_EQ(error("", [](CAPIParser& p) { p.GetOnOff(false); }), "Expected 'on', or 'off'");
  // Whether an object exists is decided by the callback, which here compares with case; the word
  // "object" before the name is consumed by the reader itself.
  EXPECT_EQ(error("object Cup", [](CAPIParser& p) {
              std::string name;
              p.GetObject(name, [](const std::string& n) { return n == "cup"; });
            }),
            "Object 'Cup' not found in object library");
  EXPECT_EQ(error("x y", [](CAPIParser& p) {
              p.GetToken();
              p.ExpectEnd();
            }),
            "Expected end of line");
}

TEST(ApiParserTest, TokensQuotesAndKeywords) {
  // A doubled quote is no escape: it closes one token and opens the next, so 'it''s' gives "it"
  // and then "s".
  CAPIParser parser("  Play  \"two words\" 'it''s'  Rotate Toward   rotatex   ");
  // Trailing blanks are cut but leading ones stay, since Position() is an offset into this text.
  EXPECT_EQ(parser.Line(), "  Play  \"two words\" 'it''s'  Rotate Toward   rotatex");
  EXPECT_EQ(parser.GetLowerToken(), "play");
  EXPECT_EQ(parser.GetToken(), "two words");
  EXPECT_EQ(parser.GetToken(), "it");
  EXPECT_EQ(parser.GetToken(), "s");
  EXPECT_TRUE(parser.Match("rotate toward"));
  EXPECT_FALSE(parser.Match("rotate"));  // "rotatex" is another word
  // The failed match has to leave the position where it was, so that another keyword can be tried
  // on the same word.
  const std::size_t before = parser.Position();
  EXPECT_EQ(parser.Line().substr(before), "rotatex");
  EXPECT_EQ(parser.GetToken(), "rotatex");
  EXPECT_TRUE(parser.AtEnd());
  // Past the end an unnamed token is empty, whereas asking for a named item, such as the password
  // above, throws.
  EXPECT_EQ(parser.GetToken(), "");

  CAPIParser colour("color 1 2 3");
  int value = 0;
  EXPECT_TRUE(colour.GetColor(value));
  // The first component is the lowest byte: 1 + 512 + 196608 = 197121.
  EXPECT_EQ(value, 1 + 256 * 2 + 65536 * 3);
  CAPIParser notColour("colour 1 2 3");
  // Another word gives false and no exception, so a caller can go on to try a different target.
  EXPECT_FALSE(notColour.GetColor(value));
}

}  // namespace
}  // namespace orvo::remote
