#include "sim/world/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvo::sim::world {
namespace {

constexpr int kMaxHits = 64;
constexpr double kLightX = 0.6;
constexpr double kLightY = 0.8;

std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A value in [-1, 1] fixed for each floor tile.
float TileGrain(std::int64_t ix, std::int64_t iy) {
  const std::uint64_t h = Mix(static_cast<std::uint64_t>(ix) * 0x1F1F1F1Full ^
                              Mix(static_cast<std::uint64_t>(iy)));
  return static_cast<float>(h >> 40) / static_cast<float>(1 << 23) - 1.0f;
}

bool InsideBox(const Box& box, double x, double y) {
  const double c = std::cos(box.heading);
  const double s = std::sin(box.heading);
  const double lx = (x - box.center.x) * c + (y - box.center.y) * s;
  const double ly = -(x - box.center.x) * s + (y - box.center.y) * c;
  return std::abs(lx) <= box.size.x / 2 && std::abs(ly) <= box.size.y / 2;
}

}  // namespace

WorldRenderer::WorldRenderer(const World& world) : m_world(world) {
  auto addFace = [this](Vec2 a, Vec2 b, double top, Rgb color) -> Face& {
    Face face;
    face.x0 = a.x;
    face.y0 = a.y;
    face.ex = b.x - a.x;
    face.ey = b.y - a.y;
    face.length = std::hypot(face.ex, face.ey);
    face.nx = -face.ey / face.length;
    face.ny = face.ex / face.length;
    face.top = top;
    face.color = color;
    face.shade = static_cast<float>(0.78 + 0.22 * std::abs(face.nx * kLightX + face.ny * kLightY));
    m_faces.push_back(face);
    return m_faces.back();
  };
  for (const Wall& wall : world.walls) {
    Face& face = addFace(wall.from, wall.to, wall.height, wall.color);
    for (const Poster& poster : world.posters) {
      if (&world.walls[poster.wall] == &wall) face.posters.push_back(&poster);
    }
  }
  for (const Box& box : world.boxes) {
    const auto corners = box.Corners();
    for (int k = 0; k < 4; ++k) {
      Face& face = addFace(corners[k], corners[(k + 1) % 4], box.height, box.color);
      face.texture = box.texture.get();
      face.box = &box;
    }
  }
}

int WorldRenderer::CastAlongFloor(double ox, double oy, double dx, double dy, Hit* hits) const {
  int count = 0;
  for (std::size_t i = 0; i < m_faces.size(); ++i) {
    const Face& f = m_faces[i];
    const double denominator = dx * f.ey - dy * f.ex;
    if (std::abs(denominator) < 1e-12) continue;
    const double wx = f.x0 - ox;
    const double wy = f.y0 - oy;
    const double t = (wx * f.ey - wy * f.ex) / denominator;
    const double s = (wx * dy - wy * dx) / denominator;
    if (t <= 1e-9 || s < 0 || s > 1) continue;
    // When the list is full the furthest hit gives way to a nearer one.
    if (count == kMaxHits) {
      if (t >= hits[count - 1].t) continue;
      --count;
    }
    int at = count++;
    while (at > 0 && hits[at - 1].t > t) {
      hits[at] = hits[at - 1];
      --at;
    }
    hits[at] = Hit{t, s, static_cast<int>(i)};
  }
  return count;
}

void WorldRenderer::ShadeFloor(double x, double y, double footprint, float out[3]) const {
  Rgb color = m_world.floor.color;
  for (auto patch = m_world.patches.rbegin(); patch != m_world.patches.rend(); ++patch) {
    if (std::abs(x - patch->center.x) <= patch->size.x / 2 &&
        std::abs(y - patch->center.y) <= patch->size.y / 2) {
      color = patch->color;
      break;
    }
  }
  const double tile = m_world.floor.tile;
  // The grain fades where a pixel covers several tiles, instead of flickering.
  const float fade = static_cast<float>(std::min(1.0, tile / std::max(footprint, 1e-9)));
  const float grain = TileGrain(static_cast<std::int64_t>(std::floor(x / tile)),
                                static_cast<std::int64_t>(std::floor(y / tile)));
  const float level = 1.0f + static_cast<float>(m_world.floor.contrast) * grain * fade;
  out[0] = color.r * level;
  out[1] = color.g * level;
  out[2] = color.b * level;
}

void WorldRenderer::Shade(const CameraRay& ray, const Hit* hits, int count, double pixelAngle,
                          float out[3]) const {
  const double rayLength = std::sqrt(ray.dx * ray.dx + ray.dy * ray.dy + ray.dz * ray.dz);
  double best = std::numeric_limits<double>::infinity();
  const Hit* faceHit = nullptr;
  for (int i = 0; i < count; ++i) {
    const double z = ray.z + hits[i].t * ray.dz;
    if (z >= 0 && z <= m_faces[hits[i].face].top) {
      faceHit = &hits[i];
      best = hits[i].t;
      break;
    }
  }
  const Box* topOf = nullptr;
  if (ray.dz < 0) {
    for (const Box& box : m_world.boxes) {
      if (box.height >= ray.z) continue;
      const double t = (ray.z - box.height) / -ray.dz;
      if (t < best && InsideBox(box, ray.x + t * ray.dx, ray.y + t * ray.dy)) {
        best = t;
        topOf = &box;
        faceHit = nullptr;
      }
    }
    const double t = ray.z / -ray.dz;
    if (t < best) {
      const double footprint = t * rayLength * pixelAngle * rayLength / -ray.dz;
      ShadeFloor(ray.x + t * ray.dx, ray.y + t * ray.dy, footprint, out);
      return;
    }
  }
  if (topOf) {
    const float level = 1.05f;
    out[0] = topOf->color.r * level;
    out[1] = topOf->color.g * level;
    out[2] = topOf->color.b * level;
    return;
  }
  if (!faceHit) {
    out[0] = m_world.ceiling.r;
    out[1] = m_world.ceiling.g;
    out[2] = m_world.ceiling.b;
    return;
  }

  const Face& face = m_faces[faceHit->face];
  const double t = faceHit->t;
  const double z = ray.z + t * ray.dz;
  const double along = faceHit->s * face.length;
  const double incidence =
      std::max(0.2, std::abs(ray.dx * face.nx + ray.dy * face.ny) / rayLength);
  const double footprint = t * rayLength * pixelAngle / incidence;  // cm per pixel
  if (face.texture) {
    float texel[3];
    const double u = faceHit->s;
    const double v = (face.top - z) / face.top;
    face.texture->Sample(u, v, footprint * face.texture->Width() / face.length, texel);
    for (int c = 0; c < 3; ++c) out[c] = texel[c] * face.shade;
    return;
  }
  // Posters hang on the wall's left side and face the room.
  const bool fromLeft = (ray.x - face.x0) * face.nx + (ray.y - face.y0) * face.ny > 0;
  if (fromLeft) {
    for (const Poster* poster : face.posters) {
      const double height = poster->Height();
      const double right = poster->along + poster->width / 2;
      if (along < right - poster->width || along > right || z < poster->bottom ||
          z > poster->bottom + height) {
        continue;
      }
      float texel[3];
      const double u = (right - along) / poster->width;
      const double v = (poster->bottom + height - z) / height;
      poster->image->Sample(u, v, footprint * poster->image->Width() / poster->width, texel);
      for (int c = 0; c < 3; ++c) out[c] = texel[c];
      return;
    }
  }
  out[0] = face.color.r * face.shade;
  out[1] = face.color.g * face.shade;
  out[2] = face.color.b * face.shade;
}

void WorldRenderer::RenderLinear(const PinholeCamera& camera, const Pose& robot,
                                 float* rgb) const {
  const int width = camera.Width();
  const int height = camera.Height();
  const double pixelAngle = 1.0 / camera.Focal();
  Hit hits[kMaxHits];
  if (camera.Mount().tilt == 0) {
    // Level camera: one cast along the floor per column serves every row.
    for (int i = 0; i < width; ++i) {
      const CameraRay top = camera.Ray(robot, i + 0.5, 0.5);
      const int count = CastAlongFloor(top.x, top.y, top.dx, top.dy, hits);
      for (int j = 0; j < height; ++j) {
        CameraRay ray = top;
        double ahead, left, up;
        camera.Direction(i + 0.5, j + 0.5, ahead, left, up);
        ray.dz = up;
        Shade(ray, hits, count, pixelAngle, rgb + (std::size_t(j) * width + i) * 3);
      }
    }
    return;
  }
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      const CameraRay ray = camera.Ray(robot, i + 0.5, j + 0.5);
      const int count = CastAlongFloor(ray.x, ray.y, ray.dx, ray.dy, hits);
      Shade(ray, hits, count, pixelAngle, rgb + (std::size_t(j) * width + i) * 3);
    }
  }
}

namespace {

void Finish(const std::vector<float>& linear, float scale, std::uint64_t frameIndex,
            const RenderEffects& effects, RgbImage& out) {
  const std::uint64_t frameKey = Mix(effects.seed ^ Mix(frameIndex));
  const int span = 2 * effects.noise + 1;
  for (std::size_t i = 0; i < linear.size(); i += 3) {
    std::uint64_t random = effects.noise > 0 ? Mix(frameKey + i) : 0;
    for (int c = 0; c < 3; ++c) {
      float value = linear[i + c] * scale;
      if (effects.noise > 0) {
        value += static_cast<float>(static_cast<int>(((random & 0xFF) * span) >> 8) -
                                    effects.noise);
        random >>= 8;
      }
      out.rgb[i + c] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  }
}

}  // namespace

void WorldRenderer::Render(const PinholeCamera& camera, const Pose& robot,
                           std::uint64_t frameIndex, const RenderEffects& effects,
                           RgbImage& out) const {
  RenderMoving(camera, robot, robot, frameIndex, effects, out);
}

void WorldRenderer::RenderMoving(const PinholeCamera& camera, const Pose& previous,
                                 const Pose& robot, std::uint64_t frameIndex,
                                 const RenderEffects& effects, RgbImage& out) const {
  if (out.width != camera.Width() || out.height != camera.Height()) {
    out = RgbImage(camera.Width(), camera.Height());
  }
  const std::size_t size = out.rgb.size();
  std::vector<float> linear(size);
  const bool still = previous.x == robot.x && previous.y == robot.y &&
                     previous.theta == robot.theta;
  const int steps = still ? 1 : std::max(1, effects.blurSteps);
  if (steps == 1) {
    RenderLinear(camera, robot, linear.data());
    Finish(linear, 1.0f, frameIndex, effects, out);
    return;
  }
  std::vector<float> one(size);
  for (int k = 1; k <= steps; ++k) {
    const double f = double(k) / steps;
    const Pose pose{previous.x + (robot.x - previous.x) * f,
                    previous.y + (robot.y - previous.y) * f,
                    previous.theta + std::remainder(robot.theta - previous.theta, 2 * M_PI) * f};
    RenderLinear(camera, pose, one.data());
    for (std::size_t i = 0; i < size; ++i) linear[i] += one[i];
  }
  Finish(linear, 1.0f / steps, frameIndex, effects, out);
}

}  // namespace orvo::sim::world
