/*
 * Turns the robot in place by a commanded angle, working from the heading in each step's state.
 * SetRotation arms a turn and clears the progress of the last one; Step adds up heading changes,
 * compares the sum with the goal and steers by what remains. Stop disarms the turn, after which
 * Step reports idle and returns false until SetRotation is called again. The public methods that
 * touch the fields take m_lock, which is not recursive, so none of them may call another while
 * holding it.
 */
#include "robot/controllers/rotate2_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "robot/config_file.h"
#include "robot/controllers/parameter_text.h"
#include "robot/controllers/wheel_speeds.h"
#include "robot/hardware_log.h"
#include "robot/report_text.h"

namespace orvo::robot {
namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr const char* kParameterNames[] = {"maxVelocity", "accelFactor", "speedFactor",
                                           "turnFactor", "rotation"};

}  // namespace

Rotate2Controller::Rotate2Controller(const char* name, ConfigFile& config)
    : MotionController(name),
      m_maxW(config.Read(config::kRotateMaxVelocity)),
      m_turnFactor(config.Read(config::kRotateTurnFactor)),
      m_bearingThreshold(config.Read(config::kRotateBearingThreshold)) {
  const double rotation = config.Read(config::kRotation);
  if (rotation != 0.0) SetRotation(rotation);
}

void Rotate2Controller::SetRotation(double degrees) {
  std::lock_guard lock(m_lock);
  m_first = true;
  m_rotated = 0.0;
  m_lastTheta = 0.0;
  m_active = true;
  // With the scale, 90 degrees become 91, stored as about 1.588 rad.
  m_rotation = degrees * kTurnScale * config::kDegree;
  m_near = false;
  m_crossed = false;
  m_positiveSide = degrees > 0.0;
}

void Rotate2Controller::SetMaxW(double degreesPerSecond) {
  std::lock_guard lock(m_lock);
  m_maxW = degreesPerSecond * config::kDegree;
}

double Rotate2Controller::MaxW() const {
  std::lock_guard lock(m_lock);
  return m_maxW;
}

double Rotate2Controller::Rotation() const {
  std::lock_guard lock(m_lock);
  return m_rotation;
}

void Rotate2Controller::Start(RobotState* state) {
  std::lock_guard lock(m_lock);
  m_theta = state->theta;
}

// Runs inside Step with m_lock already held, so it must not lock again. A wheel running forward at
// 30 cm/s gets 30 cm/s^2 and stops in about a second; slower ones get the least value, 20.
bool Rotate2Controller::Stop(RobotState* state) {
  m_active = false;
  state->vL = state->vR = 0.0;
  state->aL = std::max(state->curVelL, kStopAccel);
  state->aR = std::max(state->curVelR, kStopAccel);
  state->status = RS_SUCCESS;
  return true;
}

bool Rotate2Controller::Step(RobotState* state) {
  std::lock_guard lock(m_lock);
  if (!m_active) {
    state->status = RS_IDLE;
    return false;
  }
  state->status = RS_EXECUTING;
  m_theta = state->theta;
  // The heading at arming time is unknown, so the first step takes its own heading as the
  // reference and counts no turn.
  if (m_first) {
    m_lastTheta = m_theta;
    m_first = false;
  }

  // ---- how far it has turned -----------------------------------------------------------------
  const double dtheta = WrapOnce(m_theta - m_lastTheta);
  m_lastTheta = m_theta;
  // WrapOnce brings a jump across +-pi back to the small real change; this holds while the robot
  // turns less than half a circle between two steps.
  m_rotated += dtheta;
  const double remaining = m_rotation - m_rotated;

  // ---- zones: near the end, and crossing the target ------------------------------------------
  m_near = std::fabs(remaining) < kNearZone;
  // Passing the target flips the side and sets m_crossed, which stays set until the next
  // SetRotation, so the low gain lasts for the rest of the turn.
  if (m_positiveSide && remaining < 0.0) {
    m_positiveSide = false;
    m_crossed = true;
  }
  if (!m_positiveSide && remaining > 0.0) {
    m_positiveSide = true;
    m_crossed = true;
  }
  if (m_near && std::fabs(remaining) < kStopZone) return Stop(state);

  // ---- angular velocity ----------------------------------------------------------------------
  double w = remaining * (m_crossed ? kSlowGain : m_maxW) / m_turnFactor;
  // Limits the size of w and keeps its sign. With maxW 1 and turnFactor 0.5, 0.25 rad remaining
  // gives 0.5 rad/s; after a crossing, -0.1 rad gives -0.07, which is raised to the least speed,
  // -0.087.
  w = w > 0.0 ? std::max(std::min(w, m_maxW), kMinSpeed)
              : std::min(std::max(w, -m_maxW), -kMinSpeed);
  SteerWheels(0.0, w, kAccel, kAccel, state);
  HwLog("-- Rotate2Controller v %0.4f, w %04f,  dist %0.4f\n", 0.0, w, remaining * kRadToDeg);
  return true;
}

void Rotate2Controller::Report(const RobotState*, std::string* text) {
  std::lock_guard lock(m_lock);
  // The angles are shown in radians, unlike the log line of Step, which gives the remaining angle
  // in degrees.
  AppendReport(text, "rotation:  %0.2lf\r\n", m_rotation);
  AppendReport(text, "rotated:  %lg\r\n", m_rotated);
  AppendReport(text, "turnFactor:  %lg\r\n", m_turnFactor);
  AppendReport(text, "bearingThreshold:  %lg\r\n", m_bearingThreshold);
}

const char* Rotate2Controller::GetParameterName(int index) const {
  return ListedName(kParameterNames, index);
}

int Rotate2Controller::SetParameter(const char* name, const char* text) {
  if (name == nullptr) return 0;
  const bool rotation = std::strcmp(name, "rotation") == 0;
  const bool maxVelocity = std::strcmp(name, "maxVelocity") == 0;
  const bool turnFactor = std::strcmp(name, "turnFactor") == 0;
  if (!rotation && !maxVelocity && !turnFactor) return 0;
  double value[1];
  // The turn factor divides the remaining angle: it must be above 0.
  if (!ParseParameterNumbers(text, value) || (turnFactor && !(value[0] > 0.0))) {
    LogRefusedParameter(Name().c_str(), name, text);
    return 0;
  }
  // Handled before the lock below, because SetRotation takes m_lock itself and would deadlock
  // under it.
  if (rotation) {
    SetRotation(value[0]);
    return 1;
  }
  // The value goes in as typed, so maxVelocity is in rad/s here, while SetMaxW converts from
  // degrees/s.
  std::lock_guard lock(m_lock);
  (maxVelocity ? m_maxW : m_turnFactor) = value[0];
  return 1;
}

}  // namespace orvo::robot
