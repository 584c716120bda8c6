#pragma once
// Tells whether the camera picture changed between the two most recent frames: motion when
// more than `fraction` of the pixels changed their grey level by more than `threshold`.
// A positive decision restarts the frame count, so a second decision for the same frame is
// false and the next is possible after two more frames.
//
// Frames are added and decisions asked for by one camera thread at a time (under the caller's
// motion-target lock); fraction, threshold and the frame count are atomic, so the reset may
// come from another thread.

#include <atomic>

#include "vision/frame_view.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {

class MotionDetector {
 public:
  // The process-wide detector, made on first use.
  static MotionDetector* Instance();

  MotionDetector();
  virtual ~MotionDetector();
  MotionDetector(const MotionDetector&) = delete;
  MotionDetector& operator=(const MotionDetector&) = delete;

  void SetFraction(double fraction);  // share of the pixels that must change (0.2)
  void SetThreshold(int threshold);   // grey-level difference that counts (50)
  // Converts the frame to grey as the newest of the two. A frame of another size drops both
  // buffers and restarts the count; a frame whose buffers cannot be allocated is dropped
  // (and the count restarts).
  void AddFrame(const FrameView* frame);
  // True when motion was seen between the two newest frames.
  bool Detect();
  // Detection restarts from the next frame.
  void ResetFrameCount();
  int FrameCount() const { return m_frameCount.load(); }

 private:
  void Release();

  std::atomic<int> m_frameCount{0};
  std::atomic<double> m_fraction{0.2};
  std::atomic<int> m_threshold{50};
  int m_height = 0;
  int m_width = 0;
  Buffer<double> m_current;
  Buffer<double> m_previous;
};

}  // namespace orvo::vision
