#pragma once
// Pictures of the room from a camera on the robot. Walls, posters and the sides of boxes are
// found by casting rays against the room's vertical faces (once per picture column when the
// camera is level, since every pixel of a column then looks the same way along the floor; per
// pixel when it is tilted), the floor, its patches and the tops of boxes by intersecting the
// same rays with horizontal planes. Seeded sensor noise and motion blur are optional.
// Rendering is read-only: several threads may render one world at once.

#include <cstdint>
#include <vector>

#include "sim/world/camera_model.h"
#include "sim/world/texture.h"
#include "sim/world/world_model.h"

namespace orvo::sim::world {

struct RenderEffects {
  int noise = 0;              // each channel moves by up to +-noise levels, seeded per frame
  std::uint64_t seed = 1;
  int blurSteps = 1;          // pictures averaged between the previous pose and this one
};

class WorldRenderer {
 public:
  explicit WorldRenderer(const World& world);

  // The picture from `robot`; `frameIndex` picks the noise.
  void Render(const PinholeCamera& camera, const Pose& robot, std::uint64_t frameIndex,
              const RenderEffects& effects, RgbImage& out) const;
  // The same with motion blur: the average of effects.blurSteps pictures from poses spread
  // evenly from `previous` (exclusive) to `robot`.
  void RenderMoving(const PinholeCamera& camera, const Pose& previous, const Pose& robot,
                    std::uint64_t frameIndex, const RenderEffects& effects, RgbImage& out) const;

 private:
  // A vertical face: a wall (both sides) or a side of a box (its outer side).
  struct Face {
    double x0 = 0, y0 = 0;  // start on the floor
    double ex = 0, ey = 0;  // start to end
    double length = 0;
    double nx = 0, ny = 0;  // unit normal on the left of start -> end
    double top = 0;         // height
    float shade = 1;
    Rgb color;
    const Texture* texture = nullptr;  // box sides
    std::vector<const Poster*> posters;
  };
  // A box's footprint for the test whether a point lies on its top.
  struct BoxTop {
    const Box* box = nullptr;
    double cos = 1, sin = 0;
    double reach = 0;  // from its centre to a corner
  };
  // A face crossed by a ray's course along the floor: at ray parameter t, at fraction s of the
  // face's length.
  struct Hit {
    double t = 0;
    double s = 0;
    int face = 0;
  };

  void RenderLinear(const PinholeCamera& camera, const Pose& robot, float* rgb) const;
  // The faces crossed by the course (dx, dy) from (ox, oy), nearest first, among `faces`.
  int CastAlongFloor(double ox, double oy, double dx, double dy, const int* faces, int faceCount,
                     Hit* hits) const;
  void Shade(const CameraRay& ray, const Hit* hits, int count, double pixelAngle,
             float out[3]) const;
  // For a level camera every pixel of a column follows the same course along the floor: what
  // each face it crosses shows there is worked out once per column.
  struct Crossing {
    const Face* face = nullptr;
    double t = 0;
    double along = 0;               // cm from the face's start
    const Poster* poster = nullptr;  // the poster the column passes through, if any
    double slant = 0;               // |course . normal|
  };
  struct LevelColumn {
    double dx = 0, dy = 0;  // the course
    std::size_t first = 0;  // its crossings in the list, nearest first
    int count = 0;
  };
  void AddCrossings(const CameraRay& ray, const Hit* hits, int count,
                    std::vector<Crossing>& crossings) const;
  // One pixel of a level camera: the column's course and crossings, rising by `dz`.
  void ShadeLevelPixel(const CameraRay& ray, const Crossing* crossings, int count, double dz,
                       double pixelAngle, float out[3]) const;
  void ShadeFloor(double x, double y, double footprint, float out[3]) const;
  // Distance on the floor from (x, y) to the nearest point of face `index`.
  double FaceDistance(int index, double x, double y) const;

  const World& m_world;
  double m_perTile;  // 1 / the floor's tile size, taken once (a division per pixel otherwise)
  std::vector<Face> m_faces;
  std::vector<BoxTop> m_boxTops;
};

}  // namespace orvo::sim::world
