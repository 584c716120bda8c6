/*
 * Turns pairs of wheel counter readings into the movement of a round body on a plane and stops it
 * at walls and boxes. Update takes the difference from the previous readings, lets WheelTravel
 * turn it into centimetres, and asks Clearance whether the new place would overlap something. The
 * previous readings carry over between calls, so the first Update after construction or Place only
 * records them. The room is held by reference and must outlive the body.
 */
#include "sim/world/robot_body.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "platform/ini_profile.h"
#include "platform/number_text.h"
#include "robot/config_keys.h"

namespace orvo::sim::world {
namespace {

// A wheel cannot cover this much in one update; a jump this large is a board reset.
constexpr double kResetJumpCm = 50.0;

// The text "_null_" counts as unset, just like a missing key, so both lead to the key's fallback.
std::optional<std::string> ConfigValue(const platform::IniDocument& document,
                                       const robot::ConfigKey<double>& key) {
  auto value = document.Get(key.section, key.key);
  if (!value || *value == "_null_") return std::nullopt;
  return value;
}

double ReadDouble(const platform::IniDocument& document, const robot::ConfigKey<double>& key) {
  const auto value = ConfigValue(document, key);
  return value ? platform::ParseDouble(*value) : key.fallback;
}

int ReadInt(const platform::IniDocument& document, const robot::ConfigKey<int>& key) {
  auto value = document.Get(key.section, key.key);
  if (!value || *value == "_null_") return key.fallback;
  return platform::ParseInt(*value);
}

double SegmentDistance(Vec2 a, Vec2 b, double x, double y) {
  const double ex = b.x - a.x;
  const double ey = b.y - a.y;
  const double length2 = ex * ex + ey * ey;
  // A segment of zero length would divide by zero; f = 0 measures to its single point instead.
  // Clamping keeps the foot of the perpendicular on the segment: from (0,0) to (10,0), the point
  // (13,4) gives f = 1.3, clamped to 1, and a distance of 5.
  double f = length2 > 0 ? ((x - a.x) * ex + (y - a.y) * ey) / length2 : 0;
  f = std::clamp(f, 0.0, 1.0);
  return std::hypot(x - (a.x + f * ex), y - (a.y + f * ey));
}

}  // namespace

// Every field is overwritten, so a missing key yields the fallback of its config key, not the
// member's initializer.
BodyGeometry BodyGeometry::FromConfig(const std::string& path) {
  namespace config = robot::config;
  const platform::IniDocument document = platform::ReadProfileDocument(path);
  BodyGeometry geometry;
  geometry.leftFactor = ReadDouble(document, config::kLeftMotorPositionFactor);
  geometry.rightFactor = ReadDouble(document, config::kRightMotorPositionFactor);
  geometry.wheelBase = ReadDouble(document, config::kWheelBase);
  geometry.leftBoard = ReadInt(document, config::kLeftMotorBoard);
  geometry.rightBoard = ReadInt(document, config::kRightMotorBoard);
  return geometry;
}

RobotBody::RobotBody(const World& world, const BodyGeometry& geometry, const WheelSlip& slip)
    : m_world(world), m_geometry(geometry), m_slip(slip), m_random(slip.seed) {
  m_pose = world.start;
}

// Dropping the reference keeps counts made before the next Update from moving the robot away from
// its new place. The noise generator is not reseeded.
void RobotBody::Place(const Pose& pose) {
  m_pose = pose;
  m_haveReference = false;
  m_blocked = false;
}

// Factor and counts carry the same sign for forward travel: -1711 counts at factor -1711 are 1 cm,
// or 0.9 cm with a slip of 0.1. A wheel that did not move draws no random number, so standing
// still does not shift the noise sequence.
double RobotBody::WheelTravel(double counts, double factor) {
  if (factor == 0) return 0;
  double cm = counts / factor;
  cm *= 1.0 - m_slip.slip;
  if (m_slip.noise > 0 && cm != 0) cm *= 1.0 + m_slip.noise * m_normal(m_random);
  return cm;
}

double RobotBody::Clearance(double x, double y) const {
  // In a room without walls and boxes this stays infinite, so nothing blocks a move.
  double nearest = std::numeric_limits<double>::infinity();
  for (const Wall& wall : m_world.walls) {
    nearest = std::min(nearest, SegmentDistance(wall.from, wall.to, x, y));
  }
  for (const Box& box : m_world.boxes) {
    const auto corners = box.Corners();
    for (int k = 0; k < 4; ++k) {
      nearest = std::min(nearest, SegmentDistance(corners[k], corners[(k + 1) % 4], x, y));
    }
    // Inside a box counts as deep in it.
    const double c = std::cos(box.heading);
    const double s = std::sin(box.heading);
    // Rotates the point into the box's own axes, where the inside test is a plain comparison with
    // half the width and depth. At the centre of a lone 40 by 40 box the nearest edge is 20 cm
    // away, so the result is -20 before the radius is taken off.
    const double lx = (x - box.center.x) * c + (y - box.center.y) * s;
    const double ly = -(x - box.center.x) * s + (y - box.center.y) * c;
    if (std::abs(lx) < box.size.x / 2 && std::abs(ly) < box.size.y / 2) nearest = -nearest;
  }
  return nearest - m_world.robotRadius;
}

bool RobotBody::Update(std::int32_t leftCounts, std::int32_t rightCounts) {
  if (!m_haveReference) {
    m_haveReference = true;
    m_lastLeft = leftCounts;
    m_lastRight = rightCounts;
    return true;
  }
  // Positions are 32-bit and wrap around.
  const auto step = [](std::int32_t now, std::int32_t before) {
    // Subtracting as unsigned avoids signed overflow: from 2147483647 to -2147483648 is a step of
    // +1.
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                         static_cast<std::uint32_t>(before)));
  };
  const double leftCounted = step(leftCounts, m_lastLeft);
  const double rightCounted = step(rightCounts, m_lastRight);
  // Stored before the jump test, so that after a board reset the next update measures from the new
  // positions instead of seeing the same jump again.
  m_lastLeft = leftCounts;
  m_lastRight = rightCounts;
  // At 1711 counts per cm the limit is 85550 counts. A larger step leaves the pose and the blocked
  // flag as they were.
  if (std::abs(leftCounted / m_geometry.leftFactor) > kResetJumpCm ||
      std::abs(rightCounted / m_geometry.rightFactor) > kResetJumpCm) {
    return true;
  }
  const double dL = WheelTravel(leftCounted, m_geometry.leftFactor);
  const double dR = WheelTravel(rightCounted, m_geometry.rightFactor);
  const double ds = (dL + dR) / 2;
  const double dTheta = (dR - dL) / m_geometry.wheelBase;
  // Moves along the heading halfway through the turn, which approximates the arc. With dL = 9 and
  // dR = 11, ds is 10 cm and dTheta is 2/38, about 0.053 rad.
  const double x = m_pose.x + std::cos(m_pose.theta + dTheta / 2) * ds;
  const double y = m_pose.y + std::sin(m_pose.theta + dTheta / 2) * ds;
  double theta = m_pose.theta + dTheta;
  theta = std::remainder(theta, 2 * std::numbers::pi);

  const double before = Clearance(m_pose.x, m_pose.y);
  const double after = Clearance(x, y);
  // Comparing with the present clearance lets a robot that already overlaps something back out:
  // from -3 a move to -2 is made, one to -4 is not. A blocked move loses its whole translation,
  // without sliding along the wall, but keeps its turn.
  m_blocked = after < 0 && after < before;
  if (!m_blocked) {
    m_pose.x = x;
    m_pose.y = y;
  }
  m_pose.theta = theta;
  return !m_blocked;
}

}  // namespace orvo::sim::world
