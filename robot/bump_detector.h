#pragma once
// The collision detector. The robot has no bumper: while the wheels are commanded to move, the
// edges of the camera picture should change from frame to frame, so when the edge image of the
// newest frame is almost the same as that of four frames earlier, the robot is taken to be
// stuck against something.
//
// Per frame (AddFrame, vision camera thread, only while the wheels are commanded to move): grey
// image, gradient magnitude, edges at half the frame's strongest gradient, isolated edge pixels
// removed (fewer than 3 in their 5 x 5 box), the result kept in a ring of five binary images.
// Detect (control thread, once per step) counts the newest image's edge pixels with no edge
// within one pixel in the image of four frames before; a count below the threshold is a
// collision, after which five new frames are needed for the next one.
//
// Frames whose strongest gradient lies below kNoiseFloor (a dark or featureless picture, where
// every pixel would count as an edge and any two frames would match) are not used: they would
// report collisions whatever the robot does. A frame whose images could not be allocated is
// skipped as well.
//
// A process-wide instance (Instance) fed by the camera side; tests make their own. AddFrame and
// Detect hold the detector's mutex; the switches are atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "robot/robot_sensors.h"
#include "vision/frame_view.h"
#include "vision/safe_alloc.h"

namespace orvo::robot {

class CRobot;

class BumpDetector final : public CollisionSensor {
 public:
  static constexpr int kHistory = 5;
  static constexpr double kEdgeFraction = 0.5;
  static constexpr int kPruneMinimum = 3;
  static constexpr int kPruneRows = 5;
  static constexpr int kPruneColumns = 5;
  static constexpr int kCompareRows = 3;
  static constexpr int kCompareColumns = 3;
  static constexpr double kDefaultThreshold = 50.0;
  // Strongest gradient magnitude [grey levels per pixel] a frame needs to be used.
  static constexpr double kNoiseFloor = 2.0;

  // The commanded wheel velocities [cm/s], left and right.
  using WheelSource = std::function<void(double* left, double* right)>;

  static BumpDetector* Instance();

  BumpDetector();
  ~BumpDetector() override;
  BumpDetector(const BumpDetector&) = delete;
  BumpDetector& operator=(const BumpDetector&) = delete;

  // The robot core whose wheel velocities gate AddFrame and whose collision reactions
  // SetEnabled resets; null detaches (frames are then not used).
  void AttachRobot(CRobot* robot);
  // For tests: the wheel velocities from elsewhere (replaces the robot's).
  void SetWheelSource(WheelSource source);

  void SetEnabled(bool on);
  bool IsEnabled() const override { return m_enabled.load(); }
  void SetThreshold(double threshold) { m_threshold.store(threshold); }
  double GetThreshold() const { return m_threshold.load(); }

  // One camera frame (24-bit, bottom-up rows).
  void AddFrame(const vision::FrameView& frame);
  // True once when the robot is stuck (at most once per five frames used).
  bool Detect() override;

  // Last frame's figures, for display and tests.
  int FrameCount() const;
  int LastDifference() const;  // the count of the last Detect that compared (-1: none)

 private:
  bool Allocate(int rows, int columns);
  void Release();

  std::atomic<bool> m_enabled{false};
  std::atomic<double> m_threshold{kDefaultThreshold};

  mutable std::mutex m_lock;
  CRobot* m_robot = nullptr;
  WheelSource m_wheels;
  int m_rows = 0;
  int m_columns = 0;
  int m_frameCount = 0;
  int m_ringIndex = 0;
  int m_previousRingIndex = 0;
  double m_maximum = 0.0;
  double m_edgeLevel = 0.0;
  int m_edgeCount = 0;
  int m_lastDifference = -1;
  bool m_allocated = false;
  vision::Buffer<double> m_grey;
  vision::Buffer<double> m_magnitude;
  vision::Buffer<double> m_work;
  vision::Buffer<int> m_ring[kHistory];
};

}  // namespace orvo::robot
