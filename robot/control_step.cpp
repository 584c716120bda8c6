// The robot core's periodic work: CRobot::ControlStep and what it calls.
#include <algorithm>
#include <utility>

#include "robot/controllers/controller_set.h"
#include "robot/controllers/motion_controller.h"
#include "robot/color_tracker.h"
#include "robot/controllers/goto_color_controller.h"
#include "robot/controllers/object_goal_controller.h"
#include "robot/controllers/reaction_controllers.h"
#include "robot/controllers/xy2_controller.h"
#include "robot/object_tracker.h"
#include "robot/hardware_log.h"
#include "robot/report_text.h"
#include "robot/robot.h"
#include "robot/robot_hardware.h"
#include "robot/robot_sensors.h"

namespace orvo::robot {
namespace {

constexpr double kRadToDeg = 57.29577951308232;

bool Is(const MotionController* controller, int index) {
  return controller != nullptr &&
         controller->Name() == kControllerNames[static_cast<std::size_t>(index)];
}

bool IsFinal(int status) { return status >= RS_SUCCESS && status <= RS_LAPTOP_CHARGING; }

}  // namespace

bool CRobot::ControlStep(RobotState* state, std::string* report) {
  if (state == nullptr) return false;
  std::unique_lock lock(m_mutex);
  const bool result = StepLocked(lock, *state, report);
  std::vector<Notice> notices = std::move(m_pending);
  m_pending.clear();
  const std::vector<bool> linkChanges = std::exchange(m_linkChanges, {});
  const bool deactivate = std::exchange(m_deactivatePending, false);
  lock.unlock();
  // The hardware's release waits for the line to settle: never with the robot mutex held.
  if (deactivate) m_hardware->Deactivate();
  Deliver(notices);
  if (!linkChanges.empty()) {
    std::lock_guard delivery(m_deliveryLock);
    std::function<void(bool)> callback;
    {
      std::lock_guard relock(m_mutex);
      callback = m_linkCallback;
    }
    for (bool connected : linkChanges) {
      if (callback) callback(connected);
    }
  }
  return result;
}

bool CRobot::StepLocked(std::unique_lock<std::mutex>& lock, RobotState& state,
                        std::string* report) {
  m_steps += 1;
  ApplyRequests();

  // ---- the laptop's power, or the hardware's re-activation ------------------------------------
  const platform::PowerStatus power =
      m_services.powerStatus ? m_services.powerStatus() : m_powerMonitor->Read();
  if (m_hardware->IsActive()) {
    // Repeated in every step while the condition holds: no command survives a step on mains.
    if (!m_disregardChargingLaptop && power.acOnline) StopForLaptop(RS_LAPTOP_CHARGING);
    if (power.batteryPercent <= kLaptopLowPercent) StopForLaptop(RS_LAPTOP_POWER_LOW);
  } else if (!Reactivate(lock)) {
    if (m_running != nullptr) {
      m_shared.status = RS_NO_HARDWARE;
      NotifyCompletion();
    }
    return false;
  }

  // ---- the robot battery, every sixth step ---------------------------------------------------
  if (m_batteryStep >= kBatteryEvery - 1) {
    UpdateBattery();
    m_batteryStep = 0;
  } else {
    m_batteryStep += 1;
  }

  m_effective = m_running;
  if (std::exchange(m_stopWheelsPending, false) && m_running == nullptr) {
    StopWheels(m_defaultAccel);
  }
  if (m_stopWhenCharging && m_running != nullptr && m_battery.State() == kCharging) {
    m_shared.status = RS_CHARGER_PLUGGED_IN;
    StopWheels(kStopAcceleration);
    NotifyCompletion();
  }

  // ---- who drives: the running controller, or a reaction or avoidance in its place -------------
  const bool avoidanceOn =
      m_services.obstacleSensor != nullptr && m_services.obstacleSensor->IsAvoidanceEnabled();
  ChooseEffectiveController(avoidanceOn, avoidanceOn && NearTarget());
  if (m_effective == m_running || m_effective == nullptr) {
    const int avoidance = m_avoidance.load();
    if (avoidance == AS_AVOIDING || avoidance == AS_TARGET_MARKING) Reacquire();
    m_avoidance.store(AS_NONE);
    m_avoidanceStart = 0;
  }
  if (m_avoidanceStart != 0 &&
      static_cast<std::uint32_t>(m_clock.TimerMs() - m_avoidanceStart) > kAvoidanceTimeoutMs) {
    m_hardware->Stop();
    m_shared.status = RS_OBSTACLE_IN_WAY;
    NotifyCompletion();
    return true;
  }

  ControlCycle(state, report);
  return true;
}

// Activates lost hardware, at most once per re-activation period; the robot mutex is released
// for the waits of the deactivation and the activation.
bool CRobot::Reactivate(std::unique_lock<std::mutex>& lock) {
  const std::uint32_t now = m_clock.TimerMs();
  if (m_activationTried && now - m_lastActivationMs < m_services.reactivationPeriodMs) {
    return false;
  }
  m_activationTried = true;
  m_lastActivationMs = now;
  lock.unlock();
  bool activated = false;
  {
    // Other threads' calls to the boards fail at once meanwhile instead of waiting.
    std::unique_lock gate(m_activationGate);
    m_hardware->Deactivate();  // what a failed activation left
    activated = m_hardware->Activate();
    // New drivers start at their own powers: the core's are applied again.
    if (activated) {
      m_hardware->SetStoppedPower(m_stoppedPower.load());
      m_hardware->SetMovingPower(m_movingPower.load());
    }
  }
  lock.lock();
  if (!activated) return false;
  HwLog("Hardware activated again\n");
  m_linkChanges.push_back(true);
  m_activationTried = false;
  m_failureCount = 0;
  m_battery.Reset();
  m_shared.x = m_shared.y = m_shared.theta = 0.0;  // the odometry restarts at the origin
  if (m_running != nullptr) m_running->Start(&m_shared);
  Publish();
  return true;
}

// Back from an avoidance, goto_object starts its sight timing again.
void CRobot::Reacquire() {
  if (auto* gotoObject = dynamic_cast<SimpleController*>(m_running);
      gotoObject != nullptr && Is(m_running, kGotoObject)) {
    gotoObject->Reacquire(m_clock.TimerMs());
  }
}

void CRobot::StopForLaptop(RobotStatus status) {
  // Wheels that stand still are left alone: a stop would raise their motor power again.
  if (m_running != nullptr || m_shared.curVelL != 0.0 || m_shared.curVelR != 0.0) {
    StopWheels(m_defaultAccel);
  }
  m_shared.status = status;
  if (m_running != nullptr) {
    NotifyCompletion();
  } else {
    Publish();
  }
}

void CRobot::StopWheels(double acceleration) {
  m_hardware->SetWheels(0.0, acceleration, 0.0, acceleration);
}

// The target is close enough that obstacle avoidance is suspended so that the robot can reach
// it.
bool CRobot::NearTarget() const {
  if (const auto* gotoXy = dynamic_cast<const XY2Controller*>(m_running)) {
    return gotoXy->DistanceToTarget() <= m_standoffDistance.load();
  }
  if (Is(m_running, kGotoObject)) {
    const ObjectTrack track = m_controllers->Objects().Get();
    return track.found && track.distance <= m_standoffDistance.load();
  }
  if (const auto* gotoColor = dynamic_cast<const orvo::robot::GotoColor*>(m_running)) {
    const ColorTrack track = m_controllers->Colors().Get();
    return track.detected &&
           track.area > static_cast<std::uint32_t>(gotoColor->GoalArea() *
                                                   m_standoffColorFraction.load());
  }
  return false;
}

void CRobot::ChooseEffectiveController(bool avoidanceOn, bool nearTarget) {
  // Manual driving is never overridden.
  if (m_effective == nullptr || Is(m_effective, kMoveVw)) return;
  // Each reaction needs its detector and its controllers; without them it does not happen.
  MotionController* bump = Controller(kBump);
  CollisionSensor* collisions = m_collisions;
  const bool reacting = m_avoidance.load() == AS_BUMP_REACTION;
  if (bump != nullptr &&
      ((collisions != nullptr && collisions->IsEnabled() && collisions->Detect()) || reacting)) {
    if (!reacting) {
      m_avoidance.store(AS_BUMP_REACTION);
      bump->SetGoal(m_shared.curVelL, m_shared.curVelR);
    }
    m_effective = bump;
    return;
  }
  MotionController* obstacle = Controller(kObstacle);
  MotionController* targetMarker = Controller(kTargetMarker);
  if (!avoidanceOn || nearTarget || obstacle == nullptr || targetMarker == nullptr ||
      Is(m_effective, kRotate) || Is(m_effective, kFaceColor) || Is(m_effective, kFaceObject)) {
    return;
  }
  double speed = 0.0;
  double turn = 0.0;
  const int avoidance = m_avoidance.load();
  const bool obstacleAhead = m_services.obstacleSensor->GetSteering(&speed, &turn);
  if (obstacleAhead) m_freeSince = 0;
  if (!obstacleAhead && avoidance == AS_AVOIDING) {
    // The obstacle controller goes on until the floor has been free for a while: turning on,
    // so that the robot does not leave with the obstacle at the very edge of its view, then
    // straight ahead, since turning in place alone never takes it beside the obstacle.
    const std::uint32_t now = std::max<std::uint32_t>(m_clock.TimerMs(), 1);
    if (m_freeSince == 0) m_freeSince = now;
    const std::uint32_t freeMs = now - m_freeSince;
    if (freeMs < kFreeBeforeHandOverMs) {
      if (auto* avoiding = dynamic_cast<ObstacleController*>(obstacle)) {
        avoiding->SetDriveAhead(freeMs >= kFreeTurnMs);
      }
      m_effective = obstacle;
      return;
    }
  }
  if (obstacleAhead) {
    if (avoidance != AS_AVOIDING && avoidance != AS_TARGET_MARKING && m_avoidanceStart == 0) {
      m_avoidanceStart = std::max<std::uint32_t>(m_clock.TimerMs(), 1);
      // A new episode: the obstacle controller picks its side afresh, and target_marker's
      // turn-only time starts at the episode's first hand-over.
      obstacle->Start(&m_shared);
      m_markingTimed = false;
    }
    m_avoidance.store(AS_AVOIDING);
    m_effective = obstacle;
  } else if (avoidance == AS_AVOIDING) {
    // Restarting the turn-only time at every hand-over would keep target_marker turning in
    // place for good while the obstacle comes and goes at the edge of the picture.
    auto* marking = dynamic_cast<TargetMarking*>(targetMarker);
    if (marking != nullptr && !m_markingTimed) {
      marking->SetTimeout(kTargetMarkingTimeout);
      m_markingTimed = true;
    }
    m_avoidance.store(AS_TARGET_MARKING);
    m_effective = targetMarker;
  } else if (avoidance == AS_TARGET_MARKING) {
    m_effective = targetMarker;
  }
}

// ---- the control cycle -----------------------------------------------------------------------

void CRobot::ControlCycle(RobotState& state, std::string* report) {
  state.owner = m_owner;
  const std::uint32_t now = m_clock.TimerMs();
  if (m_haveCycle) {
    const std::uint32_t elapsed = now - m_previousCycleMs;
    state.dt_interval = elapsed * 0.001;
    m_cycleMsSum += elapsed;
    m_cycleCount += 1;
  }
  m_previousCycleMs = now;
  m_haveCycle = true;

  ReadOdometry(state);

  state.dt_control = static_cast<std::uint32_t>(m_clock.TimerMs() - now) * 0.001;
  state.controller = m_effective;
  if (report != nullptr) WriteReport(state, report);
  m_shared = state;
  Publish();
  if (IsFinal(state.status)) Complete(state);
  if (state.status < RS_SUCCESS && m_running != nullptr) QueueProgress(m_shared);
}

void CRobot::ReadOdometry(RobotState& state) {
  if (!m_hardware->ReadOdometry(&state)) {
    // The pose and the velocities stay as they were; so does a progress status.
    state.timeStamp = m_shared.timeStamp;
    state.posL = m_shared.posL;
    state.posR = m_shared.posR;
    state.curVelL = m_shared.curVelL;
    state.curVelR = m_shared.curVelR;
    state.sentVelL = m_shared.sentVelL;
    state.sentVelR = m_shared.sentVelR;
    state.adL = m_shared.adL;
    state.adR = m_shared.adR;
    state.x = m_shared.x;
    state.y = m_shared.y;
    state.theta = m_shared.theta;
    state.linearVelocity = m_shared.linearVelocity;
    state.angularVelocity = m_shared.angularVelocity;
    state.wheelBase = m_shared.wheelBase;
    if (m_running != nullptr && m_shared.status < RS_SUCCESS && m_shared.status != RS_PREEMPTED) {
      state.status = m_shared.status;
    }
    HwLog("Odometry reading failure\n");
    CountFailure(state);
    return;
  }
  m_failureCount = 0;
  state.timeStamp = m_clock.TimerMs();
  state.controlInterval = m_controlInterval;
  state.vL = state.vR = 0.0;
  state.aL = std::max(m_hardware->MinimumAcceleration(), state.curVelL);
  state.aR = std::max(m_hardware->MinimumAcceleration(), state.curVelR);
  state.wheelBase = m_hardware->WheelBase();
  if (m_effective == nullptr || !m_effective->Step(&state)) return;
  // The controller's accelerations are reported only; the motors get the default one.
  if (m_hardware->SetWheels(state.vL, m_defaultAccel, state.vR, m_defaultAccel)) {
    m_failureCount = 0;
  } else {
    CountFailure(state);
  }
}

// A failed odometry reading or wheel command; past the limit the hardware counts as lost: the
// command ends with 14 and the hardware is released after the step.
void CRobot::CountFailure(RobotState& state) {
  if (m_failureCount < kFailuresBeforeLoss) {
    m_failureCount += 1;
    return;
  }
  state.status = RS_NO_HARDWARE;
  m_effective = nullptr;
  m_deactivatePending = true;
  m_linkChanges.push_back(false);
  // The wheels of a finished manual drive were still running on its speeds: its issuer learns
  // that the drive has ended, as a running command's would.
  if (m_running == nullptr && m_drivingSequence != 0) {
    Queue(m_completion, state, std::exchange(m_drivingSequence, 0));
  }
}

void CRobot::WriteReport(const RobotState& state, std::string* report) {
  report->clear();
  AppendReport(report, "** Odometry Inputs **\r\n");
  AppendReport(report, "posL:  %lg\r\n", state.posL);
  AppendReport(report, "posR:  %lg\r\n", state.posR);
  AppendReport(report, "curVelL:  %lg\r\n", state.curVelL);
  AppendReport(report, "curVelR:  %lg\r\n\r\n", state.curVelR);
  AppendReport(report, "** Control Outputs **\r\n");
  AppendReport(report, "vL:  %lg\r\n", state.vL);
  AppendReport(report, "vR:  %lg\r\n", state.vR);
  AppendReport(report, "aL:  %lg\r\n", state.aL);
  AppendReport(report, "aR:  %lg\r\n", state.aR);
  AppendReport(report, "adL,adR:  %d  %d\r\n\r\n", state.adL, state.adR);
  AppendReport(report, "** Cartesian **\r\n");
  AppendReport(report, "x:  %0.2lf\r\n", state.x);
  AppendReport(report, "y:  %0.2lf\r\n", state.y);
  AppendReport(report, "theta:  %0.2lf\r\n", state.theta * kRadToDeg);
  AppendReport(report, "linear velocity:  %0.2lf\r\n", state.linearVelocity);
  AppendReport(report, "angular velocity:  %0.2lf\r\n\r\n", state.angularVelocity * kRadToDeg);
  AppendReport(report, "** Control Timing **\r\n");
  AppendReport(report, "dt_interval: %lg\r\n", state.dt_interval);
  AppendReport(report, "dt_control: %lg\r\n\r\n", state.dt_control);
  if (m_effective != nullptr) m_effective->Report(&state, report);

  ControlReport published;
  published.text = *report;
  published.step = m_steps;
  if (m_effective != nullptr) {
    published.controllerName = m_effective->Name();
    for (int i = 0; const char* name = m_effective->GetParameterName(i); ++i) {
      published.parameterNames.emplace_back(name);
    }
  }
  std::lock_guard lock(m_snapshotLock);
  m_report = std::move(published);
}

// A final status: the command ends, unless a reaction or the target re-finding ends instead.
void CRobot::Complete(RobotState& state) {
  const int avoidance = m_avoidance.load();
  if (avoidance == AS_TARGET_MARKING && state.status == RS_SUCCESS) {
    // The target has been re-found: the command goes on.
    Reacquire();
    m_avoidance.store(AS_NONE);
    m_effective = m_running;
    state.status = m_shared.status = RS_EXECUTING;
    Publish();
    return;
  }
  if (avoidance == AS_BUMP_REACTION) {
    m_avoidance.store(AS_NONE);
    if (m_bumpRetries.fetch_add(1) + 1 < kMaxBumpRetries) {
      state.status = m_shared.status = RS_EXECUTING;
      Publish();
      return;
    }
  }
  NotifyCompletion();
}

void CRobot::NotifyCompletion() {
  const bool commandRan = m_running != nullptr;
  const bool stillDriving = m_shared.status == RS_SUCCESS && Is(m_running, kMoveVw) &&
                            (m_shared.curVelL != 0.0 || m_shared.curVelR != 0.0);
  m_drivingSequence = stillDriving ? m_runningSequence : 0;
  m_running = nullptr;
  m_effective = nullptr;
  m_owner = {};
  if (commandRan) QueueCompletion(m_shared);
  m_runningSequence = 0;
  m_shared.status = RS_IDLE;
  m_shared.controller = nullptr;
  // The next command starts without this one's avoidance or collision reaction.
  ResetAvoidance();
  Publish();
}

// ---- the robot battery -----------------------------------------------------------------------

void CRobot::UpdateBattery() {
  double volts = 0.0;
  if (!m_hardware->GetBatteryVoltage(&volts)) return;
  m_battery.Update(volts, m_clock.TimerMs(), m_logBattery);
}

// ---- the debug window's requests -------------------------------------------------------------

void CRobot::ApplyRequests() {
  std::optional<std::string> controller;
  std::vector<ParameterRequest> parameters;
  {
    std::lock_guard lock(m_requestLock);
    controller = std::exchange(m_requestedController, std::nullopt);
    parameters = std::exchange(m_parameterRequests, {});
  }
  for (const ParameterRequest& request : parameters) {
    if (MotionController* target = m_controllers->GetByName(request.controller)) {
      target->SetParameter(request.name.c_str(), request.value.c_str());
    }
  }
  // A choice while nothing runs changes nothing; while a command runs, the chosen controller
  // carries it on, and a name that makes none ends it.
  if (!controller || m_running == nullptr) return;
  if (MotionController* chosen = m_controllers->GetByName(*controller)) {
    m_running = chosen;
    chosen->Start(&m_shared);
    return;
  }
  m_shared.status = RS_FAILED;
  NotifyCompletion();
  m_stopWheelsPending = true;
}

}  // namespace orvo::robot
