#pragma once
// One axis of a motion processor as the motor boards use it: a profile generator in velocity
// contouring mode, stepped once per servo cycle of 150 us.
//
// Units are the processor's: positions in counts, velocities in counts per cycle and
// accelerations in counts per cycle squared, both as 16.16 fixed point (x 65536). Each cycle the
// commanded velocity moves toward the target velocity by at most the acceleration while its
// magnitude grows and by at most the deceleration while it shrinks (never past zero in one
// step), then the commanded position advances by the new velocity.
//
// Profile mode, velocity, acceleration, deceleration and motor command are double-buffered:
// the Set commands write the buffer and Update copies it into the active registers. Only
// profile mode 1 (velocity contouring) moves the axis; in any other mode it stands still.

#include <cstdint>

namespace orvo::sim {

class MotionAxis {
 public:
  static constexpr int kCycleMicroseconds = 150;
  static constexpr std::uint16_t kVelocityContouring = 1;

  struct Registers {
    std::uint16_t profileMode = 0;
    std::int32_t velocity = 0;       // counts/cycle x 65536
    std::uint32_t acceleration = 0;  // counts/cycle^2 x 65536
    std::uint32_t deceleration = 0;
    std::int16_t motorCommand = 0;
  };

  // Number of whole cycles from time 0 to `ms`.
  static std::uint64_t CyclesAt(std::uint64_t ms) { return ms * 1000 / kCycleMicroseconds; }

  Registers& Buffered() { return m_buffered; }
  const Registers& Buffered() const { return m_buffered; }
  const Registers& Active() const { return m_active; }

  void Update() { m_active = m_buffered; }
  void Step(std::uint64_t cycles);
  // Power-on state: every register 0, the axis at rest at position 0.
  void Reset() { *this = MotionAxis(); }

  std::int32_t CommandedPosition() const;  // counts (32-bit, wrapping)
  std::int32_t CommandedVelocity() const;  // counts/cycle x 65536

 private:
  Registers m_buffered;
  Registers m_active;
  std::int64_t m_position = 0;  // counts x 65536
  std::int64_t m_velocity = 0;  // counts/cycle x 65536
};

}  // namespace orvo::sim
