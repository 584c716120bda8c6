// Writing behaviour files: exact bytes of small sets, round trips through our own reader, and a
// save that fails midway.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviors/behavior_field_table.h"
#include "behaviors/behavior_file.h"
#include "behaviors/distance_unit.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::behaviors {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;
using testing::FixtureBytes;
using testing::LogCapture;
using testing::NewSet;

// Builds sets of behaviour records, formats them with FormatBehaviorFile and compares the bytes,
// then feeds the text to ParseBehaviorFile and compares the records. The later tests go through
// WriteBehaviorFile in a temporary folder and look at what is left in the folder as well as at the
// file. Fields at their defaults are not written, so an expected text is this header plus the few
// lines a test has set. State is local to each test, and the lowered process limit is confined to
// a child.
constexpr const char* kHeader = "[Behaviors]\r\nVersion=7\r\n";

TEST(BehaviorFileWrite, NewSetIsTheHeaderOnly) {
  EXPECT_EQ(FormatBehaviorFile(NewSet(MAX_BEHAVIORS), false), kHeader);
  EXPECT_EQ(FormatBehaviorFile(NewSet(MAX_BEHAVIORS), true),
            std::string(kHeader) + "ActiveFieldsOnly=1\r\n");
}

TEST(BehaviorFileWrite, OnlySlotFourNamedIsFourLines) {
  // Section numbers count from 1: slot 4 is written as [Behavior 5], and the slots left at their
  // defaults leave no empty section behind.
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  set[4].SetName("Patrol");
  EXPECT_EQ(FormatBehaviorFile(set, false),
            "[Behaviors]\r\nVersion=7\r\n[Behavior 5]\r\nName=Patrol\r\n");
}

TEST(BehaviorFileWrite, DoublesWithThreeDecimals) {
  struct Case {
    double value;
    const char* line;
    double readBack;
  };
  // The choice to write a field compares the value, not its text: 0.0001 is not the default 0.0,
  // so a line appears although it reads 0.000. Rounding is to three decimals, 1.23456 giving
  // 1.235, and a large value gets no exponent.
  const Case cases[] = {
      {1.23456, "MoveStopDistance=1.235", 1.235},
      {0.0001, "MoveStopDistance=0.000", 0.0},
      {-2.0, "MoveStopDistance=-2.000", -2.0},
      {1234567.5, "MoveStopDistance=1234567.500", 1234567.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<CBehavior> set = NewSet(1);
    set[0].MoveStopDistance = c.value;
    const std::string bytes = FormatBehaviorFile(set, false);
    EXPECT_EQ(bytes, std::string(kHeader) + "[Behavior 1]\r\n" + c.line + "\r\n");
    std::vector<CBehavior> read = NewSet(1);
    bool activeOnly = true;
    ASSERT_TRUE(ParseBehaviorFile(bytes, read, activeOnly).Ok());
    EXPECT_DOUBLE_EQ(read[0].MoveStopDistance, c.readBack);
  }
}

TEST(BehaviorFileWrite, OverlongStringIsCutAndLogged) {
  LogCapture log;
  std::vector<CBehavior> set = NewSet(3);
  set[2].SetName("Long one");
  // The three extra letters differ from the filler, so a cut one character too late would leave a
  // b at the end.
  set[2].SendBody = std::string(100000, 'a') + "bcd";
  const std::string bytes = FormatBehaviorFile(set, false);
  EXPECT_EQ(bytes, std::string(kHeader) + "[Behavior 3]\r\nName=Long one\r\nSendBody=" +
                       std::string(100000, 'a') + "\r\n");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "Field SendBody in behavior Long one truncated to 100000 "
                             "characters during save."});
  // Exactly 100000 characters are written whole.
  log.Clear();
  set[2].SendBody = std::string(100000, 'a');
  EXPECT_EQ(FormatBehaviorFile(set, false), bytes);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(BehaviorFileWrite, ActiveFieldsOnlyFixedMoveOfTwoFeet) {
  std::vector<CBehavior> set = NewSet(2);
  CBehavior& b = set[1];
  b.ActionMove = 1;
  b.MoveType = MOVE_FIXED;
  b.MoveDistance = 2.0;
  b.MoveDistanceUnits = UNIT_FEET;
  // Unit and direction are both 0 in the file. They still get a line, because their default is -1
  // and a zero is therefore a set value.
  b.MoveDirection = DIRECTION_FORWARD;
  b.MotionLinearFixed = 35;  // used by a forward move
  b.MotionAngularFixed = 45;  // not used: dropped
  b.MotionAngularFaceObject = 5;
  b.MotionLinearDriveToColor = 5;
  b.MoveTowardObjectName = "cup";
  b.SightColor = 255;  // no sight condition
  b.Holdoff = 3;
  EXPECT_EQ(FormatBehaviorFile(set, true), std::string(kHeader) +
                                               "ActiveFieldsOnly=1\r\n"
                                               "[Behavior 2]\r\n"
                                               "ActionMove=1\r\n"
                                               "MoveType=2\r\n"
                                               "MoveDistance=2.000\r\n"
                                               "MoveDistanceUnits=0\r\n"
                                               "MoveDirection=0\r\n"
                                               "MotionLinearFixed=35\r\n"
                                               "Holdoff=3\r\n");
  // The set itself is not changed.
  EXPECT_EQ(set[1].MotionAngularFixed, 45);
}

TEST(BehaviorFileWrite, LineBreaksInAValueStayOnTheirLine) {
  std::vector<CBehavior> set = NewSet(2);
  // A line feed would end the key's line, so it is written as a vertical tab, 0x0B. A carriage
  // return passes through: \r\n becomes \r\x0B, which the parser can turn back exactly.
  set[0].RunFileName = "first\nsecond\r\nthird";
  set[1].SendBody = "Dear owner,\n\nSomething moved.\n";
  const std::string bytes = FormatBehaviorFile(set, false);
  EXPECT_EQ(bytes, std::string(kHeader) +
                       "[Behavior 1]\r\nRunFileName=first\x0Bsecond\r\x0Bthird\r\n"
                       "[Behavior 2]\r\nSendBody=Dear owner,\x0B\x0BSomething moved.\x0B\r\n");
  std::vector<CBehavior> read = NewSet(2);
  bool activeOnly = true;
  ASSERT_TRUE(ParseBehaviorFile(bytes, read, activeOnly).Ok());
  EXPECT_TRUE(read == set);
}

// ---- round trips -------------------------------------------------------------------------------

// A record in which every saved field differs from the default.
CBehavior EveryFieldSet() {
  CBehavior b;
  int n = 0;
  for (const BehaviorField& row : BehaviorFieldTable) {
    ++n;
    if (int* value = row.Int(b)) *value = 1000 + n;
    // An eighth is exact in binary and in three decimals, so the value survives the rounded text:
    // row 24 gives 24.125 both ways.
    if (double* value = row.Double(b)) *value = n + 0.125;
    // The value holds an equals sign, a byte above 127 and a line break. The first row's line
    // begins with "Name=Name =", so the parser has to split at the first equals sign.
    if (std::string* value = row.String(b)) *value = std::string(row.key) + " =\xE9 value\nline 2";
  }
  return b;
}

TEST(BehaviorFileWrite, EveryFieldRoundTrips) {
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  set[0] = EveryFieldSet();
  set[95] = EveryFieldSet();
  // Breaks inside strings are written as 0x0B, so counting line feeds counts file lines: 2 + 2 *
  // 91 = 184. A new table row adds one line to each section and changes the 91.
  const std::string bytes = FormatBehaviorFile(set, false);
  // Two sections of 90 field lines each, after the two header lines.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 + 2 * 91);
  std::vector<CBehavior> read = NewSet(MAX_BEHAVIORS);
  // Starts at the opposite of what is expected, so the later check passes only if the parser sets
  // the flag even without an ActiveFieldsOnly line in the file.
  bool activeOnly = true;
  ASSERT_TRUE(ParseBehaviorFile(bytes, read, activeOnly).Ok());
  EXPECT_FALSE(activeOnly);
  EXPECT_TRUE(read == set);
  EXPECT_EQ(FormatBehaviorFile(read, false), bytes);
}

TEST(BehaviorFileWrite, EveryFixtureRoundTrips) {
  for (const char* file : {"version2.rbt", "version3.rbt", "version4.rbt", "version5.rbt",
                           "version6.rbt", "version7.rbt"}) {
    SCOPED_TRACE(file);
    std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
    bool activeOnly = false;
    ASSERT_TRUE(ParseBehaviorFile(FixtureBytes(file), set, activeOnly).Ok());
    // The writer puts out version 7, so older files cannot be compared byte for byte and the
    // records read first are the reference. The flag is false so that unused fields are written
    // too.
    const std::string written = FormatBehaviorFile(set, false);
    std::vector<CBehavior> read = NewSet(MAX_BEHAVIORS);
    ASSERT_TRUE(ParseBehaviorFile(written, read, activeOnly).Ok());
    EXPECT_TRUE(read == set);
    EXPECT_EQ(FormatBehaviorFile(read, false), written);
  }
}

// ---- the file ----------------------------------------------------------------------------------

// The names of the folder's entries.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  // The iterator gives entries in no fixed order. The callers compare with a single name, so no
  // sorting is needed.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(BehaviorFileWrite, FileReplacesTheOldOne) {
  TempDir dir;
  const std::string path = dir.File("set.rbt");
  WriteFileText(path, "old contents");
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  set[4].SetName("Patrol");
  ASSERT_TRUE(WriteBehaviorFile(path, set, false));
  EXPECT_EQ(ReadFileText(path), FormatBehaviorFile(set, false));
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"set.rbt"});

  std::vector<CBehavior> read = NewSet(MAX_BEHAVIORS);
  bool activeOnly = true;
  ASSERT_TRUE(ReadBehaviorFile(path, read, activeOnly));
  EXPECT_TRUE(read == set);
}

TEST(BehaviorFileWrite, FolderThatDoesNotExistFails) {
  TempDir dir;
  EXPECT_FALSE(WriteBehaviorFile(dir.File("none/set.rbt"), NewSet(1), false));
}

// A save that runs out of room midway (a file-size limit in a child process) leaves the old
// file as it was and no temporary file behind.
TEST(BehaviorFileWrite, FailureMidwayKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("set.rbt");
  const std::string old = FormatBehaviorFile(NewSet(1), true);
  WriteFileText(path, old);
  std::vector<CBehavior> set = NewSet(MAX_BEHAVIORS);
  // Each body stays below the 100000-character cut, yet the set passes the 64 KiB limit in its
  // 14th section, so the write fails partway and not at its start.
  for (CBehavior& b : set) b.SendBody = std::string(5000, 'x');

  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  // The limit would bind the test process too, hence the child. Its exit code carries the result:
  // 0 for a refused write, 1 for a successful one, 2 if the limit could not be set. _exit skips
  // the exit handlers and buffered output inherited from the parent.
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    ::_exit(WriteBehaviorFile(path, set, false) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should fail";
  EXPECT_EQ(ReadFileText(path), old);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"set.rbt"});
}

}  // namespace
}  // namespace orvo::behaviors
