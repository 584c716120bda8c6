#include "platform/ini_document.h"

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

const char* const kSample =
    "; robot settings\r\n"
    "orphan=before any section\r\n"
    "[Hardware]\r\n"
    "  Baud_Rate =  250000  \r\n"
    "name=\"quoted value\"\r\n"
    "single='x'\r\n"
    "inner=a \"b\" c\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "baud_rate=9600\r\n"
    "just a note\r\n"
    "\r\n"
    "[control]\r\n"
    "interval=0.01\r\n"
    "[HARDWARE]\r\n"
    "late=second section of the same name\r\n";

struct ReadCase {
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

TEST(IniDocumentRead, FollowsTheProfileRules) {
  const IniDocument doc = IniDocument::Parse(kSample);
  const ReadCase cases[] = {
      {"hardware", "baud_rate", "250000"},    // case-insensitive, trimmed, first key wins
      {" HARDWARE ", "BAUD_RATE", "250000"},  // names are trimmed too
      {"hardware", "name", "quoted value"},   // one pair of quotes stripped
      {"hardware", "single", "x"},
      {"hardware", "inner", "a \"b\" c"},     // inner quotes kept
      {"hardware", "half", "\"open"},         // unmatched quote kept
      {"hardware", "empty", ""},              // present but empty
      {"hardware", "late", std::nullopt},     // only the first section of a name is read
      {"hardware", "just a note", std::nullopt},
      {"hardware", "orphan", std::nullopt},   // lines before the first section are no entries
      {"control", "interval", "0.01"},
      {"missing", "interval", std::nullopt},
      {"control", "missing", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doc.Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
}

TEST(IniDocumentRead, AcceptsLfAndCrLfAndByteOrderMark) {
  for (const char* text : {"[s]\nk=v\n", "[s]\r\nk=v\r\n", "\xEF\xBB\xBF[s]\nk=v", "[s]\nk=v\r"}) {
    EXPECT_EQ(IniDocument::Parse(text).Get("s", "k"), "v") << text;
  }
}

TEST(IniDocumentWrite, KeepsUnknownLinesAndTheLineEndStyle) {
  IniDocument doc = IniDocument::Parse(kSample);
  ASSERT_TRUE(doc.Set("hardware", "BAUD_RATE", "38400"));
  const std::string text = doc.Text();
  EXPECT_NE(text.find("; robot settings\r\n"), std::string::npos);
  EXPECT_NE(text.find("just a note\r\n"), std::string::npos);
  EXPECT_NE(text.find("Baud_Rate=38400\r\n"), std::string::npos);  // the file's spelling kept
  EXPECT_NE(text.find("baud_rate=9600\r\n"), std::string::npos);   // the later duplicate untouched
  EXPECT_EQ(text.find("\n\n"), std::string::npos);                  // no bare LF introduced
  EXPECT_EQ(IniDocument::Parse(text).Get("hardware", "baud_rate"), "38400");
}

TEST(IniDocumentWrite, AppendsNewKeysToTheirSectionAndNewSectionsAtTheEnd) {
  IniDocument doc = IniDocument::Parse("[a]\nx=1\n\n[b]\ny=2\n");
  ASSERT_TRUE(doc.Set("A", "z", "3"));
  ASSERT_TRUE(doc.Set("c", "w", "4"));
  EXPECT_EQ(doc.Text(), "[a]\nx=1\nz=3\n\n[b]\ny=2\n\n[c]\nw=4\n");
}

TEST(IniDocumentWrite, NewDocumentUsesCrLf) {
  IniDocument doc;
  ASSERT_TRUE(doc.Set("hardware", "log_move", "1"));
  EXPECT_EQ(doc.Text(), "[hardware]\r\nlog_move=1\r\n");
}

// Every value Set accepts reads back as written, in both line-end styles: plain values stand as
// they are; values that a read would trim or unquote are written inside double quotes.
TEST(IniDocumentWrite, ValuesReadBackAsWritten) {
  const struct {
    std::string value;
    std::string line;
  } cases[] = {
      {"plain", "k=plain"},
      {"a \"b\" c", "k=a \"b\" c"},
      {"", "k="},
      {"\"", "k=\""},
      {"Front\rcamera", "k=Front\rcamera"},
      {std::string("a\0b", 3), std::string("k=a\0b", 5)},
      {"  x  ", "k=\"  x  \""},
      {"\"q\"", "k=\"\"q\"\""},
      {"'q'", "k=\"'q'\""},
      {"ends in CR\r", "k=\"ends in CR\r\""},
      {"\rstarts", "k=\"\rstarts\""},
  };
  for (const char* style : {"[s]\r\nother=1\r\n", "[s]\nother=1\n"}) {
    for (const auto& c : cases) {
      IniDocument doc = IniDocument::Parse(style);
      ASSERT_TRUE(doc.Set("s", "k", c.value)) << c.line;
      EXPECT_NE(doc.Text().find(c.line), std::string::npos) << c.line;
      EXPECT_EQ(doc.Get("s", "k"), c.value) << c.line;
      EXPECT_EQ(IniDocument::Parse(doc.Text()).Get("s", "k"), c.value) << c.line;
    }
  }
}

// What a read gives, a write keeps: a value with a lone CR used to load and then be refused by
// the rewrite, so the key was dropped from the file.
TEST(IniDocumentWrite, EveryValueReadCanBeWrittenBack) {
  const IniDocument read = IniDocument::Parse(
      "[orvo]\nCameraName=Front\rcamera\nPadded=\" x \"\nNul=a" + std::string(1, '\0') +
      "b\n[Odd\rSection]\nodd\rkey=v\n[]\nin the unnamed section=1\n");
  IniDocument fresh;
  for (const std::string& section : read.SectionNames()) {
    for (const std::string& key : read.KeyNames(section)) {
      ASSERT_TRUE(fresh.Set(section, key, *read.Get(section, key))) << section << "/" << key;
    }
  }
  const IniDocument reread = IniDocument::Parse(fresh.Text());
  for (const std::string& section : read.SectionNames()) {
    for (const std::string& key : read.KeyNames(section)) {
      EXPECT_EQ(reread.Get(section, key), read.Get(section, key)) << section << "/" << key;
    }
  }
  EXPECT_EQ(reread.Get("orvo", "CameraName"), "Front\rcamera");
}

// Lines the rewrite does not mean to change keep every byte, their own line ends included: in a
// text with LF line ends, a line ending in CR used to lose that CR at every rewrite.
TEST(IniDocumentWrite, RewriteChangesOnlyTheLinesItMeansTo) {
  const std::string texts[] = {
      "[s]\nnote\r\nk=v\n",
      "[s]\nvalue=x\r\r\nk=v\n",
      "[s]\r\nlf only\nk=v\r\n",
      "\xEF\xBB\xBF[s]\nk=v\nno end\r",
      "[s]\nk=v",
  };
  for (const std::string& text : texts) {
    IniDocument doc = IniDocument::Parse(text);
    EXPECT_EQ(doc.Text(), text);
    std::string expected = text;
    const auto at = expected.find("k=v");
    expected.replace(at, 3, "k=w");
    ASSERT_TRUE(doc.Set("s", "k", "w"));
    EXPECT_EQ(doc.Text(), expected);
    EXPECT_EQ(IniDocument::Parse(doc.Text()).Text(), expected);
  }
  IniDocument appended = IniDocument::Parse("[s]\nk=v");
  ASSERT_TRUE(appended.Set("s", "n", "1"));
  EXPECT_EQ(appended.Text(), "[s]\nk=v\nn=1\n");
}

TEST(IniDocumentWrite, RefusesWhatWouldNotReadBackAsWritten) {
  IniDocument doc = IniDocument::Parse("[s]\nk=v\n");
  const std::string before = doc.Text();
  EXPECT_FALSE(doc.Set("s", "k", "v\n[other]\nkey=injected"));
  EXPECT_FALSE(doc.Set("s", "k\nx", "v"));
  EXPECT_FALSE(doc.Set("s\nx", "k", "v"));
  EXPECT_FALSE(doc.Set("s]", "k", "v"));
  EXPECT_FALSE(doc.Set("s", "", "v"));
  EXPECT_FALSE(doc.Set("s", "a=b", "v"));
  EXPECT_FALSE(doc.Set("s", ";k", "v"));
  EXPECT_FALSE(doc.Set("s", "[k", "v"));
  EXPECT_EQ(doc.Text(), before);
}

TEST(IniDocumentWrite, RemovesKeysAndSections) {
  IniDocument doc = IniDocument::Parse("[a]\nx=1\ny=2\n[b]\nz=3\n");
  EXPECT_TRUE(doc.RemoveKey("a", "X"));
  EXPECT_FALSE(doc.RemoveKey("a", "x"));
  EXPECT_TRUE(doc.RemoveSection("B"));
  EXPECT_FALSE(doc.RemoveSection("b"));
  EXPECT_EQ(doc.Text(), "[a]\ny=2\n");
}

TEST(IniDocumentRead, ListsSectionsAndKeys) {
  const IniDocument doc = IniDocument::Parse(kSample);
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"Hardware", "control"}));
  EXPECT_EQ(doc.KeyNames("control"), (std::vector<std::string>{"interval"}));
  EXPECT_EQ(doc.KeyNames("hardware").size(), 7u);
}

}  // namespace
}  // namespace orvo::platform
