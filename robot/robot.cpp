/*
 * Turns movement commands into a selected and configured controller, and hands out the robot's
 * state and notices. A command passes through RunCommand, which under m_mutex settles ownership,
 * starts the controller, applies the command's set-up and numbers it. Notices are queued with a
 * copy of the state, and Deliver calls the callbacks later. Queries read a published snapshot
 * under its own lock, so they do not wait for a command, while power settings and board inputs and
 * outputs give up at once when the activation gate is taken.
 */
#include "robot/robot.h"

#include <cmath>

#include "robot/beer_run.h"
#include "robot/bump_detector.h"
#include "robot/color_tracker.h"
#include "robot/config_file.h"
#include "robot/controllers/controller_set.h"
#include "robot/controllers/dock_object_controller.h"
#include "robot/controllers/face_controller.h"
#include "robot/controllers/goto_color_controller.h"
#include "robot/controllers/object_goal_controller.h"
#include "robot/controllers/reaction_controllers.h"
#include "robot/controllers/rotate2_controller.h"
#include "robot/controllers/vw_controller.h"
#include "robot/controllers/xy2_controller.h"
#include "robot/hardware_log.h"
#include "robot/object_tracker.h"
#include "robot/obstacle_detector_sensor.h"
#include "robot/robot_hardware.h"

namespace orvo::robot {
namespace {

constexpr double kStillLinearAccel = 50.0;   // [cm/s^2] of MoveVW with v = 0
constexpr double kStillAngularAccel = 90.0;  // [deg/s^2] of MoveVW with w = 0

// Obstacle avoidance follows the visual obstacle detector unless another sensor is given.
RobotServices WithProcessObstacleDetector(RobotServices services) {
  // The services come in by value, so filling the gap leaves the caller's own structure unchanged.
  if (services.obstacleSensor == nullptr) {
    services.obstacleSensor = ObstacleDetectorSensor::Process();
  }
  return services;
}

}  // namespace

CRobot* CRobot::Instance() { return Instance(nullptr); }

// The first call through either overload builds the robot, and the host given then stays for good.
// A program that wants its host used must therefore call this overload before anything calls
// Instance(), which counts as a first call with a null host.
CRobot* CRobot::Instance(ErrandHost* errandHost) {
  static const std::unique_ptr<CRobot> instance = [errandHost] {
    RobotServices services;
    services.errandHost = errandHost;
    return std::make_unique<CRobot>(std::move(services));
  }();
  return instance.get();
}

// The other initialisers read m_services, so it must stay declared before the members they set;
// otherwise they would test services that are not constructed yet.
CRobot::CRobot(RobotServices services)
    : m_services(WithProcessObstacleDetector(std::move(services))),
      m_hardware(m_services.hardware != nullptr ? m_services.hardware
                                                : RobotHardware::Instance()),
      m_controllers(m_services.controllers != nullptr ? m_services.controllers
                                                      : &ControllerSet::Process()),
      m_clock(m_services.clock != nullptr ? *m_services.clock
                                          : platform::SystemMonotonicClock()),
      m_collisions(m_services.collisionSensor != nullptr ? m_services.collisionSensor
                                                         : BumpDetector::Instance()) {
  if (m_services.collisionSensor == nullptr) BumpDetector::Instance()->AttachRobot(this);
  // The trackers place what the cameras see by the published pose, never by asking the boards.
  const PoseSource pose = [this](Pose* out) {
    // GetPose takes only m_snapshotLock. The object tracker calls this with its own lock held,
    // while FollowObject enters the tracker with m_mutex held; taking m_mutex here would reverse
    // that order and could deadlock.
    GetPose(&out->x, &out->y, &out->theta);
    return true;
  };
  m_controllers->Objects().SetPoseSource(pose);
  m_controllers->Colors().SetPoseSource(pose);
  if (!m_services.powerStatus) {
    m_powerMonitor = std::make_unique<platform::PowerStatusMonitor>();
  }
  m_battery.Reset();
  SetStoppedPower(0.0);
  SetMovingPower(60.0);

  ConfigFile* config = ConfigFile::Open(m_services.configFile);
  m_stopWhenCharging = config->Read(config::kStopWhenCharging);
  m_disregardLowRobotBattery = config->Read(config::kDisregardLowRobotBattery);
  m_disregardChargingLaptop = config->Read(config::kDisregardChargingLaptop);
  m_logBattery = config->Read(config::kLogBattery);
  m_defaultAccel = config->Read(config::kDefaultAccel, config::kDefaultAccelRange);

  std::string activeController;
  const bool errand = config->Read(config::kBeerRun);
  // The errand replaces the configured start controller: with it switched on, the active
  // controller setting is not even read.
  if (errand) {
    m_errand = std::make_unique<BeerRun>(*this, m_controllers->Objects(), m_services.configFile,
                                         m_services.errandHost);
  } else if (config->GetString(config::kActiveController.section, config::kActiveController.key,
                               activeController)) {
    SelectController(activeController.c_str());
  }
  // The controllers that the control step puts in place of the running one, and those the
  // manual drive and the facing commands use, exist from the start (where this build makes
  // them).
  for (int index : {kBump, kObstacle, kTargetMarker, kMoveVw, kRotate, kFaceObject, kFaceColor}) {
    // Called for its effect of creating the controller; the result is dropped, so a name without a
    // controller does no harm here.
    m_controllers->GetByName(kControllerNames[static_cast<std::size_t>(index)]);
  }
  // A dynamic_cast of a null pointer gives null, so an absent obstacle controller and one of
  // another type are both passed over.
  if (auto* obstacle = dynamic_cast<ObstacleController*>(Controller(kObstacle))) {
    obstacle->SetSensor(m_services.obstacleSensor);
  }
  // The errand's thread commands the robot: it starts once the core is complete.
  if (errand) m_errand->Start(nullptr, nullptr);
}

CRobot::~CRobot() {
  // The errand's thread ends first: it issues commands and waits for their notices.
  if (m_errand) m_errand->Stop();
  // The errand was built with a reference to this robot, so it goes while the robot is still
  // whole.
  m_errand.reset();
  // The pose sources capture this robot, and the trackers may live on after it. Clearing the
  // source takes the object tracker's lock, so an Update in progress finishes with the old source
  // before the destructor goes on.
  m_controllers->Objects().SetPoseSource({});
  m_controllers->Colors().SetPoseSource({});
  if (m_services.collisionSensor == nullptr) BumpDetector::Instance()->AttachRobot(nullptr);
}

// Looks the controller up by its entry in kControllerNames; callers have to expect null.
MotionController* CRobot::Controller(int index) const {
  return m_controllers->GetByName(kControllerNames[static_cast<std::size_t>(index)]);
}

// ---- commands --------------------------------------------------------------------------------

RobotStatus CRobot::RunCommand(int index, const char* logName, const CommandOptions& options,
                               std::initializer_list<double> numbers, const SetUp& setUp) {
  // Cleared before anything can fail, so a refused or failed command leaves the caller with 0, a
  // number that no started command gets.
  if (options.sequence != nullptr) *options.sequence = 0;
  if (logName != nullptr) HwLog(">>>>>>>>> CRobot::%s\n\n", logName);
  // The check comes before ownership is touched: a NaN or an infinity is turned down while the
  // running command carries on undisturbed.
  for (double number : numbers) {
    if (!std::isfinite(number)) return RS_INVALID_PARAMETERS;
  }
  // Held until the set-up is done, so others that take m_mutex meet either the previous command or
  // the new one fully configured.
  std::lock_guard lock(m_mutex);
  const RobotStatus ownership = AcquireOwnership(options.owner);
  if (ownership != RS_SUCCESS) return ownership;
  m_drivingSequence = 0;
  ResetAvoidance();
  // The order matters: SelectControllerLocked starts the controller first, then the set-up writes
  // the command's values into it, so that Start cannot overwrite them. The set-up returns false
  // when the controller is not of the type the command needs.
  if (!SelectControllerLocked(MotionController::GetNameByIndex(index)) || !setUp ||
      !setUp(*m_running)) {
    // Nothing drives now: the next step stops the wheels that the preempted command left, and
    // the robot is not held by an owner whose command never ran.
    m_running = nullptr;
    m_owner = {};
    m_stopWheelsPending = true;
    return RS_FAILED;
  }
  m_lastSequence += 1;
  // Skips 0 when the counter comes round, because 0 tells the caller that no command was started.
  if (m_lastSequence == 0) m_lastSequence = 1;
  m_runningSequence = m_lastSequence;
  if (options.sequence != nullptr) *options.sequence = m_runningSequence;
  return RS_SUCCESS;
}

// Decides by priority whether a command may take over; m_mutex must be held. With an owner of
// priority 5, a command without owner counts as 0 and gets RS_PREEMPTED, while another of priority
// 5 takes over, since only a strictly higher owner refuses. A refusal changes nothing.
RobotStatus CRobot::AcquireOwnership(const CommandOwner* owner) {
  const std::uint32_t priority = owner != nullptr ? owner->priority : 0;
  if (m_owner.priority > priority) return RS_PREEMPTED;
  if (m_running != nullptr) {
    // The preempted command's owner learns that it ended.
    m_shared.status = RS_PREEMPTED;
    // Queued before m_runningSequence is cleared, because the notice is stamped with that number;
    // the other way round the owner could not tell which command ended.
    QueueCompletion(m_shared);
    m_running = nullptr;
    m_runningSequence = 0;
    Publish();
  }
  m_owner = owner != nullptr ? *owner : CommandOwner{};
  return RS_SUCCESS;
}

// Starts the named controller on the shared state m_shared; m_mutex must be held. A null or
// unknown name leaves m_running null, so the previous controller no longer drives either, and the
// caller has to arrange for the wheels to stop.
bool CRobot::SelectControllerLocked(const char* name) {
  m_running = name != nullptr ? m_controllers->GetByName(name) : nullptr;
  if (m_running != nullptr) m_running->Start(&m_shared);
  return m_running != nullptr;
}

// Switches controllers directly: unlike RunCommand it checks no owner, gives out no sequence
// number and queues no notice for the command it replaces.
bool CRobot::SelectController(const char* name) {
  std::lock_guard lock(m_mutex);
  if (SelectControllerLocked(name)) return true;
  m_stopWheelsPending = true;
  return false;
}

// Keeps a new command from inheriting an avoidance manoeuvre or the bump retries used up by the
// previous one.
void CRobot::ResetAvoidance() {
  m_avoidance.store(AS_NONE);
  m_avoidanceStart = 0;
  m_bumpRetries.store(0);
}

RobotStatus CRobot::MoveVW(double v, double w, const CommandOptions& options) {
  return RunCommand(kMoveVw, nullptr, options, {v, w}, [&](MotionController& controller) {
    auto* moveVw = dynamic_cast<VWController*>(&controller);
    if (moveVw == nullptr) return false;
    // Each acceleration is the size of its speed, without the sign: v = -30 and w = 0 give 30 and
    // kStillAngularAccel, 90. The constants step in at 0, where the speed would give an
    // acceleration of 0.
    moveVw->SetVW(v, w, v != 0.0 ? std::fabs(v) : kStillLinearAccel,
                  w != 0.0 ? std::fabs(w) : kStillAngularAccel);
    return true;
  });
}

RobotStatus CRobot::GotoXY(double x, double y, double linearSpeed, double angularSpeed,
                           const CommandOptions& options) {
  return RunCommand(kGotoXy, "GotoXY", options, {x, y, linearSpeed, angularSpeed},
                    [&](MotionController& controller) {
                      auto* gotoXy = dynamic_cast<XY2Controller*>(&controller);
                      if (gotoXy == nullptr) return false;
                      gotoXy->SetTarget(x, y, false);
                      gotoXy->SetSpeeds(linearSpeed, angularSpeed);
                      return true;
                    });
}

RobotStatus CRobot::GotoXYAbs(double x, double y, const CommandOptions& options) {
  return RunCommand(kGotoXy, "GotoXYAbs", options, {x, y}, [&](MotionController& controller) {
    auto* gotoXy = dynamic_cast<XY2Controller*>(&controller);
    if (gotoXy == nullptr) return false;
    gotoXy->SetTargetAbs(x, y);
    return true;
  });
}

RobotStatus CRobot::Rotate(double angle, const CommandOptions& options) {
  return RunCommand(kRotate, "Rotate", options, {angle}, [&](MotionController& controller) {
    auto* rotate = dynamic_cast<Rotate2Controller*>(&controller);
    if (rotate == nullptr) return false;
    const double speed = m_speeds.fixedAngular.load();
    // A setting of 0 or less counts as not set and leaves the controller's own limit in place.
    if (speed > 0.0) rotate->SetMaxW(speed);
    rotate->SetRotation(angle);
    return true;
  });
}

RobotStatus CRobot::Move(double distance, const CommandOptions& options) {
  return RunCommand(kGotoXy, "Move", options, {distance}, [&](MotionController& controller) {
    auto* gotoXy = dynamic_cast<XY2Controller*>(&controller);
    if (gotoXy == nullptr) return false;
    const double speed = m_speeds.fixedLinear.load();
    if (speed > 0.0) gotoXy->SetSpeeds(speed, 0.0);  // 0 keeps the angular limit
    // The sign of the distance also sets the second argument: -50 is passed on as (-50, true), 50
    // as (50, false).
    gotoXy->DriveDistance(distance, distance < 0.0);
    return true;
  });
}

// The object and colour commands: the goal controller is set up, then the tracker is given the
// object's name (which clears its track).
template <typename Controller>
static Controller* As(MotionController& controller) {
  // Casting the pointer gives null for a controller of another type, which the commands turn into
  // a failed set-up; casting the reference would throw instead.
  return dynamic_cast<Controller*>(&controller);
}

RobotStatus CRobot::FollowObject(const char* name, double stopDistance, double stopThreshold,
                                 const CommandOptions& options) {
  return RunCommand(kFollowObject, nullptr, options, {stopDistance, stopThreshold},
                    [&](MotionController& controller) {
                      auto* follow = As<SimpleController>(controller);
                      if (follow == nullptr) return false;
                      follow->SetStop(stopDistance, stopThreshold);
                      // The sight timing starts with the command, as for goto_object.
                      follow->SetTimes(follow->LostTimeout(), follow->SearchTime(),
                                       m_clock.TimerMs());
                      // A null name becomes the empty one, which the tracker takes as no object.
                      // Setting the name also clears the track, so the controller cannot steer by
                      // the position of the object followed before.
                      m_controllers->Objects().SetObjectName(name != nullptr ? name : "");
                      return true;
                    });
}

RobotStatus CRobot::GotoObject(const char* name, double stopDistance, double stopThreshold,
                               double, double searchTime, const CommandOptions& options) {
  return RunCommand(kGotoObject, "GotoObject", options, {stopDistance, stopThreshold, searchTime},
                    [&](MotionController& controller) {
                      auto* gotoObject = As<SimpleController>(controller);
                      if (gotoObject == nullptr) return false;
                      gotoObject->SetStop(stopDistance, stopThreshold);
                      // The linear setting is passed as it is, but the angular one is kept in
                      // degrees and converted: 90 becomes about 1.571 rad.
                      gotoObject->SetSpeeds(m_speeds.driveToObjectLinear.load(),
                                            m_speeds.driveToObjectAngular.load() *
                                                config::kDegree);
                      // The current timer value starts the sight timing afresh, so time spent on
                      // an earlier command does not count against this one.
                      gotoObject->SetTimes(kObjectLostTimeout, searchTime, m_clock.TimerMs());
                      m_controllers->Objects().SetObjectName(name != nullptr ? name : "");
                      return true;
                    });
}

RobotStatus CRobot::DockObject(const char* name, double, double, const CommandOptions& options) {
  return RunCommand(kDockObject, nullptr, options, {}, [&](MotionController& controller) {
    // The cast serves only as a check that the docking controller was selected; the object's name
    // is all that is set here.
    if (As<DockObjectController>(controller) == nullptr) return false;
    m_controllers->Objects().SetObjectName(name != nullptr ? name : "");
    return true;
  });
}

RobotStatus CRobot::FaceObject(const char* name, double threshold, double minBearing,
                               double maxBearing, double searchRotation,
                               const CommandOptions& options) {
  return RunCommand(kFaceObject, "FaceObject", options,
                    {threshold, minBearing, maxBearing, searchRotation},
                    [&](MotionController& controller) {
                      auto* face = As<FaceObjectController>(controller);
                      if (face == nullptr) return false;
                      // Every argument is an angle or an angular speed in degrees and is converted
                      // to radians, so a threshold of 10 arrives as about 0.175. The speed setting
                      // is read now; changing it later affects the next command, not this one.
                      face->Arm(threshold * config::kDegree, minBearing * config::kDegree,
                                maxBearing * config::kDegree,
                                m_speeds.faceObjectAngular.load() * config::kDegree,
                                searchRotation * config::kDegree);
                      m_controllers->Objects().SetObjectName(name != nullptr ? name : "");
                      return true;
                    });
}

RobotStatus CRobot::GotoColor(unsigned goalArea, double timeout, const CommandOptions& options) {
  return RunCommand(kGotoColor, "GotoColor", options, {timeout},
                    [&](MotionController& controller) {
                      // Inside CRobot the plain name GotoColor finds this method, so the
                      // controller class needs its namespace.
                      auto* gotoColor = As<orvo::robot::GotoColor>(controller);
                      if (gotoColor == nullptr) return false;
                      gotoColor->SetGoal(goalArea, timeout);
                      gotoColor->SetSpeeds(m_speeds.driveToColorLinear.load(),
                                           m_speeds.driveToColorAngular.load());
                      return true;
                    });
}

RobotStatus CRobot::FaceColor(double threshold, double minBearing, double maxBearing,
                              double searchRotation, const CommandOptions& options) {
  return RunCommand(kFaceColor, "FaceColor", options,
                    {threshold, minBearing, maxBearing, searchRotation},
                    [&](MotionController& controller) {
                      auto* face = As<FaceColorController>(controller);
                      if (face == nullptr) return false;
                      // Armed in the same way as FaceObject, with the speed setting for colours;
                      // there is no object name to hand to a tracker.
                      face->Arm(threshold * config::kDegree, minBearing * config::kDegree,
                                maxBearing * config::kDegree,
                                m_speeds.faceColorAngular.load() * config::kDegree,
                                searchRotation * config::kDegree);
                      return true;
                    });
}

// ---- notices ---------------------------------------------------------------------------------

void CRobot::SetCompletionCallback(RobotCallback fn, void* context) {
  // The delivery lock comes before m_mutex, the order Deliver also follows through Registered.
  // Because Deliver holds it during the calls, a thread that replaces a callback waits for a
  // running delivery, and afterwards the old function and its context are no longer in use by it.
  std::lock_guard delivery(m_deliveryLock);
  std::lock_guard lock(m_mutex);
  m_completion = {fn, context};
}

void CRobot::SetLinkCallback(std::function<void(bool connected)> fn) {
  std::lock_guard delivery(m_deliveryLock);
  std::lock_guard lock(m_mutex);
  m_linkCallback = std::move(fn);
}

void CRobot::SetProgressCallback(RobotCallback fn, void* context) {
  std::lock_guard delivery(m_deliveryLock);
  std::lock_guard lock(m_mutex);
  m_progress = {fn, context};
}

// Both errand callbacks share one context and are replaced together under the locks, so no
// delivery sees one old and one new.
void CRobot::SetErrandCallbacks(RobotCallback completion, RobotCallback progress, void* context) {
  std::lock_guard delivery(m_deliveryLock);
  std::lock_guard lock(m_mutex);
  m_errandCompletion = {completion, context};
  m_errandProgress = {progress, context};
}

// Function and context must both match: after a change from context A to context B, a notice still
// waiting for A is dropped even though the function is the same.
bool CRobot::Registered(const Callback& callback) {
  std::lock_guard lock(m_mutex);
  const auto same = [&](const Callback& current) {
    return current.fn == callback.fn && current.context == callback.context;
  };
  return same(m_completion) || same(m_progress) || same(m_errandCompletion) ||
         same(m_errandProgress);
}

void CRobot::Queue(const Callback& callback, const RobotState& state) {
  Queue(callback, state, m_runningSequence);
}

void CRobot::Queue(const Callback& callback, const RobotState& state, CommandSequence sequence) {
  // Without a registered function nothing is queued, so a callback registered later does not
  // receive earlier events.
  if (callback.fn == nullptr) return;
  // The notice keeps its own copy of the state and the sequence number, since both may belong to
  // the next command by the time it is delivered.
  m_pending.push_back({callback, sequence, state});
}

// The general and the errand's callback each get a notice of their own, so one can be unregistered
// without the other losing its event.
void CRobot::QueueCompletion(const RobotState& state) {
  Queue(m_completion, state);
  Queue(m_errandCompletion, state);
}

void CRobot::QueueProgress(const RobotState& state) {
  Queue(m_progress, state);
  Queue(m_errandProgress, state);
}

// Calls the callbacks in queue order. The caller must not hold m_mutex: that would reverse the
// lock order used by the setters. Registered releases m_mutex before the function runs, so a slow
// callback does not hold up commands from other threads.
void CRobot::Deliver(std::vector<Notice>& notices) {
  if (notices.empty()) return;
  std::lock_guard delivery(m_deliveryLock);
  for (Notice& notice : notices) {
    // A callback unregistered since the notice was collected is not called any more.
    if (!Registered(notice.callback)) continue;
    notice.callback.fn(&notice.state, notice.sequence, notice.callback.context);
  }
}

// ---- snapshot and queries --------------------------------------------------------------------

void CRobot::Publish() {
  // AcquireOwnership calls this with m_mutex held, so code holding m_snapshotLock must not go on
  // to take m_mutex. State and battery are replaced under one lock, which keeps them from the same
  // moment.
  std::lock_guard lock(m_snapshotLock);
  m_snapshot.state = m_shared;
  m_snapshot.batteryLevel = m_battery.Level();
  m_snapshot.charging = m_battery.State() == kCharging;
}

// Copies the wanted values under one lock, so position and heading belong to the same published
// state; null pointers are skipped.
void CRobot::GetPose(double* x, double* y, double* theta) const {
  std::lock_guard lock(m_snapshotLock);
  if (x != nullptr) *x = m_snapshot.state.x;
  if (y != nullptr) *y = m_snapshot.state.y;
  if (theta != nullptr) *theta = m_snapshot.state.theta;
}

RobotState CRobot::GetState() const {
  std::lock_guard lock(m_snapshotLock);
  return m_snapshot.state;
}

bool CRobot::GetBattery(double* level, bool* charging) const {
  std::lock_guard lock(m_snapshotLock);
  // A negative level stands for no reading yet; the caller's variables are then left as they were.
  if (m_snapshot.batteryLevel < 0.0) return false;
  if (level != nullptr) *level = m_snapshot.batteryLevel;
  if (charging != nullptr) *charging = m_snapshot.charging;
  return true;
}

bool CRobot::IsAvoidingObstacle() const { return m_avoidance.load() == AS_AVOIDING; }

AvoidanceState CRobot::GetAvoidanceState() const {
  return static_cast<AvoidanceState>(m_avoidance.load());
}

ControlReport CRobot::GetControlReport() const {
  std::lock_guard lock(m_snapshotLock);
  return m_report;
}

// ---- settings --------------------------------------------------------------------------------

bool CRobot::SetStoppedPower(double percent) {
  // Trying the gate instead of waiting keeps the caller from blocking while another thread holds
  // it exclusively. The shared mode lets several settings and input or output calls pass at the
  // same time.
  std::shared_lock gate(m_activationGate, std::try_to_lock);
  if (!gate.owns_lock()) return false;
  if (!m_hardware->IsActive() || !m_hardware->SetStoppedPower(percent)) return false;
  // Stored only after the hardware has accepted the value, so a refused setting leaves the
  // previous one on record.
  m_stoppedPower.store(percent);
  return true;
}

bool CRobot::SetMovingPower(double percent) {
  std::shared_lock gate(m_activationGate, std::try_to_lock);
  if (!gate.owns_lock()) return false;
  if (!m_hardware->IsActive() || !m_hardware->SetMovingPower(percent)) return false;
  m_movingPower.store(percent);
  return true;
}

void CRobot::SetControlInterval(double seconds) {
  std::lock_guard lock(m_mutex);
  // With no controller running the call has no effect; the interval itself stays unchanged too.
  if (m_running == nullptr) return;
  m_controlInterval = seconds;
  m_running->SetControlInterval(seconds);
}

void CRobot::RequestController(std::string name) {
  // Only notes the wish under m_requestLock, so the caller does not wait for m_mutex. A second
  // request replaces the first.
  std::lock_guard lock(m_requestLock);
  m_requestedController = std::move(name);
}

void CRobot::RequestParameter(std::string controller, std::string name, std::string value) {
  std::lock_guard lock(m_requestLock);
  // Unlike controller requests, these pile up in the order they were made, so several parameters
  // can be waiting together.
  m_parameterRequests.push_back({std::move(controller), std::move(name), std::move(value)});
}

// ---- hardware --------------------------------------------------------------------------------

void CRobot::DeactivateHardware() { m_hardware->Deactivate(); }

bool CRobot::ReadDigitalInputs(std::uint16_t* bits) {
  std::shared_lock gate(m_activationGate, std::try_to_lock);
  // The gate is tested first, so the boards are not touched without it; false means either a busy
  // gate or a failed read.
  return gate.owns_lock() && m_hardware->ReadDigitalInputs(bits);
}

bool CRobot::WriteDigitalOutputs(std::uint16_t bits) {
  std::shared_lock gate(m_activationGate, std::try_to_lock);
  return gate.owns_lock() && m_hardware->WriteDigitalOutputs(bits);
}

bool CRobot::ReadAnalogInput(int board, int channel, std::uint16_t* value) {
  std::shared_lock gate(m_activationGate, std::try_to_lock);
  // As with the digital lines, the result does not tell a busy gate from a refusal by the
  // hardware.
  return gate.owns_lock() && m_hardware->ReadAnalogInput(board, channel, value);
}

}  // namespace orvo::robot
