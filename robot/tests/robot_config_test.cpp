// Values of config.txt that would stop the robot without a word (a wheel base of 0, endless
// factors, an interval of an hour, a board address or line speed that reaches no board) are
// refused at the robot core's start: each is reported with the key, the value and the range,
// its default is used, and the robot connects and drives.
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "robot/config_file.h"
#include "robot/control_loop.h"
#include "robot/tests/robot_rig.h"

namespace orvo::robot {
namespace {

using testing::RigOptions;
using testing::RobotRig;

// Collects the reported lines for the life of the object.
class ReportedLines {
 public:
  ReportedLines() {
    ConfigFile::SetProblemReporter([this](const std::string& line) {
      std::lock_guard lock(m_lock);
      m_lines.push_back(line);
    });
  }
  ~ReportedLines() { ConfigFile::SetProblemReporter({}); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(m_lock);
    return m_lines;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

struct Values {
  double wheelBase, leftFactor, rightFactor, accel, interval;
};

TEST(RobotConfigTest, ValuesOutOfTheirRangeAreRefusedAndReported) {
  const Values defaults{38.0, -1711.0, 1711.0, 70.0, 0.01};
  struct Case {
    const char* section;
    const char* line;
    const char* reported;  // empty: taken
    Values used;
  };
  const Case cases[] = {
      {"hardware", "wheel_base=0", "config.txt: [hardware] wheel_base=0 is outside 1 to 500; the default 38 is used.",
       defaults},
      {"hardware", "wheel_base=-38", "config.txt: [hardware] wheel_base=-38 is outside 1 to 500; the default 38 is used.",
       defaults},
      {"hardware", "wheel_base=nan", "config.txt: [hardware] wheel_base=nan is outside 1 to 500; the default 38 is used.",
       defaults},
      {"hardware", "wheel_base=40.5", "", {40.5, -1711.0, 1711.0, 70.0, 0.01}},
      {"hardware", "left_motor_position_factor=0",
       "config.txt: [hardware] left_motor_position_factor=0 is outside +/-1 to 1e+06; the default -1711 is used.",
       defaults},
      {"hardware", "right_motor_position_factor=1e300",
       "config.txt: [hardware] right_motor_position_factor=1e300 is outside +/-1 to 1e+06; the default 1711 is used.",
       defaults},
      {"hardware", "right_motor_position_factor=-1600", "", {38.0, -1711.0, -1600.0, 70.0, 0.01}},
      {"hardware", "default_accel=1e300",
       "config.txt: [hardware] default_accel=1e300 is outside 1 to 1000; the default 70 is used.", defaults},
      {"hardware", "default_accel=0", "config.txt: [hardware] default_accel=0 is outside 1 to 1000; the default 70 is used.",
       defaults},
      {"control", "control_interval=3600",
       "config.txt: [control] control_interval=3600 is outside 1e-06 to 1; the default 0.01 is used.", defaults},
      {"control", "control_interval=0.02", "", {38.0, -1711.0, 1711.0, 70.0, 0.02}},
      {"hardware", "left_motor_board=99",
       "config.txt: [hardware] left_motor_board=99 is outside 0 to 31; the default 1 is used.", defaults},
      {"hardware", "right_motor_board=-1",
       "config.txt: [hardware] right_motor_board=-1 is outside 0 to 31; the default 0 is used.", defaults},
      {"hardware", "baud_rate=-1",
       "config.txt: [hardware] baud_rate=-1 is outside 1200 to 12000000; the default 250000 is used.", defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReportedLines reported;
    RobotRig rig(RigOptions{.config = std::string("[") + c.section + "]\n" + c.line + "\n"});
    ASSERT_TRUE(rig.Ready());
    const double interval = ControlLoop::ConfiguredInterval(rig.ConfigPath());
    EXPECT_EQ(reported.Lines(), *c.reported == '\0' ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.reported});
    EXPECT_TRUE(rig.Hardware().IsActive());
    EXPECT_DOUBLE_EQ(rig.Hardware().WheelBase(), c.used.wheelBase);
    EXPECT_DOUBLE_EQ(rig.Robot().DefaultAcceleration(), c.used.accel);
    EXPECT_DOUBLE_EQ(interval, c.used.interval);

    // The arrow keys' command drives the robot.
    ASSERT_EQ(rig.Robot().MoveVW(20.0, 0.0), RS_SUCCESS);
    for (int i = 0; i < 100; ++i) rig.Step();
    double x = 0.0;
    rig.Robot().GetPose(&x, nullptr, nullptr);
    EXPECT_GT(x, 5.0);
  }
}

// Lines reported before anyone listens (the robot core starts before the window's log) are kept
// and handed to the first reporter.
TEST(RobotConfigTest, LinesBeforeTheReporterAreKept) {
  ConfigFile::SetProblemReporter({});
  { RobotRig rig(RigOptions{.config = "[hardware]\nwheel_base=0\n"}); }
  ReportedLines reported;
  EXPECT_EQ(reported.Lines(), std::vector<std::string>{
                                  "config.txt: [hardware] wheel_base=0 is outside 1 to 500; the default 38 is used."});
}

}  // namespace
}  // namespace orvo::robot
