#include "robot/robot.h"

#include <cmath>

#include "robot/config_file.h"
#include "robot/controllers/controller_set.h"
#include "robot/controllers/rotate2_controller.h"
#include "robot/controllers/vw_controller.h"
#include "robot/controllers/xy2_controller.h"
#include "robot/hardware_log.h"
#include "robot/obstacle_detector_sensor.h"
#include "robot/robot_hardware.h"

namespace orvo::robot {
namespace {

constexpr double kStillLinearAccel = 50.0;   // [cm/s^2] of MoveVW with v = 0
constexpr double kStillAngularAccel = 90.0;  // [deg/s^2] of MoveVW with w = 0

// Obstacle avoidance follows the visual obstacle detector unless another sensor is given.
RobotServices WithProcessObstacleDetector(RobotServices services) {
  if (services.obstacleSensor == nullptr) {
    services.obstacleSensor = ObstacleDetectorSensor::Process();
  }
  return services;
}

}  // namespace

CRobot* CRobot::Instance() {
  static const std::unique_ptr<CRobot> instance = std::make_unique<CRobot>();
  return instance.get();
}

CRobot::CRobot(RobotServices services)
    : m_services(WithProcessObstacleDetector(std::move(services))),
      m_hardware(m_services.hardware != nullptr ? m_services.hardware
                                                : RobotHardware::Instance()),
      m_controllers(m_services.controllers != nullptr ? m_services.controllers
                                                      : &ControllerSet::Process()),
      m_clock(m_services.clock != nullptr ? *m_services.clock
                                          : platform::SystemMonotonicClock()) {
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
  m_defaultAccel = config->Read(config::kDefaultAccel);

  std::string activeController;
  if (config->Read(config::kBeerRun)) {
    // The demonstration errand is not part of this build; nothing is started in its place.
    HwLogWrite("debug beer_run is set, but this build has no demonstration errand\n");
  } else if (config->GetString(config::kActiveController.section, config::kActiveController.key,
                               activeController)) {
    SelectController(activeController.c_str());
  }
  // The controllers that the control step puts in place of the running one, and those the
  // manual drive and the facing commands use, exist from the start (where this build makes
  // them).
  for (int index : {kBump, kObstacle, kTargetMarker, kMoveVw, kRotate, kFaceObject, kFaceColor}) {
    m_controllers->GetByName(kControllerNames[static_cast<std::size_t>(index)]);
  }
}

CRobot::~CRobot() = default;

MotionController* CRobot::Controller(int index) const {
  return m_controllers->GetByName(kControllerNames[static_cast<std::size_t>(index)]);
}

// ---- commands --------------------------------------------------------------------------------

RobotStatus CRobot::RunCommand(int index, const char* logName, const CommandOptions& options,
                               std::initializer_list<double> numbers, const SetUp& setUp) {
  if (options.sequence != nullptr) *options.sequence = 0;
  if (logName != nullptr) HwLog(">>>>>>>>> CRobot::%s\n\n", logName);
  for (double number : numbers) {
    if (!std::isfinite(number)) return RS_INVALID_PARAMETERS;
  }
  std::lock_guard lock(m_mutex);
  const RobotStatus ownership = AcquireOwnership(options.owner);
  if (ownership != RS_SUCCESS) return ownership;
  ResetAvoidance();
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
  if (m_lastSequence == 0) m_lastSequence = 1;
  m_runningSequence = m_lastSequence;
  if (options.sequence != nullptr) *options.sequence = m_runningSequence;
  return RS_SUCCESS;
}

RobotStatus CRobot::AcquireOwnership(const CommandOwner* owner) {
  const std::uint32_t priority = owner != nullptr ? owner->priority : 0;
  if (m_owner.priority > priority) return RS_PREEMPTED;
  if (m_running != nullptr) {
    // The preempted command's owner learns that it ended.
    m_shared.status = RS_PREEMPTED;
    Queue(m_completion, m_shared);
    m_running = nullptr;
    m_runningSequence = 0;
    Publish();
  }
  m_owner = owner != nullptr ? *owner : CommandOwner{};
  return RS_SUCCESS;
}

bool CRobot::SelectControllerLocked(const char* name) {
  m_running = name != nullptr ? m_controllers->GetByName(name) : nullptr;
  if (m_running != nullptr) m_running->Start(&m_shared);
  return m_running != nullptr;
}

bool CRobot::SelectController(const char* name) {
  std::lock_guard lock(m_mutex);
  if (SelectControllerLocked(name)) return true;
  m_stopWheelsPending = true;
  return false;
}

void CRobot::ResetAvoidance() {
  m_avoidance.store(AS_NONE);
  m_avoidanceStart = 0;
  m_bumpRetries.store(0);
}

RobotStatus CRobot::MoveVW(double v, double w, const CommandOptions& options) {
  return RunCommand(kMoveVw, nullptr, options, {v, w}, [&](MotionController& controller) {
    auto* moveVw = dynamic_cast<VWController*>(&controller);
    if (moveVw == nullptr) return false;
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
    gotoXy->DriveDistance(distance, distance < 0.0);
    return true;
  });
}

// The object and colour commands. Their set-up (stop distance and threshold, speeds, search
// limits, the tracker's object name) belongs to the controller classes that come with the
// trackers; until then no set-up is given, so even a controller of the name could not be
// driven unconfigured: the command fails with 9.
RobotStatus CRobot::FollowObject(const char*, double stopDistance, double stopThreshold,
                                 const CommandOptions& options) {
  return RunCommand(kFollowObject, nullptr, options, {stopDistance, stopThreshold}, nullptr);
}

RobotStatus CRobot::GotoObject(const char*, double stopDistance, double stopThreshold, double,
                               double searchTime, const CommandOptions& options) {
  return RunCommand(kGotoObject, "GotoObject", options, {stopDistance, stopThreshold, searchTime},
                    nullptr);
}

RobotStatus CRobot::DockObject(const char*, double, double, const CommandOptions& options) {
  return RunCommand(kDockObject, nullptr, options, {}, nullptr);
}

RobotStatus CRobot::FaceObject(const char*, double threshold, double minBearing,
                               double maxBearing, double searchRotation,
                               const CommandOptions& options) {
  return RunCommand(kFaceObject, "FaceObject", options,
                    {threshold, minBearing, maxBearing, searchRotation}, nullptr);
}

RobotStatus CRobot::GotoColor(unsigned, double timeout, const CommandOptions& options) {
  return RunCommand(kGotoColor, "GotoColor", options, {timeout}, nullptr);
}

RobotStatus CRobot::FaceColor(double threshold, double minBearing, double maxBearing,
                              double searchRotation, const CommandOptions& options) {
  return RunCommand(kFaceColor, "FaceColor", options,
                    {threshold, minBearing, maxBearing, searchRotation}, nullptr);
}

// ---- notices ---------------------------------------------------------------------------------

void CRobot::SetCompletionCallback(RobotCallback fn, void* context) {
  std::lock_guard lock(m_mutex);
  m_completion = {fn, context};
}

void CRobot::SetProgressCallback(RobotCallback fn, void* context) {
  std::lock_guard lock(m_mutex);
  m_progress = {fn, context};
}

void CRobot::Queue(const Callback& callback, const RobotState& state) {
  if (callback.fn == nullptr) return;
  m_pending.push_back({callback, m_runningSequence, state});
}

void CRobot::Deliver(std::vector<Notice>& notices) {
  for (Notice& notice : notices) {
    notice.callback.fn(&notice.state, notice.sequence, notice.callback.context);
  }
}

// ---- snapshot and queries --------------------------------------------------------------------

void CRobot::Publish() {
  std::lock_guard lock(m_snapshotLock);
  m_snapshot.state = m_shared;
  m_snapshot.batteryLevel = m_battery.Level();
  m_snapshot.charging = m_battery.State() == kCharging;
}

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
  if (!m_hardware->IsActive() || !m_hardware->SetStoppedPower(percent)) return false;
  m_stoppedPower.store(percent);
  return true;
}

bool CRobot::SetMovingPower(double percent) {
  if (!m_hardware->IsActive() || !m_hardware->SetMovingPower(percent)) return false;
  m_movingPower.store(percent);
  return true;
}

void CRobot::SetControlInterval(double seconds) {
  std::lock_guard lock(m_mutex);
  if (m_running == nullptr) return;
  m_controlInterval = seconds;
  m_running->SetControlInterval(seconds);
}

void CRobot::RequestController(std::string name) {
  std::lock_guard lock(m_requestLock);
  m_requestedController = std::move(name);
}

void CRobot::RequestParameter(std::string controller, std::string name, std::string value) {
  std::lock_guard lock(m_requestLock);
  m_parameterRequests.push_back({std::move(controller), std::move(name), std::move(value)});
}

// ---- hardware --------------------------------------------------------------------------------

void CRobot::DeactivateHardware() { m_hardware->Deactivate(); }

bool CRobot::ReadDigitalInputs(std::uint16_t* bits) {
  return m_hardware->ReadDigitalInputs(bits);
}

bool CRobot::WriteDigitalOutputs(std::uint16_t bits) {
  return m_hardware->WriteDigitalOutputs(bits);
}

bool CRobot::ReadAnalogInput(int board, int channel, std::uint16_t* value) {
  return m_hardware->ReadAnalogInput(board, channel, value);
}

}  // namespace orvo::robot
