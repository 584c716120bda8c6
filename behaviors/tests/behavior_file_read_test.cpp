// Reading behaviour files: one hand-written file per version 2 to 7 against records written by
// hand from the format, and one small text per reason a read fails.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviors/behavior_file.h"
#include "behaviors/tests/behavior_test_support.h"
#include "platform/tests/temp_dir.h"
#include "platform/text_file.h"
#include "platform/unique_fd.h"

namespace orvo::behaviors {
namespace {

using testing::FixtureBytes;
using testing::NewSet;

// A record of the expected set: its slot and the fields that differ from a new record.
struct ExpectedRecord {
  // Zero-based index into the set, while section numbers in a file count from one: "[Behavior 1]"
  // fills slot 0 and "[Behavior 96]" fills slot 95. It is used unchecked as a vector index, so it
  // must stay below MAX_BEHAVIORS.
  int slot;
  // Runs on a new record, so a field it does not set is expected to keep its default value. A
  // fixture that sets one field more than the lambda does makes the comparison fail.
  std::function<void(CBehavior&)> fill;
};

// What one fixture must load to: the value its read must give the activeOnly flag, and the records
// that end up different from new ones. Slots not listed are still checked, against new records.
struct FixtureCase {
  const char* file;
  bool activeFieldsOnly;
  std::vector<ExpectedRecord> records;
};

// The table is a function-local static, built on the first call and then shared, so the reference
// stays valid for callers that loop over it.
const std::vector<FixtureCase>& FixtureCases() {
  static const std::vector<FixtureCase> cases = {
      {"version2.rbt", true,
       {{0,
         [](CBehavior& b) {
           // The blank after \xE9 also ends the escape. A hex escape takes in all the hex digits
           // that follow it, so a letter from a to f placed directly behind it would become part
           // of the byte's value.
           b.Name = "Caf\xE9 greeter";  // Windows-1252 e acute, kept as the byte
           b.ConditionReceive = 1;      // "Condition=3"; "Condition=9" ignored
           b.PlayFileName = "sounds\\Hello.wav";
           b.ActionPlay = 1;
         }},
        {2,
         [](CBehavior& b) {
           b.ConditionSight = 1;  // "Condition=0"
           b.SightColor = 255;
           b.SightType = SIGHT_COLOR;  // from the colour
           b.PlaySpeakPhrase = "Good morning";
           b.ActionPlay = 1;
         }},
        {3,
         [](CBehavior& b) {
           b.ConditionSound = 1;
           b.SoundLevel = 2;
           b.PlayFileName = "chimes\\bell.WAV";  // "PlaySoundType=12" ignored
           b.ActionPlay = 1;
         }}}},
      {"version3.rbt", false,
       {{1,
         [](CBehavior& b) {
           b.Name = "Wave";
           b.ConditionSight = 1;
           b.SightObjectName = "red ball";
           b.SightType = SIGHT_OBJECT;
           b.PlayFileName = "sounds\\What Next.wav";
           b.PlaySpeakPhrase = ".wav";  // four characters: not a file name
           b.ActionPlay = 1;
         }},
        {9,
         [](CBehavior& b) {
           b.ConditionTime = 1;
           b.TimeHours = 7;
           b.TimeMinutes = 30;
           b.TimeModifier = TIME_AM;
           b.TimeRepeatInterval = 86400;
           b.PlaySpeakPhrase = "Wake up";
           b.ActionPlay = 1;
         }}}},
      {"version4.rbt", false,
       {{4,
         [](CBehavior& b) {
           // The value itself contains an equals sign: the line is split at its first "=" and the
           // rest belongs to the name.
           b.Name = "a=b";
           b.ConditionSight = 1;
           b.SightColor = 65280;
           b.SightObjectName = "cup";
           b.SightType = SIGHT_COLOR;  // the colour wins
           b.ActionMove = 1;
           b.MoveType = MOVE_FIXED;
           b.MoveDistance = 2.5;
           b.MoveDistanceUnits = 0;
           b.MoveDirection = DIRECTION_FORWARD;
           b.MotionLinearFixed = 35;
         }},
        {5,
         [](CBehavior& b) {
           b.ConditionSequence = 1;
           b.SequenceAfter = 4;
           b.ActionRun = 1;
           // The quotes and backslashes are part of the expected value: the literal stands for
           // "C:\Program Files\notes.exe" /s, with the quotes as characters of the text.
           b.RunFileName = "\"C:\\Program Files\\notes.exe\" /s";
         }}}},
      {"version5.rbt", false,
       {{0,
         [](CBehavior& b) {
           b.ConditionSight = 1;
           b.SightObjectName = "cup";
           b.SightType = SIGHT_OBJECT;  // up to version 6 the object decides, over the line
           b.ActionSend = 1;
           b.SendTo = "owner@example.com";
           b.SendSubject = "Seen";
           b.SendBody = "Something moved";
         }},
        {1,
         [](CBehavior& b) {
           b.ConditionSight = 1;
           b.SightType = SIGHT_MOTION;  // neither colour nor object: as read
           b.ActionRecord = 1;
           b.RecordType = RECORD_PHOTO;
           b.RecordSaveToFile = 1;
           b.RecordFileName = "photos\\hall";
           b.PhotoFormat = 1;
           b.PhotoJpgQuality = 85;
         }}}},
      {"version6.rbt", true,
       {{6,
         [](CBehavior& b) {
           b.Name = "Chase";
           b.ConditionSight = 1;
           b.SightColor = 16711680;
           b.SightType = SIGHT_COLOR;  // no SightType line
           b.RecognitionColorTolerance = 25;
           b.ActionMove = 1;
           b.MoveType = MOVE_DRIVE_TOWARD;
           b.MoveTowardColor = 16711680;
           b.MoveStopDistance = 40.0;
           b.MoveStopDistanceUnits = 0;
           b.MotionAvoidObstacles = 1;
           b.ObstacleAvoidanceMethod = AVOID_METHOD_COLOR;
           b.ObstacleAvoidanceTolerance = 70;
         }}}},
      {"version7.rbt", true,
       {{0,
         [](CBehavior& b) {
           b.Name = "Gru\xDF";
           b.ConditionSight = 1;
           b.SightColor = 255;  // version 7: SightType stays unset
           b.ActionRecord = 1;
           b.RecordType = RECORD_VIDEO;
           b.RecordDuration = 30;
           b.RecordSendEmail = 1;
           b.RecordEmailAddress = "me@example.com";
           b.VideoFramesPerSecond = 15;
           b.VideoCompressor = "MJPEG";
           b.VideoSetQuality = 1;
           b.VideoQuality = 75;
         }},
        {95,
         [](CBehavior& b) {
           b.Name = "Last";
           b.ConditionReceive = 1;
           b.ReceiveSubject = "go";
           b.ActionMove = 1;
           b.MoveType = MOVE_FIXED;
           // Negative and with three decimals, the precision at which files are saved. The
           // fraction is one eighth, which a double holds exactly, so comparing without a
           // tolerance works.
           b.MoveDistance = -90.125;
           b.MoveDistanceUnits = 4;
           b.MoveDirection = DIRECTION_LEFT;
           b.MotionAngularFixed = 45;
           b.AllowRerun = 1;
           b.Holdoff = 10;
         }}}},
  };
  return cases;
}

// Builds the whole set a read should produce: new records in all slots, then the listed ones
// filled in place. Comparing against it also catches a record that the reader changed by mistake.
std::vector<CBehavior> ExpectedSet(const FixtureCase& c) {
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  for (const ExpectedRecord& record : c.records) {
    record.fill(set[static_cast<std::size_t>(record.slot)]);
  }
  return set;
}

// Loads one fixture per version and compares all slots, not just the listed ones, so both the
// values read and the records left at their defaults are covered.
TEST(BehaviorFileRead, EveryVersionLoadsToItsRecords) {
  for (const FixtureCase& c : FixtureCases()) {
    SCOPED_TRACE(c.file);
    const std::string bytes = FixtureBytes(c.file);
    ASSERT_FALSE(bytes.empty());
    std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
    // A successful read must replace the set rather than merge into it. version3.rbt lists only
    // slots 1 and 9, for example, so slot 0 has to come back as a new record without this name.
    set[0].Name = "replaced by the file's set";
    // Starts as the opposite of the expected value, so a read that never writes the flag fails the
    // check below.
    bool activeOnly = !c.activeFieldsOnly;
    const BehaviorFileResult result = ParseBehaviorFile(bytes, set, activeOnly);
    ASSERT_TRUE(result.Ok()) << DescribeBehaviorFileResult(result);
    EXPECT_EQ(activeOnly, c.activeFieldsOnly);
    const std::vector<CBehavior> expected = ExpectedSet(c);
    // Compares record by record, so a failure names the slot that differs instead of only saying
    // that two sets are unequal.
    for (int slot = 0; slot < MAX_BEHAVIORS; ++slot) {
      const auto i = static_cast<std::size_t>(slot);
      EXPECT_TRUE(set[i] == expected[i]) << "record " << slot;
      EXPECT_EQ(set[i].m_slot, slot);  // slots stay
    }
  }
}

TEST(BehaviorFileRead, FromAFile) {
  platform::testing::TempDir dir;
  const std::string path = dir.File("set.rbt");
  platform::testing::WriteFileText(path, FixtureBytes("version4.rbt"));
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  // Starts true because version4.rbt must yield false; the check below then proves that the flag
  // was written.
  bool activeOnly = true;
  ASSERT_TRUE(ReadBehaviorFile(path, set, activeOnly));
  EXPECT_FALSE(activeOnly);
  EXPECT_EQ(set[4].Name, "a=b");
}

// ---- failures ----------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  std::string bytes;
  BehaviorFileError error;
  int line;
};

// Makes the two lines a file has to begin with. The version is not checked here, so the cases for
// versions 1 and 8 can use it as well.
std::string Header(int version) {
  return "[Behaviors]\r\nVersion=" + std::to_string(version) + "\r\n";
}

std::vector<FailureCase> FailureCases() {
  const std::string good = Header(7) + "[Behavior 3]\r\nName=x\r\n";
  // Two entries depend on exact lengths. The NUL case passes the count 10, as the string would
  // otherwise end at the NUL and become "Name=a" without a line feed. The overlong case has 5
  // bytes of "Name=" and 100994 letters, 100999 in all, one more than fits.
  return {
      {"empty file", "", BehaviorFileError::BadHeader, 1},
      {"line 1 other text", "[Behaviours]\nVersion=7\n", BehaviorFileError::BadHeader, 1},
      {"line 1 with a blank", "[Behaviors] \nVersion=7\n", BehaviorFileError::BadHeader, 1},
      {"line 1 only", "[Behaviors]\n", BehaviorFileError::BadVersionLine, 2},
      {"line 2 other key", "[Behaviors]\nVersions=7\n", BehaviorFileError::BadVersionLine, 2},
      {"line 2 no =", "[Behaviors]\nVersion 7\n", BehaviorFileError::BadVersionLine, 2},
      {"version 1", Header(1), BehaviorFileError::UnsupportedVersion, 2},
      {"version 8", Header(8), BehaviorFileError::UnsupportedVersion, 2},
      {"last line without LF", good + "SightColor=5", BehaviorFileError::MissingLineFeed, 5},
      {"version line without LF", "[Behaviors]\nVersion=7", BehaviorFileError::MissingLineFeed,
       2},
      {"no =", good + "SightColor 5\r\n", BehaviorFileError::MissingEquals, 5},
      {"no = before a section", Header(7) + "hello\n", BehaviorFileError::MissingEquals, 3},
      {"blank line", good + "\r\n", BehaviorFileError::MissingEquals, 5},
      {"section 0", Header(7) + "[Behavior 0]\n", BehaviorFileError::SectionOutOfRange, 3},
      {"section 97", Header(7) + "[Behavior 97]\n", BehaviorFileError::SectionOutOfRange, 3},
      {"section not a number", Header(7) + "[Behavior x]\n", BehaviorFileError::SectionOutOfRange,
       3},
      {"section beyond int", Header(7) + "[Behavior 99999999999]\n",
       BehaviorFileError::SectionOutOfRange, 3},
      {"sections descending", good + "[Behavior 2]\r\n", BehaviorFileError::SectionNotAscending,
       5},
      {"section repeated", good + "[Behavior 3]\r\n", BehaviorFileError::SectionNotAscending, 5},
      {"unknown key", good + "Colour=5\r\n", BehaviorFileError::UnknownKey, 5},
      {"key with a trailing blank", good + "Name =y\r\n", BehaviorFileError::UnknownKey, 5},
      {"key in other case", good + "name=y\r\n", BehaviorFileError::UnknownKey, 5},
      {"ActiveFieldsOnly in a section", good + "ActiveFieldsOnly=1\r\n",
       BehaviorFileError::UnknownKey, 5},
      {"Condition in version 3", Header(3) + "[Behavior 1]\nCondition=3\n",
       BehaviorFileError::UnknownKey, 4},
      {"PlaySoundType in version 5", Header(5) + "[Behavior 1]\nPlaySoundType=1\n",
       BehaviorFileError::UnknownKey, 4},
      {"PlaySoundName in version 4", Header(4) + "[Behavior 1]\nPlaySoundName=a\n",
       BehaviorFileError::UnknownKey, 4},
      {"Present in version 5", Header(5) + "[Behavior 1]\nPresent=1\n",
       BehaviorFileError::UnknownKey, 4},
      {"Present in version 7", Header(7) + "[Behavior 1]\nPresent=1\n",
       BehaviorFileError::UnknownKey, 4},
      {"NUL byte", good + std::string("Name=a\0b\r\n", 10), BehaviorFileError::NulByte, 5},
      // The line buffer holds 100998 bytes of text, its line feed and a NUL.
      {"line too long", good + "Name=" + std::string(100998 - 5 + 1, 'n') + "\r\n",
       BehaviorFileError::MissingLineFeed, 5},
  };
}

TEST(BehaviorFileRead, EveryFailureLeavesTheRecordsAlone) {
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.name);
    std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
    // Slot 2 is the record that "[Behavior 3]" addresses, and many cases put a valid "Name=x"
    // there before the bad line. A reader that wrote straight into the caller's records would
    // replace "kept" by "x" before it failed.
    set[2].Name = "kept";
    const std::vector<CBehavior> before = set;
    // A version 7 text without an ActiveFieldsOnly line reads as false, so starting from true
    // reveals a flag that was reset before the failure.
    bool activeOnly = true;
    const BehaviorFileResult result = ParseBehaviorFile(c.bytes, set, activeOnly);
    EXPECT_EQ(result.error, c.error) << DescribeBehaviorFileResult(result);
    EXPECT_EQ(result.line, c.line);
    EXPECT_TRUE(activeOnly);
    EXPECT_TRUE(set == before);
  }
}

// A file is read line by line, and fails where its bytes fail, just as the same bytes in memory.
TEST(BehaviorFileRead, FilesFailAsTheirBytesDo) {
  platform::testing::TempDir dir;
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.name);
    platform::testing::WriteFileText(dir.File("bad.rbt"), c.bytes);
    std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
    set[2].Name = "kept";
    bool activeOnly = true;
    const BehaviorFileResult result = ReadBehaviorFile(dir.File("bad.rbt"), set, activeOnly);
    EXPECT_EQ(result.error, c.error) << DescribeBehaviorFileResult(result);
    EXPECT_EQ(result.line, c.line);
    EXPECT_EQ(set[2].Name, "kept");
  }
}

// What is not a regular file is refused before it is read: a pipe without a writer would block
// the window forever, /dev/zero would never end; a huge wrong file fails at its first line.
TEST(BehaviorFileRead, OnlyRegularFilesAreRead) {
  platform::testing::TempDir dir;
  const std::string fifo = dir.File("pipe.rbt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir.File("huge.rbt");
  {
    // The inner scope ends the descriptor's life before the file is read. Growing the new file
    // with ftruncate writes no data; the added range simply reads as zeros.
    platform::UniqueFd fd(::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::ftruncate(fd.Get(), off_t{1} << 30), 0);  // 1 GB of NUL bytes, sparse
  }
  struct Case {
    const char* what;
    std::string path;
    BehaviorFileError error;
    // The complete text expected, compared exactly. Failures to open carry only the reason, while
    // a failure in the content starts with its line number.
    const char* description;
  };
  const Case cases[] = {
      {"named pipe", fifo, BehaviorFileError::CannotOpen, "not a regular file"},
      {"endless device", "/dev/zero", BehaviorFileError::CannotOpen, "not a regular file"},
      {"folder", dir.Path(), BehaviorFileError::CannotOpen, "not a regular file"},
      {"missing file", dir.File("none.rbt"), BehaviorFileError::CannotOpen, "No such file or directory"},
      {"1 GB without a line feed", huge, BehaviorFileError::BadHeader, "line 1: not \"[Behaviors]\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CBehavior> set = NewSet(3);
    set[1].Name = "kept";
    bool activeOnly = false;
    // Runs the read on its own thread so that a blocked one can be noticed. The lambda holds
    // references to c, set and activeOnly, so the read has to finish before this round of the loop
    // ends.
    auto read = std::async(std::launch::async, [&] { return ReadBehaviorFile(c.path, set, activeOnly); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Records the failure without leaving the test. A fatal assertion would return here, and the
      // future's destructor would then wait for the blocked read without end.
      ADD_FAILURE() << "the read blocked";
      // A reader blocked in opening the pipe continues once the writing end is opened. The
      // descriptor goes at the end of this block, after which the reader meets the end of the
      // file.
      platform::UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));  // releases it
    }
    // Waits for the thread to finish, so set may be looked at only after this line.
    const BehaviorFileResult result = read.get();
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(DescribeBehaviorFileResult(result), c.description);
    EXPECT_EQ(set[1].Name, "kept");
  }
}

TEST(BehaviorFileRead, LongestLineThatFitsReads) {
  // 5 bytes of "Name=" and 100993 letters make exactly 100998. The line below ends in CR LF and
  // must still fit, so the carriage return does not count towards the limit; one more letter gives
  // the "line too long" case.
  const std::string name(100998 - 5, 'n');  // "Name=" and the name fill the buffer
  const std::string bytes = Header(7) + "[Behavior 1]\r\nName=" + name + "\r\n";
  std::vector<CBehavior> set = NewSet(1);
  bool activeOnly = false;
  ASSERT_TRUE(ParseBehaviorFile(bytes, set, activeOnly).Ok());
  EXPECT_EQ(set[0].Name, name);
}

TEST(BehaviorFileRead, MissingFileFails) {
  platform::testing::TempDir dir;
  std::vector<CBehavior> set = NewSet(3);
  set[1].Name = "kept";
  bool activeOnly = false;
  EXPECT_FALSE(ReadBehaviorFile(dir.File("none.rbt"), set, activeOnly));
  EXPECT_EQ(set[1].Name, "kept");
}

// ---- values ----------------------------------------------------------------------------------

TEST(BehaviorFileRead, ValuesAsTheFileHasThem) {
  // Text placed inside section 1 of a version 7 file, and the change it must make to a new record.
  struct Case {
    const char* lines;
    std::function<void(CBehavior&)> fill;
  };
  // Numbers are read from the front and stop at the first character that does not fit: " 3x" gives
  // 3, "1,5" gives 1.0, "0x10" gives 0 and "x" gives 0. Integers beyond the range of int stop at
  // its limits, and 1e999 becomes the largest finite double, but nan and -inf become 0. A 0x0B
  // byte in a text value turns into a line feed.
  const Case cases[] = {
      {"Name=  spaced = text \n", [](CBehavior& b) { b.Name = "  spaced = text "; }},
      {"Name=\n", [](CBehavior& b) { b.Name = ""; }},
      {"Name=two\x0Blines\n", [](CBehavior& b) { b.Name = "two\nlines"; }},
      {"Name=a\rb\r\n", [](CBehavior& b) { b.Name = "a\rb"; }},  // a lone CR is text
      {"SoundLevel=99999999999\n", [](CBehavior& b) { b.SoundLevel = 2147483647; }},
      {"SoundLevel=-99999999999\n", [](CBehavior& b) { b.SoundLevel = -2147483647 - 1; }},
      {"SoundLevel= 3x\n", [](CBehavior& b) { b.SoundLevel = 3; }},
      {"SoundLevel=x\n", [](CBehavior& b) { b.SoundLevel = 0; }},
      {"MoveDistance=nan\n", [](CBehavior& b) { b.MoveDistance = 0.0; }},
      {"MoveDistance=-inf\n", [](CBehavior& b) { b.MoveDistance = 0.0; }},
      {"MoveDistance=0x10\n", [](CBehavior& b) { b.MoveDistance = 0.0; }},
      {"MoveDistance=1e999\n", [](CBehavior& b) { b.MoveDistance = 1.7976931348623157e308; }},
      {"MoveDistance= -2.5e1cm\n", [](CBehavior& b) { b.MoveDistance = -25.0; }},
      {"MoveDistance=.5\n", [](CBehavior& b) { b.MoveDistance = 0.5; }},
      {"MoveDistance=3.\n", [](CBehavior& b) { b.MoveDistance = 3.0; }},
      {"MoveDistance=1,5\n", [](CBehavior& b) { b.MoveDistance = 1.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::vector<CBehavior> set = NewSet(1);
    bool activeOnly = false;
    // The header lines end in CR LF and the lines after them in LF alone, so these texts also show
    // that one file may mix both endings.
    const std::string bytes = Header(7) + "[Behavior 1]\n" + c.lines;
    ASSERT_TRUE(ParseBehaviorFile(bytes, set, activeOnly).Ok());
    // The whole record is compared with a new one plus the single change, so a key that also
    // altered another field would fail.
    CBehavior expected;
    c.fill(expected);
    EXPECT_TRUE(set[0] == expected);
  }
}

// The flag's line stands before the sections and its key matches in upper or lower case, unlike
// the keys inside a section. The first character of the value decides: "07" is false although the
// number is not zero, while "yes" and an empty value are true. An unknown key is ignored here,
// where inside a section it would fail the read.
TEST(BehaviorFileRead, ActiveFieldsOnlyFlag) {
  struct Case {
    const char* line;
    bool expected;
  };
  const Case cases[] = {
      {"ActiveFieldsOnly=0\n", false},  {"activefieldsonly=1\n", true},
      {"ACTIVEFIELDSONLY=yes\n", true}, {"ActiveFieldsOnly=\n", true},
      {"ActiveFieldsOnly=07\n", false}, {"ActiveFieldsOnly =1\n", false},  // another key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<CBehavior> set = NewSet(1);
    bool activeOnly = !c.expected;
    // The text has no section at all, which is still a valid file.
    ASSERT_TRUE(ParseBehaviorFile(Header(7) + c.line, set, activeOnly).Ok());
    EXPECT_EQ(activeOnly, c.expected);
  }
}

// Version 2 gives conditions and sounds as numbers, which the reader turns into the newer fields:
// Condition=3 sets ConditionReceive and PlaySoundType=1 becomes a file name. The phrase "hi" was
// read first and must be gone afterwards, as the sound takes its place.
TEST(BehaviorFileRead, LegacyConditionsAndSoundsInVersion2) {
  std::vector<CBehavior> set = NewSet(1);
  bool activeOnly = false;
  ASSERT_TRUE(ParseBehaviorFile(Header(2) +
                                    "[Behavior 1]\nCondition=3\nPlaySpeakPhrase=hi\n"
                                    "PlaySoundType=1\n",
                                set, activeOnly)
                  .Ok());
  EXPECT_EQ(set[0].ConditionReceive, 1);
  EXPECT_EQ(set[0].PlayFileName, "sounds\\Hello.wav");
  EXPECT_EQ(set[0].PlaySpeakPhrase, "");
}

}  // namespace
}  // namespace orvo::behaviors
