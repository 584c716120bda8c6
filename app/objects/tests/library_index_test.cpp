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
  EXPECT_EQ(FormatLibraryIndex(index),
            "[ImageLibrary]\r\nEntryCount=1\r\nNextID=3\r\nNewestFirst=1\r\n"
            "Entry0=cup|objects\\cup.bmp|1|sounds\\cup.wav|1.500|Meters|1234|a cup\r\n");
}

TEST(LibraryIndex, RoundTripKeepsOrderNamesTrainingAndSizes) {
  const LibraryIndex index = Sample();
  const LibraryIndex back = ParseLibraryIndex(FormatLibraryIndex(index), 1);
  EXPECT_EQ(back.nextID, 7);
  EXPECT_EQ(back.entries, index.entries);
}

TEST(LibraryIndex, CommaDecimalLocaleWritesAndReadsPoints) {
  platform::testing::CommaDecimalLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale: " << comma.Description();
  const std::string text = FormatLibraryIndex(Sample());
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
  const LibraryIndex index = ParseLibraryIndex(older, 5);
  EXPECT_EQ(index.nextID, 5);
  ASSERT_EQ(index.entries.size(), 3u);
  EXPECT_EQ(index.entries[0].name, "new");
  EXPECT_EQ(index.entries[0].distanceUnit, kCentimeters);
  EXPECT_EQ(index.entries[0].phrase, "hello");
  EXPECT_EQ(index.entries[1].name, "mid");
  EXPECT_EQ(index.entries[1].soundFile, "sounds\\mid.wav");
  EXPECT_EQ(index.entries[2].name, "old");
  EXPECT_EQ(index.entries[2].distanceUnit, kFeet);
  EXPECT_EQ(index.entries[2].trainedSize, 50);
  for (const IndexEntry& e : index.entries) EXPECT_FALSE(e.trained);
}

TEST(LibraryIndex, SevenFieldsKeepTrainingButTakeDefaultSoundAndPhrase) {
  const LibraryIndex index = ParseLibraryIndex(
      "[ImageLibrary]\r\nEntryCount=1\r\nNewestFirst=1\r\nEntry0=Red|Cup|objects\\c.bmp|1|s.wav|0|Meters\r\n", 1);
  // A name written elsewhere with a "|" in it splits into one field more.
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.entries[0].name, "Red");
  const LibraryIndex seven = ParseLibraryIndex(
      "[ImageLibrary]\r\nEntryCount=1\r\nNewestFirst=1\r\nEntry0=a:b|objects\\c.bmp|1|s.wav|0|Meters|12\r\n", 1);
  ASSERT_EQ(seven.entries.size(), 1u);
  EXPECT_TRUE(seven.entries[0].trained);
  EXPECT_EQ(seven.entries[0].soundFile, "sounds\\ab.wav");
  EXPECT_EQ(seven.entries[0].phrase, "a:b");
}

TEST(LibraryIndex, LinesOfAnyLength) {
  LibraryIndex index;
  index.entries = {{"long", "objects\\long.bmp", true, "", 0.0f, kCentimeters, 1, std::string(5000, 'p')}};
  EXPECT_EQ(ParseLibraryIndex(FormatLibraryIndex(index), 1).entries, index.entries);
}

TEST(DefaultNames, RemoveFileNameCharacters) {
  EXPECT_EQ(DefaultImageFile("a#b%c&d*e|f\\g:h\"i<j>k?l/m", "x"), "objects\\abcdefghijklm.bmp");
  EXPECT_EQ(DefaultSoundFile("..", "Object01"), "sounds\\Object01.wav");
  EXPECT_EQ(DefaultSoundFile("?", "Object01"), "sounds\\Object01.wav");
  EXPECT_EQ(DefaultPhrase("a|b", "x"), "ab");
  EXPECT_EQ(DefaultPhrase("|", "x"), "x");
}

TEST(FeatureList, CapacityAndPacketRoundTrip) {
  CFeatureList list(1);
  for (int i = 0; i < 7; ++i) list.Add(i, -i, 2 * i, 100000 + i);
  EXPECT_EQ(list.Lines().size(), 5u);
  testing::RecordingPacketSink sink;
  ASSERT_TRUE(list.Send(sink, 40));
  EXPECT_EQ(sink.packets[0].data.size(), 80u);
  sink.packets[0].data.push_back(9);  // a partial record is ignored
  CFeatureList back;
  back.LoadFromPacket(sink.packets[0].View());
  EXPECT_EQ(back.Lines(), list.Lines());
}

}  // namespace
}  // namespace orvo::app
