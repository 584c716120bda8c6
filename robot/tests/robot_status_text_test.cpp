/*
 * Checks the status texts in their plain, per-behaviour and raw format forms, inside and outside
 * the range of codes. For an unknown code the plain lookup gives a null pointer, the per-behaviour
 * text an empty string.
 */
#include "robot/robot_status_text.h"

#include <gtest/gtest.h>

namespace orvo::robot {
namespace {

TEST(RobotStatusText, PlainAndPerBehaviour) {
  EXPECT_STREQ(RobotStatusText(RS_IDLE), "Robot is idle.");
  EXPECT_STREQ(RobotStatusText(RS_PREEMPTED), "Robot's previous command has been preempted.");
  EXPECT_STREQ(RobotStatusText(RS_SUCCESS), "Success");
  EXPECT_STREQ(RobotStatusText(RS_LAPTOP_CHARGING),
               "The controlling laptop is charging, so the robot cannot move.");
  EXPECT_EQ(RobotStatusText(-1), nullptr);
  // One past RS_LAPTOP_CHARGING (18); giving a new code 19 a text makes this line fail.
  EXPECT_EQ(RobotStatusText(19), nullptr);

  EXPECT_EQ(RobotStatusBehaviorText(RS_FAILED, "Fetch"), "Failed to complete the behavior Fetch.");
  // The success text has no place for a name, so both forms read the same.
  EXPECT_EQ(RobotStatusBehaviorText(RS_SUCCESS, "Fetch"), "Success");
  // Code 12 has no full stop of its own.
  EXPECT_EQ(RobotStatusBehaviorText(RS_COLLIDED, "Fetch"),
            "Failed to complete the behavior Fetch because the robot has collided with an "
            "obstacle");
  EXPECT_EQ(RobotStatusBehaviorText(RS_LAPTOP_POWER_LOW, "Go"),
            "Cannot move in behavior Go because laptop power is at 10 percent or below.");
  // A name is put in as it stands, never read as a format.
  EXPECT_EQ(RobotStatusBehaviorText(RS_IDLE, "100%s done"), "Robot is idle in behavior 100%s done.");
  EXPECT_EQ(RobotStatusBehaviorText(40, "x"), "");
  EXPECT_STREQ(RobotStatusBehaviorFormat(RS_NO_HARDWARE),
               "Cannot connect to the robot hardware in behavior %s.");
  // Catches a gap in the table: a code in this range without a text fails and prints its number.
  for (int code = RS_IDLE; code <= RS_LAPTOP_CHARGING; ++code) {
    EXPECT_NE(RobotStatusText(code), nullptr) << code;
  }
}

}  // namespace
}  // namespace orvo::robot
