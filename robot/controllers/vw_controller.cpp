#include "robot/controllers/vw_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "robot/config_file.h"
#include "robot/controllers/parameter_text.h"

namespace orvo::robot {
namespace {

constexpr const char* kParameterNames[] = {"v,w", "v,w,av,aw"};

}  // namespace

VWController::VWController(const char* name, ConfigFile& config) : MotionController(name) {
  m_v = config.Read(config::kVwControllerV);
  m_w = config.Read(config::kVwControllerW) * config::kDegree;
  m_av = config.Read(config::kVwControllerAv);
  m_aw = config.Read(config::kVwControllerAw) * config::kDegree;
  m_active = m_av > 0.0 && m_aw > 0.0;
}

void VWController::SetVW(double v, double wDegrees, double av, double awDegrees) {
  std::lock_guard lock(m_lock);
  m_v = v;
  m_w = wDegrees * config::kDegree;
  m_av = std::max(av, kMinLinearAccel);
  m_aw = std::max(awDegrees * config::kDegree, kMinAngularAccel);
  m_active = true;
}

void VWController::Start(RobotState*) {}

bool VWController::Step(RobotState* state) {
  std::lock_guard lock(m_lock);
  if (!m_active) {
    state->status = RS_IDLE;
    return false;
  }
  state->status = RS_EXECUTING;
  m_half = state->wheelBase * 0.5;
  const double vCur = (state->curVelL + state->curVelR) * 0.5;
  const double wCur = (state->curVelR - state->curVelL) * 0.5 / m_half;
  const double dv = m_v - vCur;
  const double dw = m_w - wCur;
  const double vL = m_v - m_half * m_w;
  const double vR = m_v + m_half * m_w;
  // The profiles may still be near a target while the boards head for another one (a stop
  // right after a start): the target counts as reached only once the boards were told it.
  const bool told = state->sentVelL == vL && state->sentVelR == vR;
  const bool reached = std::fabs(dv) < kLinearTolerance && std::fabs(dw) < kAngularTolerance;
  if (reached && told) {
    m_active = false;  // the wheels run at the target: nothing more is sent
    state->status = RS_SUCCESS;
    return false;
  }
  if (reached) {
    // Nothing to accelerate for: the boards only learn the target.
    state->vL = vL;
    state->vR = vR;
    state->aL = state->aR = 0.0;
    return true;
  }
  if ((m_av == 0.0 && dv != 0.0) || (m_aw == 0.0 && dw != 0.0)) return false;
  const double tV = m_av != 0.0 ? std::fabs(dv / m_av) : 0.0;
  const double tW = m_aw != 0.0 ? std::fabs(dw / m_aw) : 0.0;
  const double t = std::max(tV, tW);
  if (t == 0.0) return false;
  state->vL = vL;
  state->vR = vR;
  state->aL = (vL - state->curVelL) / t;
  state->aR = (vR - state->curVelR) / t;
  return true;
}

const char* VWController::GetParameterName(int index) const {
  return ListedName(kParameterNames, index);
}

int VWController::SetParameter(const char* name, const char* text) {
  if (name == nullptr) return 0;
  // "v,w": the velocities double as the accelerations.
  const bool velocitiesOnly = std::strcmp(name, "v,w") == 0;
  if (!velocitiesOnly && std::strcmp(name, "v,w,av,aw") != 0) return 0;
  double values[4];
  if (!ParseParameterNumbers(text, std::span(values, velocitiesOnly ? 2 : 4))) {
    LogRefusedParameter(Name().c_str(), name, text);
    return 0;
  }
  if (velocitiesOnly) {
    SetVW(values[0], values[1], values[0], values[1]);
  } else {
    SetVW(values[0], values[1], values[2], values[3]);
  }
  return 1;
}

}  // namespace orvo::robot
