#pragma once
// The robot core: the one object through which the rest of the program moves the robot.
//
// A command (Move, Rotate, GotoXY, MoveVW, ...) takes the robot mutex, arbitrates between
// command owners, selects and sets up the named controller that does the work, and returns 8
// (accepted) with the command's sequence number. The control step (ControlStep, run every
// control interval on the control thread) checks the laptop's power, brings lost hardware back,
// watches the robot battery, decides which controller drives (the selected one, or the
// collision reaction, the obstacle avoidance or the target re-finding in its place), reads the
// odometry, steps that controller, commands the wheels and ends the command when its controller
// reports a final status (8 success, 9 to 18 failures). Statuses and their texts:
// robot_state.h and robot_status_text.h.
//
// Notices. Two callbacks can be registered: completion (a command ended: its final status, or
// 3 when a newer command preempted it) and progress (a status below 8 while a command runs);
// the demonstration errand registers a pair of its own.
// Every notice carries the command's sequence number, so that a late notice for an older
// command is recognised. Notices are collected while the robot mutex is held and delivered
// afterwards, by the control step on the control thread, in the order they arose: a callback
// may take its caller's own lock even when that caller issues commands under the same lock.
//
// Threads. The robot mutex is held by every command, the callback setters and the whole control
// step except the waits of a hardware re-activation (which never sleeps holding it). Readers
// (GetPose, GetState, GetBattery, IsAvoidingObstacle, GetControlReport) are served from a
// snapshot that every change of the shared state publishes: they never wait on the serial line.
// The speeds, powers, stand-off values and switches are atomic. The debug window's controller
// selection and parameter changes are queued and applied by the next control step.
// Lock order: the robot mutex, then the snapshot and request locks; the hardware's own locks
// are taken inside.
//
// Units at this interface: cm, cm/s, degrees and degrees per second; inside, radians.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/power_status.h"
#include "robot/battery_monitor.h"
#include "robot/robot_state.h"

namespace orvo::robot {

class ControllerSet;
class MotionController;
class RobotHardware;
class CollisionSensor;
class ObstacleSensor;
class BeerRun;
class ErrandHost;

// Numbers the accepted commands from 1 (0: none).
using CommandSequence = std::uint32_t;

// A notice: the command's state record (its status is the notice's status), the command's
// sequence number and the context given at registration.
using RobotCallback = void (*)(RobotState* state, CommandSequence sequence, void* context);

// The optional arguments of every command.
struct CommandOptions {
  const CommandOwner* owner = nullptr;  // none counts as priority 0
  CommandSequence* sequence = nullptr;  // receives the accepted command's number, else 0
};

// What the core takes from its surroundings; tests replace each of them.
struct RobotServices {
  RobotHardware* hardware = nullptr;               // null: RobotHardware::Instance()
  ControllerSet* controllers = nullptr;            // null: the process-wide set
  const platform::MonotonicClock* clock = nullptr;  // null: the system's
  // The laptop's power; empty: /sys/class/power_supply.
  std::function<platform::PowerStatus()> powerStatus;
  std::string configFile = "config.txt";
  // The camera detectors. Null collision sensor: the process-wide BumpDetector; null obstacle
  // sensor: the process-wide visual obstacle detector (ObstacleDetectorSensor::Process).
  CollisionSensor* collisionSensor = nullptr;
  ObstacleSensor* obstacleSensor = nullptr;
  // Sounds, beeps and message boxes of the demonstration errand; null: none.
  ErrandHost* errandHost = nullptr;
  // [ms] between two attempts to activate lost hardware.
  std::uint32_t reactivationPeriodMs = 1000;
};

enum AvoidanceState : int {
  AS_NONE = 0,            // the selected controller drives
  AS_BUMP_REACTION = 1,   // the bump controller backs off after a collision
  AS_AVOIDING = 2,        // the obstacle controller steers around an obstacle
  AS_TARGET_MARKING = 3,  // target_marker turns back toward the last target position
};

// The speeds that behaviours push in before a motion and read for their defaults.
struct MotionSpeeds {
  std::atomic<double> fixedLinear{20.0};          // [cm/s], Move
  std::atomic<double> fixedAngular{20.0};         // [deg/s], Rotate
  std::atomic<double> driveToObjectLinear{20.0};  // [cm/s]
  std::atomic<double> driveToObjectAngular{20.0};  // [deg/s]
  std::atomic<double> driveToColorLinear{20.0};   // [cm/s]
  std::atomic<double> driveToColorAngular{20.0};  // [deg/s]
  std::atomic<double> faceColorAngular{10.0};     // [deg/s]
  std::atomic<double> faceObjectAngular{10.0};    // [deg/s]
};

// What the controller debug window shows: the controller of the last step that wrote a report,
// its tuning names and the report text.
struct ControlReport {
  std::string controllerName;  // empty: none ran
  std::vector<std::string> parameterNames;
  std::string text;
  std::uint64_t step = 0;  // the number of the step that wrote it (0: none yet)
};

class CRobot {
 public:
  static constexpr double kStopAcceleration = 50.0;         // [cm/s^2] of the charger stop
  static constexpr int kLaptopLowPercent = 10;
  static constexpr int kFailuresBeforeLoss = 3;             // failures counted before the loss
  static constexpr std::uint32_t kAvoidanceTimeoutMs = 120000;
  static constexpr int kMaxBumpRetries = 1;
  static constexpr int kBatteryEvery = 6;                   // steps
  static constexpr double kObjectLostTimeout = 60.0;        // [s] of GotoObject
  static constexpr double kTargetMarkingTimeout = 120.0;    // [s]
  // Once the floor ahead is free the obstacle controller goes on turning its side for
  // kFreeTurnMs (so that the obstacle is well out of the robot's path, also where the camera
  // cannot see beside the robot), then follows the detector's word straight ahead for
  // kFreeDriveMs (so that the robot gets beside the obstacle), and then hands over to
  // target_marker.
  static constexpr std::uint32_t kFreeTurnMs = 1500;
  static constexpr std::uint32_t kFreeDriveMs = 2000;
  static constexpr std::uint32_t kFreeBeforeHandOverMs = kFreeTurnMs + kFreeDriveMs;

  // The process-wide core, made on first use (which makes and activates the hardware).
  static CRobot* Instance();
  // The same; when this call makes the core, its demonstration errand uses `errandHost`, which
  // must then live until the process ends.
  static CRobot* Instance(ErrandHost* errandHost);

  explicit CRobot(RobotServices services = {});
  ~CRobot();
  CRobot(const CRobot&) = delete;
  CRobot& operator=(const CRobot&) = delete;

  // ---- commands: 8 accepted, 9 no controller, 3 a higher-priority owner holds the robot,
  // 13 a number that is not finite ------------------------------------------------------------
  // Drive at v [cm/s] and w [deg/s]; ends once the wheels run at them.
  RobotStatus MoveVW(double v, double w, const CommandOptions& options = {});
  // To the point (x ahead, y to the left) [cm] at most at the given speeds (0 keeps a limit).
  RobotStatus GotoXY(double x, double y, double linearSpeed, double angularSpeed,
                     const CommandOptions& options = {});
  // To the point of the odometry frame [cm].
  RobotStatus GotoXYAbs(double x, double y, const CommandOptions& options = {});
  // Turn in place by `angle` [deg], positive counter-clockwise.
  RobotStatus Rotate(double angle, const CommandOptions& options = {});
  // Drive `distance` [cm] straight, negative backward.
  RobotStatus Move(double distance, const CommandOptions& options = {});
  // The object and colour commands: their controllers steer by the controller set's object and
  // colour trackers (ControllerSet::Objects, Colors), which the camera side feeds. The object
  // commands make `name` the object tracker's object.
  RobotStatus FollowObject(const char* name, double stopDistance, double stopThreshold,
                           const CommandOptions& options = {});
  RobotStatus GotoObject(const char* name, double stopDistance, double stopThreshold,
                         double ignored, double searchTime, const CommandOptions& options = {});
  RobotStatus DockObject(const char* name, double ignored1, double ignored2,
                         const CommandOptions& options = {});
  RobotStatus FaceObject(const char* name, double threshold, double minBearing,
                         double maxBearing, double searchRotation,
                         const CommandOptions& options = {});
  RobotStatus GotoColor(unsigned goalArea, double timeout, const CommandOptions& options = {});
  RobotStatus FaceColor(double threshold, double minBearing, double maxBearing,
                        double searchRotation, const CommandOptions& options = {});

  // Makes the named controller the running one (calling its Start) without a command, as
  // config.txt [control] active_controller asks; false, with none running and the wheels
  // stopped by the next step, for a name that makes none.
  bool SelectController(const char* name);

  // ---- notices -------------------------------------------------------------------------------
  // A null function unregisters. Once a setter has returned, the callback it replaced is not
  // called again: a notice collected for it is dropped, and a delivery in progress is waited
  // for (unless it is the caller's own: a callback may change the callbacks). Therefore never
  // change the callbacks while holding a lock that a callback takes.
  void SetCompletionCallback(RobotCallback fn, void* context);
  void SetProgressCallback(RobotCallback fn, void* context);
  // Told, after the control step that found it, that the hardware was lost (false) or has been
  // activated again (true); empty unregisters. The same rules as the two above.
  void SetLinkCallback(std::function<void(bool connected)> fn);
  // The demonstration errand's own pair, kept apart from the two above (same rules): its thread
  // and the program's motion action command the same core, and each must get its notices. Every
  // notice goes to both pairs; each picks its own commands by their sequence numbers.
  void SetErrandCallbacks(RobotCallback completion, RobotCallback progress, void* context);

  // ---- queries (from the published snapshot) ---------------------------------------------------
  void GetPose(double* x, double* y, double* theta) const;
  RobotState GetState() const;
  // False while the level is unknown; else level 0..1 and whether the battery is charging.
  bool GetBattery(double* level, bool* charging) const;
  bool IsAvoidingObstacle() const;
  AvoidanceState GetAvoidanceState() const;
  ControlReport GetControlReport() const;

  // ---- settings ------------------------------------------------------------------------------
  MotionSpeeds m_speeds;
  // Motor power [percent] while stopped / moving: stored only when the hardware is active and
  // takes it (0 to 100); re-applied after every activation. These and the input and output
  // calls below fail at once while the control step activates the hardware.
  bool SetStoppedPower(double percent);
  bool SetMovingPower(double percent);
  double GetStoppedPower() const { return m_stoppedPower.load(); }
  double GetMovingPower() const { return m_movingPower.load(); }
  void SetStandoffDistance(double cm) { m_standoffDistance.store(cm); }
  double GetStandoffDistance() const { return m_standoffDistance.load(); }
  void SetStandoffColorFraction(double fraction) { m_standoffColorFraction.store(fraction); }
  double GetStandoffColorFraction() const { return m_standoffColorFraction.load(); }
  double DefaultAcceleration() const { return m_defaultAccel; }  // [cm/s^2]
  // Collision reactions counted in the running command back to 0.
  void ResetBumpRetries() { m_bumpRetries.store(0); }
  // The control period [s]: stored (and given to the running controller) only while a
  // controller runs.
  void SetControlInterval(double seconds);

  // ---- the controller debug window -----------------------------------------------------------
  // Queued for the next control step: the named controller replaces the running one (nothing
  // when none runs), and a tuning value of a controller.
  void RequestController(std::string name);
  void RequestParameter(std::string controller, std::string name, std::string value);

  // ---- hardware ------------------------------------------------------------------------------
  // Stops the motors and releases the boards (at shut-down).
  void DeactivateHardware();
  bool ReadDigitalInputs(std::uint16_t* bits);
  bool WriteDigitalOutputs(std::uint16_t bits);
  bool ReadAnalogInput(int board, int channel, std::uint16_t* value);

  // ---- the control step ----------------------------------------------------------------------
  // One step into `state`, which the caller has zeroed; the report lines into `report` when
  // given. False for a null state or when the hardware is inactive and could not be activated
  // (the running command then ends with 14). Runs on one thread at a time (the control thread).
  bool ControlStep(RobotState* state, std::string* report);

 private:
  struct Callback {
    RobotCallback fn = nullptr;
    void* context = nullptr;
  };
  struct Notice {
    Callback callback;
    CommandSequence sequence = 0;
    RobotState state;
  };
  struct Snapshot {
    RobotState state;
    double batteryLevel = -1.0;
    bool charging = false;
  };
  struct ParameterRequest {
    std::string controller;
    std::string name;
    std::string value;
  };
  using SetUp = std::function<bool(MotionController&)>;

  // Commands.
  RobotStatus RunCommand(int index, const char* logName, const CommandOptions& options,
                         std::initializer_list<double> numbers, const SetUp& setUp);
  RobotStatus AcquireOwnership(const CommandOwner* owner);
  bool SelectControllerLocked(const char* name);
  void ResetAvoidance();

  // The control step (control_step.cpp).
  bool StepLocked(std::unique_lock<std::mutex>& lock, RobotState& state, std::string* report);
  bool Reactivate(std::unique_lock<std::mutex>& lock);
  void StopForLaptop(RobotStatus status);
  void Reacquire();
  void StopWheels(double acceleration);
  bool NearTarget() const;
  void ChooseEffectiveController(bool avoidanceOn, bool nearTarget);
  void ControlCycle(RobotState& state, std::string* report);
  void ReadOdometry(RobotState& state);
  void CountFailure(RobotState& state);
  void WriteReport(const RobotState& state, std::string* report);
  void Complete(RobotState& state);
  void UpdateBattery();
  void NotifyCompletion();
  void ApplyRequests();

  // Notices and the snapshot.
  void Queue(const Callback& callback, const RobotState& state);
  void Queue(const Callback& callback, const RobotState& state, CommandSequence sequence);
  void QueueCompletion(const RobotState& state);
  void QueueProgress(const RobotState& state);
  void Deliver(std::vector<Notice>& notices);
  bool Registered(const Callback& callback);
  void Publish();
  MotionController* Controller(int index) const;

  const RobotServices m_services;
  RobotHardware* const m_hardware;
  ControllerSet* const m_controllers;
  const platform::MonotonicClock& m_clock;
  CollisionSensor* const m_collisions;
  std::unique_ptr<platform::PowerStatusMonitor> m_powerMonitor;
  std::unique_ptr<BeerRun> m_errand;
  // Held exclusively by the control step while it activates the hardware; the calls from other
  // threads that reach the boards try it shared and fail when it is taken.
  std::shared_mutex m_activationGate;
  // Held while notices are delivered; the callback setters take it too.
  std::recursive_mutex m_deliveryLock;

  // Read from config.txt at construction, constant afterwards.
  double m_defaultAccel = 70.0;  // [cm/s^2]
  bool m_stopWhenCharging = true;
  bool m_disregardLowRobotBattery = false;  // read, has no effect
  bool m_disregardChargingLaptop = false;
  bool m_logBattery = false;

  std::atomic<double> m_stoppedPower{0.0};
  std::atomic<double> m_movingPower{60.0};
  std::atomic<double> m_standoffDistance{100.0};    // [cm]
  std::atomic<double> m_standoffColorFraction{0.5};
  std::atomic<int> m_avoidance{AS_NONE};
  std::atomic<int> m_bumpRetries{0};

  mutable std::mutex m_mutex;  // the robot mutex; guards everything below
  RobotState m_shared;
  MotionController* m_running = nullptr;    // selected by the last command
  MotionController* m_effective = nullptr;  // the one that steps in this cycle
  CommandOwner m_owner;
  CommandSequence m_runningSequence = 0;
  CommandSequence m_lastSequence = 0;
  // A manual drive (MoveVW) that reached its speeds has ended, but the wheels keep them: its
  // sequence, so that a loss of the hardware while they run is reported to its issuer. 0: none.
  CommandSequence m_drivingSequence = 0;
  Callback m_completion;
  Callback m_progress;
  Callback m_errandCompletion;
  Callback m_errandProgress;
  std::vector<Notice> m_pending;
  std::vector<bool> m_linkChanges;  // collected under m_mutex, delivered after it
  std::function<void(bool)> m_linkCallback;
  BatteryMonitor m_battery;
  int m_batteryStep = 0;
  std::uint32_t m_previousCycleMs = 0;
  bool m_haveCycle = false;
  std::uint64_t m_cycleCount = 0;
  std::uint64_t m_cycleMsSum = 0;
  int m_failureCount = 0;
  std::uint32_t m_avoidanceStart = 0;  // timer ms; 0: none
  std::uint32_t m_freeSince = 0;       // timer ms since the floor is free while avoiding; 0: none
  bool m_markingTimed = false;         // target_marker's turn-only time runs in this episode
  double m_controlInterval = 0.0;      // [s]
  bool m_stopWheelsPending = false;    // a failed selection left the wheels as they were
  bool m_deactivatePending = false;    // the hardware was lost in this step
  bool m_activationTried = false;
  std::uint32_t m_lastActivationMs = 0;
  std::uint64_t m_steps = 0;

  mutable std::mutex m_snapshotLock;
  Snapshot m_snapshot;
  ControlReport m_report;

  std::mutex m_requestLock;
  std::optional<std::string> m_requestedController;
  std::vector<ParameterRequest> m_parameterRequests;
};

}  // namespace orvo::robot
