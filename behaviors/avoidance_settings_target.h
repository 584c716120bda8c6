#pragma once
// What a behaviour sets in the visual obstacle detector before its move: the channels of the
// avoidance method and the tolerance. The obstacle detector implements it.

namespace orvo::behaviors {

class AvoidanceSettingsTarget {
 public:
  virtual ~AvoidanceSettingsTarget() = default;
  // Differences in colour: the intensity channel and the two colour-difference channels.
  virtual void UseColorMethod() = 0;
  // Differences in intensity: the intensity channel alone.
  virtual void UseIntensityMethod() = 0;
  // The tolerance of every channel (a multiple of the frame's median deviation).
  virtual void SetTolerance(double tolerance) = 0;
};

}  // namespace orvo::behaviors
