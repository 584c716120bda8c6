#pragma once
// The velocity-to-wheel conversion of the two-wheeled base.
//
// A wanted linear velocity v [cm/s] and angular velocity w [rad/s, positive = counter-clockwise]
// become wheel velocities vL = v - (b/2) w and vR = v + (b/2) w (b: the wheel base [cm]). The
// accelerations are chosen so that both wheels reach their new velocities at the same time t:
// t is the longer of the times that the linear and the angular change need at the given
// accelerations,
//   t = max(|dv / linearAccel|, |dw / angularAccel|),
//   dv = v - (curVelL + curVelR) / 2,  dw = w - (curVelR - curVelL) / b,
// and each wheel accelerates by |(its new velocity - its current one) / t| [cm/s^2].

#include "robot/robot_state.h"

namespace orvo::robot {

// False, leaving the outputs untouched, when nothing has to change (t = 0) or a change is asked
// of an acceleration of 0.
bool VWToWheels(double v, double w, double linearAccel, double angularAccel, double curVelL,
                double curVelR, double wheelBase, double* vL, double* vR, double* aL, double* aR);

// VWToWheels into the state's outputs (vL, vR, aL, aR) from its current wheel velocities. When
// nothing has to change, the outputs keep the wheels at the velocities they run at, rather
// than leaving the stop that the control cycle preset; when a change would need an
// acceleration of 0, the preset stays.
void SteerWheels(double v, double w, double linearAccel, double angularAccel, RobotState* state);

// Brings an angle [rad] into (-pi, pi] by adding or subtracting 2 pi once.
double WrapOnce(double angle);

// Brings any angle [rad] into (-pi, pi] by repeated adding or subtracting of 2 pi.
double WrapAngle(double angle);

}  // namespace orvo::robot
