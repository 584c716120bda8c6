#pragma once
// Every section and key of the robot configuration file "config.txt" with its type and its
// built-in default. A missing key keeps the default. Angles of the keys marked "raw" are taken
// from the file as radians without conversion, although their defaults are whole degrees; the
// defaults below are therefore given in radians.

#include <string_view>

namespace orvo::robot {

template <typename T>
struct ConfigKey {
  const char* section;
  const char* key;
  T fallback;
};

// The sane values of a number: a value outside them (or not a number) is refused with a
// reported line and the key's default is used. With `eitherSign` the range bounds the
// magnitude and the sign is free (a wheel's direction of rotation).
struct ValueRange {
  double low;
  double high;
  bool eitherSign = false;
};

// The sane values of a whole number, as ValueRange (no free sign).
struct IntRange {
  int low;
  int high;
};

namespace config {

inline constexpr double kDegree = 3.14159265358979323846 / 180.0;  // [rad]

// [hardware]: the robot's body and its power policy.
inline constexpr ConfigKey<bool> kStopWhenCharging{"hardware", "stop_when_charging", true};
inline constexpr ConfigKey<bool> kDisregardLowRobotBattery{"hardware",
                                                           "disregard_low_robot_battery", false};
inline constexpr ConfigKey<bool> kDisregardChargingLaptop{"hardware", "disregard_charging_laptop",
                                                          false};
inline constexpr ConfigKey<bool> kLogBattery{"hardware", "log_battery", false};
inline constexpr ConfigKey<double> kDefaultAccel{"hardware", "default_accel", 70.0};  // [cm/s^2]
inline constexpr ConfigKey<std::string_view> kSerialPort{"hardware", "serial_port", "com1"};
inline constexpr ConfigKey<int> kLeftMotorBoard{"hardware", "left_motor_board", 1};
inline constexpr ConfigKey<int> kRightMotorBoard{"hardware", "right_motor_board", 0};
// [counts/cm]; the sign gives the wheel's direction of rotation.
inline constexpr ConfigKey<double> kLeftMotorPositionFactor{"hardware",
                                                            "left_motor_position_factor", -1711.0};
inline constexpr ConfigKey<double> kRightMotorPositionFactor{"hardware",
                                                             "right_motor_position_factor", 1711.0};
inline constexpr ConfigKey<double> kWheelBase{"hardware", "wheel_base", 38.0};  // [cm]
inline constexpr ConfigKey<int> kBaudRate{"hardware", "baud_rate", 250000};
inline constexpr ConfigKey<bool> kLoopbackCheck{"hardware", "loopback_check", true};
inline constexpr ConfigKey<bool> kLogMove{"hardware", "log_move", false};
inline constexpr ConfigKey<double> kFov{"hardware", "fov", 62.0};  // [degrees]

// What the robot can work with: a zero, negative or endless value stops the hardware or the
// arrow keys without a word.
inline constexpr ValueRange kWheelBaseRange{1.0, 500.0};                  // [cm]
inline constexpr ValueRange kPositionFactorRange{1.0, 1.0e6, true};       // [counts/cm]
inline constexpr ValueRange kDefaultAccelRange{1.0, 1000.0};              // [cm/s^2]
// A board's address is the 5-bit address field of the serial protocol; the line speed one that
// a USB serial converter can take.
inline constexpr IntRange kMotorBoardRange{0, 31};
inline constexpr IntRange kBaudRateRange{1200, 12000000};  // [bit/s]

// [control]
inline constexpr ConfigKey<std::string_view> kActiveController{"control", "active_controller",
                                                               ""};  // none
inline constexpr ConfigKey<double> kControlInterval{"control", "control_interval", 0.01};  // [s]
// STOP waits up to one interval: more than a second is no control. A positive interval under a
// millisecond is taken: the control thread runs it at its shortest period, 1 ms.
inline constexpr ValueRange kControlIntervalRange{1.0e-6, 1.0};  // [s]

// [debug]: developer switches and the start values of the debug controllers.
inline constexpr ConfigKey<bool> kBeerRun{"debug", "beer_run", false};
inline constexpr ConfigKey<bool> kShowControlDlg{"debug", "show_control_dlg", false};
inline constexpr ConfigKey<double> kVwControllerV{"debug", "vw_controller_v", 0.0};    // [cm/s]
inline constexpr ConfigKey<double> kVwControllerW{"debug", "vw_controller_w", 0.0};    // [deg/s]
inline constexpr ConfigKey<double> kVwControllerAv{"debug", "vw_controller_av", 0.0};  // [cm/s^2]
inline constexpr ConfigKey<double> kVwControllerAw{"debug", "vw_controller_aw", 0.0};  // [deg/s^2]
inline constexpr ConfigKey<double> kTargetX{"debug", "target_x", 0.0};                 // [cm]
inline constexpr ConfigKey<double> kTargetY{"debug", "target_y", 0.0};                 // [cm]
inline constexpr ConfigKey<double> kRotation{"debug", "rotation", 0.0};                // [degrees]

// [goto_xy]
inline constexpr ConfigKey<double> kGotoXyMaxVelocity{"goto_xy", "max_velocity", 20.0};  // [cm/s]
inline constexpr ConfigKey<double> kGotoXyMinVelocity{"goto_xy", "min_velocity", 5.0};   // [cm/s]
inline constexpr ConfigKey<double> kGotoXyMaxW{"goto_xy", "max_w", 30 * kDegree};  // raw [rad/s]
inline constexpr ConfigKey<double> kGotoXyStopThreshold{"goto_xy", "stop_threshold", 3.0};  // [cm]
inline constexpr ConfigKey<double> kGotoXyBearingThreshold{"goto_xy", "bearing_threshold",
                                                           0.5 * kDegree};  // raw [rad]

// [rotate]
inline constexpr ConfigKey<double> kRotateMaxVelocity{"rotate", "max_velocity",
                                                      45 * kDegree};  // raw [rad/s]
inline constexpr ConfigKey<double> kRotateTurnFactor{"rotate", "turn_factor", 45 * kDegree};  // raw
inline constexpr ConfigKey<double> kRotateBearingThreshold{"rotate", "bearing_threshold",
                                                           2 * kDegree};  // raw [rad]

// [follow_object], [goto_object] and [dock_object]: the object goal controllers.
struct ObjectGoalKeys {
  ConfigKey<double> maxVelocity;    // [cm/s]; read by dock_object only
  ConfigKey<double> stopDistance;   // [cm]
  ConfigKey<double> accelFactor;
  ConfigKey<double> speedFactor;
  ConfigKey<double> turnFactor;
  ConfigKey<double> stopThreshold;  // [cm]
  ConfigKey<double> trackTime;      // [s]
};

struct ObjectGoalDefaults {
  double maxVelocity, stopDistance, turnFactor, stopThreshold, trackTime;
};

constexpr ObjectGoalKeys MakeObjectGoalKeys(const char* section, ObjectGoalDefaults d) {
  return {{section, "max_velocity", d.maxVelocity},   {section, "stop_distance", d.stopDistance},
          {section, "accel_factor", 1.0},             {section, "speed_factor", 1.0},
          {section, "turn_factor", d.turnFactor},     {section, "stop_threshold", d.stopThreshold},
          {section, "track_time", d.trackTime}};
}

inline constexpr ObjectGoalKeys kFollowObject =
    MakeObjectGoalKeys("follow_object", {0.0, 20.0, 1.0, 8.0, 1.0});
inline constexpr ObjectGoalKeys kGotoObject =
    MakeObjectGoalKeys("goto_object", {0.0, 20.0, 1.0, 8.0, 1.0});
inline constexpr ObjectGoalKeys kDockObject =
    MakeObjectGoalKeys("dock_object", {10.0, 8.0, 4.0, 10.0, 2.0});

// [face_object] and [face_color]: the facing controllers.
struct FaceKeys {
  ConfigKey<double> maxVelocity;
  ConfigKey<double> accelFactor;
  ConfigKey<double> stopThreshold;  // raw [rad]
  ConfigKey<double> trackTime;      // [s]
  ConfigKey<double> firstStop;      // [degrees], converted to radians by the reader
  ConfigKey<double> secondStop;     // [degrees]
};

constexpr FaceKeys MakeFaceKeys(const char* section) {
  return {{section, "max_velocity", 40.0},          {section, "accel_factor", 1.0},
          {section, "stop_threshold", 0.5 * kDegree}, {section, "track_time", 1.5},
          {section, "first_stop", 0.0},              {section, "second_stop", 0.0}};
}

inline constexpr FaceKeys kFaceObject = MakeFaceKeys("face_object");
inline constexpr FaceKeys kFaceColor = MakeFaceKeys("face_color");
// The maximum angular speed of face_object [rad/s]; face_color has no such key.
inline constexpr ConfigKey<double> kFaceObjectTurnFactor{"face_object", "turn_factor", 10.0};

// [beer_run]: the demonstration errand.
inline constexpr ConfigKey<int> kBeerRunType{"beer_run", "beer_run_type", 1};
inline constexpr ConfigKey<double> kMarker1StopDist{"beer_run", "marker1StopDist", 100.0};
inline constexpr ConfigKey<double> kMarker1StopThres{"beer_run", "marker1StopThres", 15.0};
inline constexpr ConfigKey<double> kMarker1StopDistB{"beer_run", "marker1StopDistB", 65.0};
inline constexpr ConfigKey<double> kMarker1StopThresB{"beer_run", "marker1StopThresB", 5.0};
inline constexpr ConfigKey<double> kMarker1FaceSpeed{"beer_run", "marker1FaceSpeed", 2.0};
inline constexpr ConfigKey<double> kMarker1FaceThres{"beer_run", "marker1FaceThres", 2.0};
inline constexpr ConfigKey<double> kMarker2StopDist{"beer_run", "marker2StopDist", 170.0};
inline constexpr ConfigKey<double> kMarker2StopThres{"beer_run", "marker2StopThres", 15.0};
inline constexpr ConfigKey<double> kMarker2StopDistB{"beer_run", "marker2StopDistB", 140.0};
inline constexpr ConfigKey<double> kMarker2StopThresB{"beer_run", "marker2StopThresB", 5.0};
inline constexpr ConfigKey<double> kMarker2FaceSpeed{"beer_run", "marker2FaceSpeed", 2.0};
inline constexpr ConfigKey<double> kMarker2FaceThres{"beer_run", "marker2FaceThres", 5.0};
inline constexpr ConfigKey<double> kBeerFaceSpeed{"beer_run", "beerFaceSpeed", 1.0};
inline constexpr ConfigKey<double> kBeerFaceThres{"beer_run", "beerFaceThres", 5.0};
inline constexpr ConfigKey<double> kFinalTurnAngle{"beer_run", "finalTurnAngle", 45.0};
inline constexpr ConfigKey<double> kMarkerFastMaxSpeed{"beer_run", "markerFastMaxSpeed", 20.0};
inline constexpr ConfigKey<double> kMarkerSlowSpeed{"beer_run", "markerSlowSpeed", 5.0};

// [drink_names]: a recognised object's name as key, the sound file to play as value.
inline constexpr const char* kDrinkNamesSection = "drink_names";

}  // namespace config
}  // namespace orvo::robot
