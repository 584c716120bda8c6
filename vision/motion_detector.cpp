/*
 * Keeps the two newest frames as grey images and compares them pixel by pixel. AddFrame fills the
 * buffers and counts frames; Detect needs a count of at least 2 and sets it back to 0 after a
 * positive answer.
 */
#include "vision/motion_detector.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "vision/gray.h"

namespace orvo::vision {

MotionDetector* MotionDetector::Instance() {
  static MotionDetector instance;
  return &instance;
}

MotionDetector::MotionDetector() = default;
MotionDetector::~MotionDetector() = default;

void MotionDetector::SetFraction(double fraction) { m_fraction.store(fraction); }
void MotionDetector::SetThreshold(int threshold) { m_threshold.store(threshold); }
void MotionDetector::ResetFrameCount() { m_frameCount.store(0); }

void MotionDetector::Release() {
  m_current.reset();
  m_previous.reset();
  m_width = m_height = 0;
  m_frameCount.store(0);
}

void MotionDetector::AddFrame(const FrameView* frame) {
  if (frame == nullptr || !frame->Valid()) return;
  if (frame->width != m_width || frame->height != m_height) {
    Release();
    m_width = frame->width;
    m_height = frame->height;
  }
  if (!m_current) {
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_current = alloc_buffer<double>(n, false, "MotionDetector", "I");
    if (m_current) m_previous = alloc_buffer<double>(n, false, "MotionDetector", "I");
    if (!m_current || !m_previous) {
      // Also drops a lone first buffer, so a non-null m_current implies a non-null m_previous. The
      // size returns to 0, so the next frame tries the allocation again.
      Release();
      return;
    }
  } else {
    // The newest image becomes the previous one without copying, and the older buffer is
    // overwritten below.
    std::swap(m_current, m_previous);
  }
  rgb2gray(m_height, m_width, frame->bits, frame->stride, m_current.get());
  m_frameCount.fetch_add(1);
}

bool MotionDetector::Detect() {
  // After a single frame m_previous has not been written yet.
  if (m_frameCount.load() < 2 || !m_current) return false;
  const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  const double threshold = m_threshold.load();
  const double* current = m_current.get();
  const double* previous = m_previous.get();
  std::size_t changed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    changed += std::fabs(previous[i] - current[i]) > threshold ? 1 : 0;
  }
  // Strictly more: at 100 x 100 and 0.2, 2000 changed pixels are not motion, 2001 are.
  if (static_cast<double>(changed) > static_cast<double>(n) * m_fraction.load()) {
    m_frameCount.store(0);
    return true;
  }
  return false;
}

}  // namespace orvo::vision
