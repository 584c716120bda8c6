#pragma once
// The common base of the controllers. Every motion of the robot is carried out by a controller:
// once per control cycle it reads the robot state record and writes the wheel velocities
// [cm/s] and accelerations [cm/s^2] into it, with a status code (1 while it works, 8 when it is
// done, 9 and above when it failed). Controllers are made by name on first use and kept for the
// life of the program (ControllerSet), so that their tuning, read from the config.txt section
// named like the controller or set by hand, survives between commands.
//
// Threads: a controller is set up by the robot commands and stepped by the control step, both
// with the robot mutex held; its report and parameters are used the same way (the debug
// window's requests go through the robot core). Controllers that also guard their data with a
// lock of their own say so.

#include <array>
#include <atomic>
#include <string>
#include <string_view>

#include "robot/robot_state.h"

namespace orvo::robot {

// The controller names by index; commands select controllers by these indices.
enum ControllerIndex : int {
  kFollowObject = 0,
  kGotoObject = 1,
  kFaceObject = 2,
  kDockObject = 3,
  kMoveVw = 4,
  kGotoXy = 5,
  kRotate = 6,
  kGotoColor = 7,
  kFaceColor = 8,
  kTargetMarker = 9,
  kObstacle = 10,
  kBump = 11,
};

inline constexpr std::array<const char*, 12> kControllerNames{
    "follow_object", "goto_object", "face_object",   "dock_object", "move_vw",  "goto_xy",
    "rotate",        "goto_color",  "face_color",    "target_marker", "obstacle", "bump"};

class MotionController {
 public:
  explicit MotionController(std::string name) : m_name(std::move(name)) {}
  virtual ~MotionController() = default;
  MotionController(const MotionController&) = delete;
  MotionController& operator=(const MotionController&) = delete;

  // The controller's name; also the config.txt section of its tuning keys.
  const std::string& Name() const { return m_name; }

  // Computes one cycle from `state` into its vL, vR, aL, aR and status; true when the wheel
  // outputs are to be sent to the motors.
  virtual bool Step(RobotState* state) = 0;
  // The controller becomes the running one; `state` is the robot's shared state.
  virtual void Start(RobotState* state) = 0;
  // Appends "\r\n"-terminated lines about the controller's state to `text` (when given).
  virtual void Report(const RobotState* state, std::string* text);
  // The tuning values shown by the debug window, from index 0 until null.
  virtual const char* GetParameterName(int index) const;
  // Sets one tuning value from its text; 1 when it was taken, 0 when the name is unknown or
  // the text is refused (the reason goes to the hardware log).
  virtual int SetParameter(const char* name, const char* text);
  // A goal handed over by the control step: the bump controller takes the wheel velocities
  // [cm/s] to back away from, the colour goal controller its goal area [pixels] and time-out
  // [s]. The others take none and ignore it.
  virtual void SetGoal(double first, double second);

  // The control period [s] while the controller runs; 0 otherwise.
  double ControlInterval() const { return m_controlInterval.load(); }
  void SetControlInterval(double seconds) { m_controlInterval.store(seconds); }

  // The process-wide controller of that name (exact, case-sensitive), made on first use; null
  // for a name outside kControllerNames or one whose controller this build does not make.
  static MotionController* GetByName(std::string_view name);
  // kControllerNames[index]; null outside 0 to 11.
  static const char* GetNameByIndex(int index);
  // Destroys every process-wide controller (at program exit).
  static void DeleteAll();

 private:
  const std::string m_name;
  std::atomic<double> m_controlInterval{0.0};
};

}  // namespace orvo::robot
