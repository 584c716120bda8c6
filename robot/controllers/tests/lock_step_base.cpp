/*
 * Advances two simulated wheels and a virtual clock together, so a controller under test meets the
 * same states in each run. State() copies the simulation into a fresh record, the controller
 * writes wheel velocities into it, Send() keeps them as targets, and Run() moves the wheels toward
 * them. The accelerations a controller asks for are not used here; the ramp is fixed.
 */
#include "robot/controllers/tests/lock_step_base.h"

#include <algorithm>

namespace orvo::robot::testing {
namespace {

// Clamping at the target prevents overshoot: with a step of 0.07, 9.98 becomes 10.0 and not 10.05.
double Approach(double velocity, double target, double step) {
  return velocity < target ? std::min(velocity + step, target) : std::max(velocity - step, target);
}

}  // namespace

RobotState LockStepBase::State() const {
  RobotState state;
  state.timeStamp = m_clock.TimerMs();
  state.posL = m_positionL;
  state.posR = m_positionR;
  state.curVelL = m_velocityL;
  state.curVelR = m_velocityR;
  state.sentVelL = m_targetL;
  state.sentVelR = m_targetR;
  state.adL = state.adR = 255;
  state.x = m_odometry.X();
  state.y = m_odometry.Y();
  state.theta = m_odometry.Theta();
  state.linearVelocity = m_odometry.LinearVelocity();
  state.angularVelocity = m_odometry.AngularVelocity();
  state.wheelBase = kWheelBase;
  state.aL = std::max(5.0, m_velocityL);
  state.aR = std::max(5.0, m_velocityR);
  return state;
}

void LockStepBase::Send(double vL, double vR) {
  m_targetL = vL;
  m_targetR = vR;
}

void LockStepBase::Run(std::uint32_t ms) {
  for (std::uint32_t i = 0; i < ms; ++i) {
    m_velocityL = Approach(m_velocityL, m_targetL, kAcceleration * 0.001);
    m_velocityR = Approach(m_velocityR, m_targetR, kAcceleration * 0.001);
    m_positionL += m_velocityL * 0.001;
    m_positionR += m_velocityR * 0.001;
    m_clock.AdvanceMs(1);
  }
  const std::uint32_t now = m_clock.TimerMs();
  m_odometry.Update(m_positionL, now, m_positionR, now);
}

RobotState LockStepBase::Cycle(MotionController& controller, bool* sent) {
  // Taken before the wheels move, so the returned record holds the pose the controller decided on,
  // not the one after Run().
  RobotState state = State();
  const bool send = controller.Step(&state);
  if (send) Send(state.vL, state.vR);
  if (sent != nullptr) *sent = send;
  Run(kStepMs);
  return state;
}

std::vector<RobotState> LockStepBase::RunToEnd(MotionController& controller, int maxCycles) {
  std::vector<RobotState> states;
  for (int i = 0; i < maxCycles; ++i) {
    states.push_back(Cycle(controller));
    if (states.back().status >= RS_SUCCESS) break;
  }
  return states;
}

}  // namespace orvo::robot::testing
