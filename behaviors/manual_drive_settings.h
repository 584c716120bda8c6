#pragma once
// The Motion page's five settings that the manual drive reads (robot settings; keys
// "MotionAngularManual", "MotionLinearManual", "MotionPowerStopped", "MotionPowerMoving",
// "MotionSwapDirections"). The page owns the values and registers their addresses; the motion
// action reads them on the GUI thread at each drive command.

namespace orvo::behaviors {

struct ManualDriveSettings {
  int MotionAngularManual = 30;  // [deg/s] turning with the arrows
  int MotionLinearManual = 10;   // [cm/s] driving with the arrows
  int MotionPowerStopped = 0;    // [percent] the robot core's start value
  int MotionPowerMoving = 60;    // [percent] the robot core's start value
  int MotionSwapDirections = 0;  // forward and backward arrows exchanged
};

}  // namespace orvo::behaviors
