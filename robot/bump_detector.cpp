/*
 * Judges whether the moving robot is stuck by comparing edge images of the camera picture.
 * AddFrame turns a frame into a binary edge image and stores it in a ring of five; Detect compares
 * the newest image with the oldest and restarts the frame count after a hit. Both work on the
 * ring, its two indices and the count under one mutex, so the camera and control threads need no
 * agreed order of calls.
 */
#include "robot/bump_detector.h"

#include <algorithm>
#include <cstring>

#include "robot/robot.h"
#include "vision/gradient.h"
#include "vision/gray.h"
#include "vision/local_stats.h"
#include "vision/mat_kernels.h"

namespace orvo::robot {
namespace {

constexpr const char* kOwner = "BumpDetector";
// The list must grow with kHistory: an array with too few initialisers still compiles, and the
// remaining names would be null.
constexpr const char* kRingNames[BumpDetector::kHistory] = {"B[0]", "B[1]", "B[2]", "B[3]",
                                                            "B[4]"};

}  // namespace

BumpDetector* BumpDetector::Instance() {
  static BumpDetector instance;
  return &instance;
}

BumpDetector::BumpDetector() = default;
BumpDetector::~BumpDetector() = default;

void BumpDetector::AttachRobot(CRobot* robot) {
  std::lock_guard lock(m_lock);
  m_robot = robot;
}

void BumpDetector::SetWheelSource(WheelSource source) {
  std::lock_guard lock(m_lock);
  m_wheels = std::move(source);
}

void BumpDetector::SetEnabled(bool on) {
  m_enabled.store(on);
  CRobot* robot = nullptr;
  {
    std::lock_guard lock(m_lock);
    robot = m_robot;
  }
  // Called after the lock is dropped, so that the robot's code does not run with the non-recursive
  // mutex held. The robot must outlive a SetEnabled in progress.
  if (robot != nullptr) robot->ResetBumpRetries();
}

int BumpDetector::FrameCount() const {
  std::lock_guard lock(m_lock);
  return m_frameCount;
}

int BumpDetector::LastDifference() const {
  std::lock_guard lock(m_lock);
  return m_lastDifference;
}

void BumpDetector::Release() {
  m_grey.reset();
  m_magnitude.reset();
  m_work.reset();
  for (auto& image : m_ring) image.reset();
  m_allocated = false;
}

bool BumpDetector::Allocate(int rows, int columns) {
  const auto size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  m_grey = vision::alloc_buffer<double>(size, true, kOwner, "grey image");
  m_magnitude = vision::alloc_buffer<double>(size, true, kOwner, "magnitude image");
  m_work = vision::alloc_buffer<double>(size, true, kOwner, "work image");
  bool complete = m_grey && m_magnitude && m_work;
  for (int j = 0; j < kHistory; ++j) {
    m_ring[j] = vision::alloc_buffer<int>(size, true, kOwner, kRingNames[j]);
    complete = complete && m_ring[j];
  }
  m_ringIndex = m_previousRingIndex = 0;
  m_allocated = complete;
  return complete;
}

void BumpDetector::AddFrame(const vision::FrameView& frame) {
  if (!frame.Valid()) return;
  std::lock_guard lock(m_lock);
  double left = 0.0;
  double right = 0.0;
  // A wheel source runs with m_lock held and must not call the detector. With neither source nor
  // robot both speeds stay 0 and the frame is dropped.
  if (m_wheels) {
    m_wheels(&left, &right);
  } else if (m_robot != nullptr) {
    const RobotState state = m_robot->GetState();
    left = state.curVelL;
    right = state.curVelR;
  }
  // Frames of a standing robot are not used.
  if (left == 0.0 && right == 0.0) return;

  const int rows = frame.height;
  const int columns = frame.width;
  if (rows != m_rows || columns != m_columns) {
    Release();
    m_rows = rows;
    m_columns = columns;
    // The new ring holds empty images, which would match any frame: five frames of the new
    // size are needed before a comparison.
    m_frameCount = 0;
  }
  // A failed allocation is tried again with the next frame; until then no frame is used.
  if (!m_allocated && !Allocate(rows, columns)) return;

  vision::rgb2gray(rows, columns, frame.bits, frame.stride, m_grey.get());
  // The gradient writes only the interior: the border stays 0 rather than keeping the last
  // frame's pruned edges.
  std::fill_n(m_magnitude.get(), static_cast<std::size_t>(rows) * columns, 0.0);
  vision::gradient_image(rows, columns, m_grey.get(), 1, m_magnitude.get(), m_work.get());
  vision::mat_max(rows, columns, m_magnitude.get(), 0, &m_maximum);
  if (m_maximum < kNoiseFloor) return;

  // The frame is stored in the slot m_ringIndex named, and m_ringIndex moves on to the oldest
  // image. The fifth frame goes into B[4] while m_ringIndex wraps to 0, where the first frame
  // lies. Frames rejected above leave ring and count untouched.
  m_previousRingIndex = m_ringIndex;
  m_ringIndex = (m_ringIndex + 1) % kHistory;
  m_frameCount += 1;
  m_edgeLevel = kEdgeFraction * m_maximum;
  // With a maximum of 40 the edge level is 20. Pruning then writes into m_magnitude, so the
  // gradients are lost from there on.
  vision::mat_thr(rows, columns, m_magnitude.get(), m_edgeLevel, vision::kGreaterEqual,
                  m_work.get(), &m_edgeCount);
  vision::prune_isolated(rows, columns, m_work.get(), kPruneRows, kPruneColumns, kPruneMinimum,
                         m_magnitude.get());
  int ones = 0;
  vision::mat_thr_di(rows, columns, m_magnitude.get(), 0.0, vision::kGreater,
                     m_ring[m_previousRingIndex].get(), &ones);
}

bool BumpDetector::Detect() {
  std::lock_guard lock(m_lock);
  if (m_frameCount < kHistory || !m_allocated) return false;
  int count = 0;
  vision::sloppy_xor(m_rows, m_columns, m_ring[m_ringIndex].get(),
                     m_ring[m_previousRingIndex].get(), kCompareRows, kCompareColumns, &count);
  m_lastDifference = count;
  // At the default threshold of 50, a count of 49 is a hit and 50 is not. Zeroing the count is
  // enough: five new frames overwrite the whole ring before the next comparison.
  if (count < m_threshold.load()) {
    m_frameCount = 0;
    return true;
  }
  return false;
}

}  // namespace orvo::robot
