/*
 * Checks the index file's text format from both sides: exact output, round trips, and hand-written
 * input in older or irregular forms. Most cases build a LibraryIndex or a literal text, pass it
 * through FormatLibraryIndex or ParseLibraryIndex, and compare entries as whole values. The last
 * tests cover the default names derived from an object's name and the feature list's packet form.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/objects/default_names.h"
#include "app/objects/distance_unit.h"
#include "app/objects/feature_list.h"
#include "app/objects/library_index.h"
#include "app/tests/recording_packet_sink.h"
#include "platform/tests/comma_locale.h"

namespace orvo::app {
namespace {

LibraryIndex Sample() {
  LibraryIndex index;
  index.nextID = 7;
  index.entries = {
      {"cup", "objects\\cup.bmp", true, "sounds\\cup.wav", 1.5f, kMeters, 1234, "a cup"},
      {"Ball", "C:/pics/ball.png", false, "", 0.0f, kInches, 0, ""},
      {"box", "objects\\box.bmp", true, "sounds\\b.wav", 30.25f, kCentimeters, 99, "the box"},
  };
  return index;
}

TEST(LibraryIndex, WrittenTextIsTheFileFormat) {
  LibraryIndex index;
  index.nextID = 3;
  index.entries = {{"cup", "objects\\cup.bmp", true, "sounds\\cup.wav", 1.5f, kMeters, 1234, "a cup"}};
  // Compares the whole text, so a change to the key order, field order, line ends or number format
  // shows up here.
  EXPECT_EQ(FormatLibraryIndex(index),
            "[ImageLibrary]\r\nEntryCount=1\r\nNextID=3\r\nNewestFirst=1\r\n"
            "Entry0=cup|objects\\cup.bmp|1|sounds\\cup.wav|1.500|Meters|1234|a cup\r\n");
}

TEST(LibraryIndex, RoundTripKeepsOrderNamesTrainingAndSizes) {
  const LibraryIndex index = Sample();
  // The fallback number 1 differs from the stored 7, so the next check proves that NextID came
  // from the text.
  const LibraryIndex back = ParseLibraryIndex(FormatLibraryIndex(index), 1);
  EXPECT_EQ(back.nextID, 7);
  EXPECT_EQ(back.entries, index.entries);
}

TEST(LibraryIndex, CommaDecimalLocaleWritesAndReadsPoints) {
  platform::testing::CommaDecimalLocale comma;
  // The test needs a comma-decimal locale on the machine and is skipped, not failed, without one.
  if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale: " << comma.Description();
  const std::string text = FormatLibraryIndex(Sample());
  // Formatting that followed the locale would write "30,250" here.
  EXPECT_NE(text.find("|30.250|"), std::string::npos);
  EXPECT_EQ(ParseLibraryIndex(text, 1).entries[2].distance, 30.25f);
}

TEST(LibraryIndex, OlderFileIsReversedUntrainedWithDefaults) {
  // Oldest first, no NewestFirst; one entry of 7 fields, one of 3, one without an image.
  const std::string older =
      "[ImageLibrary]\nEntryCount=4\n"
      "Entry0=old|objects\\old.bmp|1|x.wav|2.000|Feet|50\n"
      "Entry1=mid|objects\\mid.bmp|1\n"
      "Entry2=gone|\n"
      "Entry3=new|objects\\new.bmp|1|n.wav|0.000|Furlongs|0|hello\n";
  // The text has no NextID, so the 5 passed in must come back.
  const LibraryIndex index = ParseLibraryIndex(older, 5);
  EXPECT_EQ(index.nextID, 5);
  // Entry2 has an empty image file and is dropped, which leaves three of the four.
  ASSERT_EQ(index.entries.size(), 3u);
  EXPECT_EQ(index.entries[0].name, "new");
  // "Furlongs" is no known unit and falls back to centimeters.
  EXPECT_EQ(index.entries[0].distanceUnit, kCentimeters);
  EXPECT_EQ(index.entries[0].phrase, "hello");
  EXPECT_EQ(index.entries[1].name, "mid");
  // The three-field line has no sound, so the name is derived from the object's: "mid" gives
  // "sounds\\mid.wav".
  EXPECT_EQ(index.entries[1].soundFile, "sounds\\mid.wav");
  EXPECT_EQ(index.entries[2].name, "old");
  EXPECT_EQ(index.entries[2].distanceUnit, kFeet);
  EXPECT_EQ(index.entries[2].trainedSize, 50);
  // The lines say trained, but without NewestFirst that flag is not believed.
  for (const IndexEntry& e : index.entries) EXPECT_FALSE(e.trained);
}

TEST(LibraryIndex, SevenFieldsKeepTrainingButTakeDefaultSoundAndPhrase) {
  const LibraryIndex index = ParseLibraryIndex(
      "[ImageLibrary]\r\nEntryCount=1\r\nNewestFirst=1\r\nEntry0=Red|Cup|objects\\c.bmp|1|s.wav|0|Meters\r\n", 1);
  // A name written elsewhere with a "|" in it splits into one field more.
  ASSERT_EQ(index.entries.size(), 1u);
  // The split leaves seven fields, with "Cup" in the place of the image file; the entry is still
  // read.
  EXPECT_EQ(index.entries[0].name, "Red");
  const LibraryIndex seven = ParseLibraryIndex(
      "[ImageLibrary]\r\nEntryCount=1\r\nNewestFirst=1\r\nEntry0=a:b|objects\\c.bmp|1|s.wav|0|Meters|12\r\n", 1);
  ASSERT_EQ(seven.entries.size(), 1u);
  EXPECT_TRUE(seven.entries[0].trained);
  // With seven fields the stored "s.wav" gives way to the default made from the name. The colon is
  // removed for the file name but stays in the phrase.
  EXPECT_EQ(seven.entries[0].soundFile, "sounds\\ab.wav");
  EXPECT_EQ(seven.entries[0].phrase, "a:b");
}

TEST(LibraryIndex, LinesOfAnyLength) {
  LibraryIndex index;
  // A phrase of 5000 characters would be cut by any fixed line buffer of ordinary size.
  index.entries = {{"long", "objects\\long.bmp", true, "", 0.0f, kCentimeters, 1, std::string(5000, 'p')}};
  EXPECT_EQ(ParseLibraryIndex(FormatLibraryIndex(index), 1).entries, index.entries);
}

// Blanks and quotes at the ends of a line's value would be taken off when it is read: such a
// line is written in quotes, so the names and phrases read back as they were.
TEST(LibraryIndex, BlanksAndQuotesAtTheEndsOfALineReadBack) {
  LibraryIndex index;
  index.entries = {{"\"Box", "objects\\box.bmp", false, "b.wav", 0.0f, kCentimeters, 0, "here\""},
                   {"'a", "a.bmp", false, "", 0.0f, kCentimeters, 0, "b'"},
                   {"c", "c.bmp", false, "", 0.0f, kCentimeters, 0, "ends in blanks  "},
                   {"\"quoted\"", "q.bmp", false, "", 0.0f, kCentimeters, 0, "inside"}};
  const std::string text = FormatLibraryIndex(index);
  // Entry2 ends in blanks, so its value is enclosed in quotes. Entry3 starts with a quote but ends
  // in "inside", so nothing would be taken off and no quotes are added.
  EXPECT_NE(text.find("Entry2=\"c|c.bmp|0||0.000|Centimeters|0|ends in blanks  \"\r\n"), std::string::npos);
  EXPECT_NE(text.find("Entry3=\"quoted\"|q.bmp|"), std::string::npos);  // not enclosed: left as it is
  EXPECT_EQ(ParseLibraryIndex(text, 1).entries, index.entries);
}

TEST(LibraryIndex, EveryLineEndStyleReadsTheSameEntries) {
  const std::string lf = "[ImageLibrary]\nEntryCount=2\nNextID=4\nNewestFirst=1\n"
                         "Entry0=cup|objects\\cup.bmp|1|s.wav|1.500|Meters|12|a cup\n"
                         "Entry1=box|objects\\box.bmp|0|b.wav|0.000|Feet|0|the box\n";
  const LibraryIndex expected = ParseLibraryIndex(lf, 1);
  // Guards the comparison below, which would also hold between two empty lists.
  ASSERT_EQ(expected.entries.size(), 2u);
  struct Case {
    const char* name;
    std::string lineEnd;
  };
  for (const Case& c : {Case{"CR LF", "\r\n"}, Case{"CR", "\r"}, Case{"LF", "\n"}}) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const char ch : lf) text += ch == '\n' ? c.lineEnd : std::string(1, ch);
    EXPECT_TRUE(HasLibraryIndexSection(text));
    const LibraryIndex index = ParseLibraryIndex(text, 1);
    EXPECT_EQ(index.nextID, 4);
    EXPECT_EQ(index.entries, expected.entries);
  }
}

// The work follows the lines the file holds: a count of two billion with two lines reads at
// once, an entry beyond the count is not read, gaps are skipped, and a key is read once.
TEST(LibraryIndex, OnlyTheEntriesPresentAreRead) {
  const LibraryIndex index = ParseLibraryIndex(
      "[ImageLibrary]\r\nEntryCount=2000000000\r\nNewestFirst=1\r\n"
      "Entry1999999999=last|objects\\l.bmp|1|l.wav|0|Meters|1|l\r\n"
      "entry7=seven|objects\\7.bmp|1|7.wav|0|Meters|1|7\r\n"
      "Entry07=padded|objects\\p.bmp|1|p.wav|0|Meters|1|p\r\n"
      "Entry7=again|objects\\a.bmp|1|a.wav|0|Meters|1|a\r\n",
      1);
  std::vector<std::string> names;
  for (const IndexEntry& e : index.entries) names.push_back(e.name);
  // "last" has index 1999999999, one below the count, and comes second although its line is first.
  // The key matches in lower case, "Entry07" does not stand for Entry7, and the second Entry7 line
  // loses to the first.
  EXPECT_EQ(names, (std::vector<std::string>{"seven", "last"}));

  const LibraryIndex small = ParseLibraryIndex(
      "[ImageLibrary]\nEntryCount=2\nEntry0=a|a.bmp\nEntry5=beyond|b.bmp\n", 1);
  // Entry5 lies beyond the count of 2 and is left out, though its line is complete.
  ASSERT_EQ(small.entries.size(), 1u);
  EXPECT_EQ(small.entries[0].name, "a");
}

TEST(LibraryIndex, TextThatClaimsEntries) {
  struct Case {
    const char* text;
    bool claims;
  };
  // Blank text and a plain empty index claim nothing. A count without lines, a line without a
  // count, and text without the section each claim entries, even where another section says
  // EntryCount=0.
  for (const Case& c : {Case{"", false}, Case{" \r\n\r\n", false},
                        Case{"[ImageLibrary]\r\nEntryCount=0\r\nNextID=3\r\n", false},
                        Case{"[ImageLibrary]\r\nEntryCount=3\r\n", true},
                        Case{"[ImageLibrary]\r\nEntry0=a|a.bmp\r\n", true},
                        Case{"garbage without a section", true}, Case{"[Other]\r\nEntryCount=0\r\n", true}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ClaimsEntries(c.text), c.claims);
  }
}

TEST(DefaultNames, RemoveFileNameCharacters) {
  // Twelve characters are removed, one between each pair of letters.
  EXPECT_EQ(DefaultImageFile("a#b%c&d*e|f\\g:h\"i<j>k?l/m", "x"), "objects\\abcdefghijklm.bmp");
  // Once the unusable characters are gone nothing is left of "..", so the second argument supplies
  // the name.
  EXPECT_EQ(DefaultSoundFile("..", "Object01"), "sounds\\Object01.wav");
  EXPECT_EQ(DefaultSoundFile("?", "Object01"), "sounds\\Object01.wav");
  EXPECT_EQ(DefaultPhrase("a|b", "x"), "ab");
  EXPECT_EQ(DefaultPhrase("|", "x"), "x");
}

TEST(FeatureList, CapacityAndPacketRoundTrip) {
  CFeatureList list(1);
  // Seven lines are offered and five are kept. The negative values and those above 100000 would
  // show a field that lost its sign or was cut to 16 bits.
  for (int i = 0; i < 7; ++i) list.Add(i, -i, 2 * i, 100000 + i);
  EXPECT_EQ(list.Lines().size(), 5u);
  testing::RecordingPacketSink sink;
  ASSERT_TRUE(list.Send(sink, 40));
  // Five lines in 80 bytes make 16 bytes a line. The byte added next makes 81, which is still five
  // whole records with one byte over.
  EXPECT_EQ(sink.packets[0].data.size(), 80u);
  sink.packets[0].data.push_back(9);  // a partial record is ignored
  CFeatureList back;
  back.LoadFromPacket(sink.packets[0].View());
  EXPECT_EQ(back.Lines(), list.Lines());
}

}  // namespace
}  // namespace orvo::app
