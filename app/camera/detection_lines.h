#pragma once
// The detection list's line for an object event (list 1111), on the robot and on a controlling
// PC alike: "%s (%d/%d %d%%) (%d,%d,%3.1f %s)" with the name, matched and total keypoints, the
// match percentage, the outline's centre and the estimated distance in the entry's unit, or
// "%s (%d/%d %d%%) (%d,%d)" when there is no distance. Sizes and diagonals are computed in 64
// bits; a total of 0 gives 0 % and a zero diagonal no distance.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/camera/detection_event.h"
#include "app/objects/object_library.h"

namespace orvo::app {

struct ObjectEventGeometry {
  std::int64_t centreX = 0;
  std::int64_t centreY = 0;
  std::int64_t squaredDiagonal = 0;
  int percent = 0;
};
ObjectEventGeometry GeometryOf(const DetectionEvent& event);

// The entry's estimated distance for a squared outline diagonal (0: none).
using DistanceEstimate = std::function<float(const CObjectLibraryEntry*, int squaredDiagonal)>;

// The line of an object event whose library entry exists (entry = count - tag - 1); nullopt
// for other events and unknown entries.
std::optional<std::string> DetectionListLine(const DetectionEvent& event, const CObjectLibrary& library,
                                             const DistanceEstimate& distance);

// A recognised object as the trackers take it: the entry's name, the outline's centre column
// and the estimated distance in centimetres (0 without a distance or in a unit that is no
// length).
struct ObjectSighting {
  std::string name;
  int centreX = 0;
  double distanceCm = 0.0;
};
// The sighting of an object event whose library entry exists; nullopt otherwise.
std::optional<ObjectSighting> ObjectSightingOf(const DetectionEvent& event, const CObjectLibrary& library,
                                               const DistanceEstimate& distance);
// A distance in an object's unit in centimetres; 0 for a unit that is no length.
double DistanceInCentimeters(double value, int unit);

}  // namespace orvo::app
