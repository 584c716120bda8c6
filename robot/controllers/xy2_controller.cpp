/*
 * Drives the base to a point by feedback: a Step with a target compares the state's pose with it
 * and writes new wheel velocities through SteerWheels. SetTarget and SetTargetAbs fix the point at
 * once, while DriveDistance leaves that to the first Step; all three go through Arm, which resets
 * the progress kept for the previous target. Once the target is near or passed, Stop clears it and
 * later steps report idle. Start comes before SetTarget when the point is meant relative to the
 * current pose.
 */
#include "robot/controllers/xy2_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "robot/config_file.h"
#include "robot/controllers/parameter_text.h"
#include "robot/controllers/wheel_speeds.h"
#include "robot/hardware_log.h"
#include "robot/report_text.h"
#include "robot/target_record.h"

namespace orvo::robot {
namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr const char* kParameterNames[] = {"maxVelocity", "accelFactor", "speedFactor",
                                           "turnFactor", "target(x,y)"};

}  // namespace

XY2Controller::XY2Controller(const char* name, ConfigFile& config, TargetRecord& targetRecord)
    : MotionController(name),
      m_targetRecord(targetRecord),
      m_maxV(config.Read(config::kGotoXyMaxVelocity)),
      m_minV(config.Read(config::kGotoXyMinVelocity)),
      m_maxW(config.Read(config::kGotoXyMaxW)),
      m_stopThreshold(config.Read(config::kGotoXyStopThreshold)),
      m_bearingThreshold(config.Read(config::kGotoXyBearingThreshold)) {
  // No pose is recorded yet, so x0, y0 and theta0 are still 0 and SetTarget takes the configured
  // point unchanged as odometry coordinates.
  const double x = config.Read(config::kTargetX);
  const double y = config.Read(config::kTargetY);
  if (x != 0.0 || y != 0.0) SetTarget(x, y, false);
}

void XY2Controller::Arm(bool hasTarget, bool distanceMode, bool backward) {
  m_hasTarget = hasTarget;
  m_distanceMode = distanceMode;
  m_backward = backward;
  m_aheadSeen = false;
  m_missCount = 0;
  // A new target forgets how close the robot came to the previous one.
  m_minDistance = 1.0e12;
}

void XY2Controller::SetTarget(double x, double y, bool backward) {
  // Rotates the point by the recorded heading, then shifts it by the recorded position. From pose
  // (100, 50) heading 90 degrees, the point (30, 0) becomes (100, 80).
  m_tx = std::cos(m_theta0) * x - std::sin(m_theta0) * y + m_x0;
  m_ty = std::sin(m_theta0) * x + std::cos(m_theta0) * y + m_y0;
  Arm(true, false, y != 0.0 ? false : backward);
  m_targetRecord.Set(m_tx, m_ty);
}

void XY2Controller::SetTargetAbs(double x, double y) {
  m_tx = x;
  m_ty = y;
  Arm(true, false, false);
  m_targetRecord.Set(x, y);
}

void XY2Controller::DriveDistance(double d, bool backward) {
  m_driveDistance = d;
  // With no target set but distance mode on, the next Step computes the point from the pose it is
  // given.
  Arm(false, true, backward);
}

void XY2Controller::SetSpeeds(double maxV, double maxWDegrees) {
  if (maxV != 0.0) m_maxV = maxV;
  if (maxWDegrees != 0.0) m_maxW = maxWDegrees * config::kDegree;
}

void XY2Controller::Start(RobotState* state) {
  m_x0 = state->x;
  m_y0 = state->y;
  m_theta0 = state->theta;
}

bool XY2Controller::Stop(RobotState* state) {
  // Idle until the next set-up: a finished distance is not driven again.
  m_hasTarget = false;
  m_distanceMode = false;
  state->vL = state->vR = 0.0;
  // The current speed doubles as the deceleration: a wheel running forwards at 60 gets 60 and
  // needs one second to stand still, one at 10 gets the floor of 20 and needs half a second.
  state->aL = std::max(state->curVelL, kStopAccel);
  state->aR = std::max(state->curVelR, kStopAccel);
  state->status = RS_SUCCESS;
  return true;
}

bool XY2Controller::Step(RobotState* state) {
  // ---- target ------------------------------------------------------------------------------
  if (m_distanceMode && !m_hasTarget) {
    // The point is fixed along the heading of the first step.
    m_tx = state->x + std::cos(state->theta) * m_driveDistance;
    m_ty = state->y + std::sin(state->theta) * m_driveDistance;
    m_targetRecord.Set(m_tx, m_ty);
    // Distance mode stays on, so this flag is what keeps later steps from moving the point ahead
    // of the robot again.
    m_hasTarget = true;
  }
  // An idle step leaves the wheel outputs and the recorded pose as they are.
  if (!m_hasTarget) {
    state->status = RS_IDLE;
    return false;
  }
  state->status = RS_EXECUTING;
  const double dx = m_tx - state->x;
  const double dy = m_ty - state->y;
  // Refreshing the pose makes a SetTarget between two steps relative to where the robot was in the
  // last one, not to where it started.
  m_x0 = state->x;
  m_y0 = state->y;
  m_theta0 = state->theta;
  HwLog("-- XY2Controller x,y: %0.2f,%0.2f    tx,ty: %0.2f,%0.2f\n", state->x, state->y, m_tx,
        m_ty);

  // ---- distance, bearing and the stop --------------------------------------------------------
  m_distance = std::sqrt(dx * dx + dy * dy);
  // Driving backward turns the reference by half a turn, so the bearing is 0 when the rear faces
  // the target. A single wrap is enough while theta lies within (-pi, pi]: a direction of -170
  // degrees at heading 170 gives -340, which wraps to 20.
  m_bearing = WrapOnce(std::atan2(dy, dx) - state->theta - (m_backward ? std::numbers::pi : 0.0));
  const bool ahead = std::fabs(m_bearing) < std::numbers::pi / 2;
  // Stays set until the next Arm. Without it, a target that starts close behind the robot would
  // count as passed before the robot had turned towards it.
  if (ahead) m_aheadSeen = true;
  HwLog("-- XY2Controller distance: %0.2lf   minDistance: %0.2lf   stopThreshold: %0.2lf\n",
        m_distance, m_minDistance, m_stopThreshold);
  // m_minDistance does not include this step yet, so the first step after Arm, with 1.0e12 still
  // in place, cannot count as passed.
  const bool passed =
      m_minDistance < kPassedWithin && std::fabs(m_bearing) > std::numbers::pi / 2 && m_aheadSeen;
  if (passed || m_distance < m_stopThreshold) return Stop(state);
  m_minDistance = std::min(m_minDistance, m_distance);

  // ---- velocities --------------------------------------------------------------------------
  double v = m_distance / kFullSpeedDistance * m_maxV;
  // Both speeds are proportional before the limits: 25 cm away gives half of maxV, 15 degrees off
  // gives half of maxW.
  double w = m_bearing / kFullTurnBearing * m_maxW;
  if (m_backward) v = -v;
  // std::clamp needs its lower bound not above the upper one, so the larger of minV and maxV
  // serves as the limit; a minV set above maxV wins. The backward range is the mirror image.
  v = v >= 0.0 ? std::clamp(v, m_minV, std::max(m_minV, m_maxV))
               : std::clamp(v, -std::max(m_minV, m_maxV), -m_minV);
  w = std::clamp(w, -std::fabs(m_maxW), std::fabs(m_maxW));
  // Close in, a small sideways error makes a large bearing: 5 cm to the side at 10 cm ahead is
  // already about 27 degrees.
  if (m_distance < kNoSteeringDistance) w = 0.0;
  HwLog("-- XY2Controller v,w: %0.3lf, %0.3lf  distance: %0.3lf  heading: %0.3f  bearing: "
        "%0.3lf\n",
        v, w, m_distance, state->theta * kRadToDeg, m_bearing * kRadToDeg);
  SteerWheels(v, w, kAccel, kAccel, state);
  return true;
}

void XY2Controller::Report(const RobotState*, std::string* text) {
  AppendReport(text, "velocity:  %lg\r\n", 0.0);
  // Distance and bearing are those of the last step that had a target, and 0 before the first one.
  AppendReport(text, "distance:  %lg\r\n", m_distance);
  AppendReport(text, "bearing:  %lg\r\n", m_bearing * kRadToDeg);
  AppendReport(text, "x:  %0.2lf\r\n", m_tx);
  AppendReport(text, "y:  %0.2lf\r\n\r\n", m_ty);
  AppendReport(text, "maxV:  %lg\r\n", m_maxV);
  AppendReport(text, "minV:  %lg\r\n", m_minV);
  AppendReport(text, "maxW:  %lg\r\n", m_maxW);
  AppendReport(text, "stopThreshold:  %lg\r\n", m_stopThreshold);
  AppendReport(text, "missCount:  %d\r\n\r\n", m_missCount);
}

const char* XY2Controller::GetParameterName(int index) const {
  return ListedName(kParameterNames, index);
}

int XY2Controller::SetParameter(const char* name, const char* text) {
  if (name == nullptr) return 0;
  if (std::strcmp(name, "target(x,y)") == 0) {
    double point[2];
    if (!ParseParameterNumbers(text, point)) {
      LogRefusedParameter(Name().c_str(), name, text);
      return 0;
    }
    // Taken relative to the recorded pose and driven forward, replacing whatever target or
    // distance was active.
    SetTarget(point[0], point[1], false);
    return 1;
  }
  double* field = std::strcmp(name, "maxV") == 0   ? &m_maxV
                  : std::strcmp(name, "minV") == 0 ? &m_minV
                  : std::strcmp(name, "maxW") == 0 ? &m_maxW
                                                   : nullptr;
  if (field == nullptr) return 0;
  double value[1];
  // The field is written only after the text has parsed, so refused text leaves the old value in
  // force.
  if (!ParseParameterNumbers(text, value)) {
    LogRefusedParameter(Name().c_str(), name, text);
    return 0;
  }
  *field = value[0];
  return 1;
}

}  // namespace orvo::robot
