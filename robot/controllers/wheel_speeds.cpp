/*
 * Turns a wanted linear and angular velocity into wheel velocities and accelerations, and wraps
 * angles. SteerWheels passes the state's current wheel velocities to VWToWheels, which writes its
 * results into the same state. A false return has two causes, and SteerWheels then works out which
 * one applied.
 */
#include "robot/controllers/wheel_speeds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvo::robot {
namespace {

// |difference / acceleration|, 0 for an acceleration of 0 (the caller has refused a change).
double TimeFor(double difference, double acceleration) {
  return acceleration != 0.0 ? std::fabs(difference / acceleration) : 0.0;
}

}  // namespace

bool VWToWheels(double v, double w, double linearAccel, double angularAccel, double curVelL,
                double curVelR, double wheelBase, double* vL, double* vR, double* aL,
                double* aR) {
  // wheelBase must not be 0, since dw divides by half.
  const double half = wheelBase * 0.5;
  const double dv = v - (curVelL + curVelR) * 0.5;
  const double dw = w - (curVelR - curVelL) * 0.5 / half;
  if ((linearAccel == 0.0 && dv != 0.0) || (angularAccel == 0.0 && dw != 0.0)) return false;
  // With a base of 40, going from standstill to v = 20 and w = 1 at accelerations of 70 gives t =
  // 20/70, so vL = 0, vR = 40, aL = 0 and aR = 140.
  const double t = std::max(TimeFor(dv, linearAccel), TimeFor(dw, angularAccel));
  if (t == 0.0) return false;
  *vL = v - half * w;
  *vR = v + half * w;
  *aL = std::fabs((*vL - curVelL) / t);
  *aR = std::fabs((*vR - curVelR) / t);
  return true;
}

void SteerWheels(double v, double w, double linearAccel, double angularAccel,
                 RobotState* state) {
  if (VWToWheels(v, w, linearAccel, angularAccel, state->curVelL, state->curVelR,
                 state->wheelBase, &state->vL, &state->vR, &state->aL, &state->aR)) {
    return;
  }
  const double half = state->wheelBase * 0.5;
  // Uses the same expressions as dv and dw above, so this exact comparison agrees with the one
  // made there.
  const bool unchanged = v == (state->curVelL + state->curVelR) * 0.5 &&
                         w == (state->curVelR - state->curVelL) * 0.5 / half;
  if (!unchanged) return;
  state->vL = state->curVelL;
  state->vR = state->curVelR;
}

double WrapOnce(double angle) {
  if (angle > std::numbers::pi) return angle - 2.0 * std::numbers::pi;
  if (angle < -std::numbers::pi) return angle + 2.0 * std::numbers::pi;
  return angle;
}

double WrapAngle(double angle) {
  while (angle > std::numbers::pi) angle -= 2.0 * std::numbers::pi;
  while (angle <= -std::numbers::pi) angle += 2.0 * std::numbers::pi;
  return angle;
}

}  // namespace orvo::robot
