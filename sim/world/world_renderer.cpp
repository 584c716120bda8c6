/*
 * Renders a world to an RGB picture in two stages: shading into floats, then one rounding to bytes
 * with optional noise. The constructor turns walls and box sides into one list of faces; for a
 * frame, RenderMoving chooses the poses to average, RenderLinear casts their rays, and the ordered
 * hits go on to a shading method. Faces and box tops hold pointers into the world, so the world
 * must outlive the renderer and its walls, posters and boxes must stay where they are. The render
 * methods leave the members alone and use scratch buffers of their own thread.
 */
#include "sim/world/world_renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvo::sim::world {
namespace {

// The length of the hit array that RenderLinear keeps on its stack; CastAlongFloor must never
// write more hits than this.
constexpr int kMaxHits = 64;
// The light's direction has length 1 (0.36 + 0.64), so its product with a unit normal stays within
// -1..1 and a face's shade within 0.78..1.
constexpr double kLightX = 0.6;
constexpr double kLightY = 0.8;

// One splitmix64 step: neighbouring inputs, such as consecutive frame indices, come out with
// unrelated bits.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A value in [-1, 1] fixed for each floor tile.
float TileGrain(std::int64_t ix, std::int64_t iy) {
  // The casts keep the low 32 bits, so negative tile indices are fine, and the unsigned products
  // wrap by definition.
  std::uint32_t h = static_cast<std::uint32_t>(ix) * 0x8DA6B343u ^
                    static_cast<std::uint32_t>(iy) * 0xD8163841u;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  // The shift leaves 24 bits, 0 to 16777215, which divided by 2^23 lie in 0 to just under 2.
  return static_cast<float>(h >> 8) / static_cast<float>(1 << 23) - 1.0f;
}

// True when a / b is negative (never rounds up to zero for the room's lengths in cm), with a
// non-zero and b not zero.
bool OppositeSigns(double a, double b) { return a != 0 && std::signbit(a) != std::signbit(b); }

// The cast drops the fraction towards zero, so negative values need one less: -0.3 becomes 0, then
// -1, while -2.0 stays -2. Without this the tiles on both sides of zero would share index 0.
std::int64_t FloorToInt(double value) {
  const auto whole = static_cast<std::int64_t>(value);
  return value < static_cast<double>(whole) ? whole - 1 : whole;
}

// A level rounded to a byte, clipped at black and white (branch-free, so loops of it vectorise).
// Levels stay far inside the int range (colours times small factors, plus noise).
inline std::uint8_t ToByte(float value) {
  // Adding a half before the cast rounds positive levels: 99.6 becomes 100. Negative levels are
  // cut towards zero instead, which does not matter as they are clipped to 0.
  const int rounded = static_cast<int>(value + 0.5f);
  return static_cast<std::uint8_t>(std::min(std::max(rounded, 0), 255));
}

// The levels `linear` x `scale` (+ `noise`) as bytes. The byte pointer is declared not to alias
// the others, so the loop vectorises.
void ToBytes(const float* __restrict linear, const std::int8_t* __restrict noise, float scale,
             std::size_t size, std::uint8_t* __restrict bytes) {
  if (noise) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = ToByte(linear[i] * scale + float(noise[i]));
  } else {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = ToByte(linear[i] * scale);
  }
}

// The eight noise levels of one draw, in memory order: byte k of `random` (from the low end)
// scaled to (byte * span) >> 8, less `noise`, as a signed byte. Computed in one 64-bit word at
// a time, four bytes in each half (spans up to 255, so that no product leaves its 16 bits).
std::uint64_t NoiseLevels(std::uint64_t random, std::uint32_t span, int noise) {
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
  // Each even byte has 16 bits for its product; the shift brings the product's high byte down and
  // the mask clears what came from the neighbour. With span 5 a byte of 200 gives 1000 >> 8 = 3.
  const std::uint64_t even = ((random & kLow) * span >> 8) & kLow;
  // An odd byte's product already has its high byte in the odd place, so masking alone does the
  // division by 256.
  const std::uint64_t odd = (((random >> 8) & kLow) * span) & ~kLow;
  const std::uint64_t scaled = even | odd;  // each byte at most 254
  // Byte-wise scaled - noise (mod 256), without carries between bytes.
  const std::uint64_t minus = 0x0101010101010101ull * static_cast<std::uint8_t>(-noise);
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  // The low seven bits are added first, so a carry stops at the byte's own top bit; the top bits
  // are then added by exclusive or. For scaled 3 and noise 2 (254 as a byte): 3 + 126 = 0x81, and
  // flipping the top bit leaves 1.
  const std::uint64_t sum = (scaled & ~kHigh) + (minus & ~kHigh);
  const std::uint64_t levels = sum ^ ((scaled ^ minus) & kHigh);
  if constexpr (std::endian::native == std::endian::little) {
    return levels;
  } else {
    // Finish copies the word straight to memory, so here the low byte must be swapped to the first
    // address.
    return __builtin_bswap64(levels);
  }
}

// The float picture as bytes, with the frame's sensor noise: one random stream per frame,
// seeded from the seed and the frame's index, eight levels from each draw.
void Finish(const float* linear, std::size_t size, float scale, std::uint64_t frameIndex,
            const RenderEffects& effects, RgbImage& out) {
  if (effects.noise <= 0) {
    ToBytes(linear, nullptr, scale, size, out.rgb.data());
    return;
  }
  thread_local std::vector<std::int8_t> noise;
  // The loop writes eight levels at a time and may run past `size`: for 12 values the second draw
  // fills 8 to 15.
  noise.resize(size + 8);
  // Mixing the index before it meets the seed keeps seed 1 with frame 2 apart from seed 2 with
  // frame 1. The lowest bit is set because a zero state would stay zero for good.
  std::uint64_t state = Mix(effects.seed ^ Mix(frameIndex)) | 1;
  // Noise 2 gives span 5: bytes scale to 0..4, and less 2 they become -2..2.
  const std::uint32_t span = static_cast<std::uint32_t>(2 * effects.noise + 1);
  for (std::size_t i = 0; i < size; i += 8) {
    // The three shifts and the product below are xorshift64*; the state carries on without the
    // multiplication.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const std::uint64_t random = state * 0x2545F4914F6CDD1Dull;
    // Spans are odd, so 255 (noise 127) is the widest the packed form takes; wider ones go byte by
    // byte.
    if (span <= 255) {
      const std::uint64_t levels = NoiseLevels(random, span, effects.noise);
      std::memcpy(&noise[i], &levels, 8);
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      const std::uint64_t byte = (random >> (8 * k)) & 0xFF;
      noise[i + k] = static_cast<std::int8_t>(static_cast<int>((byte * span) >> 8) - effects.noise);
    }
  }
  ToBytes(linear, noise.data(), scale, size, out.rgb.data());
}

// Scratch pictures of the rendering thread, kept between frames.
std::vector<float>& Scratch(int which, std::size_t size) {
  thread_local std::vector<float> buffers[2];
  std::vector<float>& buffer = buffers[which];
  buffer.resize(size);
  return buffer;
}

}  // namespace

WorldRenderer::WorldRenderer(const World& world)
    : m_world(world), m_perTile(1.0 / world.floor.tile) {
  // The reference returned is good only until the next call, since push_back may move the faces;
  // posters and texture are therefore filled in at once.
  auto addFace = [this](Vec2 a, Vec2 b, double top, Rgb color) -> Face& {
    Face face;
    face.x0 = a.x;
    face.y0 = a.y;
    face.ex = b.x - a.x;
    face.ey = b.y - a.y;
    face.length = std::hypot(face.ex, face.ey);
    // The edge turned a quarter to the left: (4, 0) gives the normal (0, 1). The ends must differ,
    // as the length divides here.
    face.nx = -face.ey / face.length;
    face.ny = face.ex / face.length;
    face.top = top;
    face.color = color;
    // The absolute value gives both sides of a wall the same shade: a normal of (0, 1) gives 0.78
    // + 0.22 * 0.8 = 0.956.
    face.shade = static_cast<float>(0.78 + 0.22 * std::abs(face.nx * kLightX + face.ny * kLightY));
    m_faces.push_back(face);
    return m_faces.back();
  };
  for (const Wall& wall : world.walls) {
    Face& face = addFace(wall.from, wall.to, wall.height, wall.color);
    for (const Poster& poster : world.posters) {
      // Posters name their wall by index; `wall` refers into the same list, so equal addresses
      // mean the same index.
      if (&world.walls[poster.wall] == &wall) face.posters.push_back(&poster);
    }
  }
  for (const Box& box : world.boxes) {
    const auto corners = box.Corners();
    for (int k = 0; k < 4; ++k) {
      // The modulo closes the outline, from corner 3 back to corner 0.
      Face& face = addFace(corners[k], corners[(k + 1) % 4], box.height, box.color);
      face.texture = box.texture.get();
    }
    // Half the diagonal bounds the footprint at any heading: 25 for a box of 30 x 40.
    m_boxTops.push_back(
        {&box, std::cos(box.heading), std::sin(box.heading), std::hypot(box.size.x, box.size.y) / 2});
  }
}

// Projects the point onto the face's line as a fraction of its length and clamps that to the ends.
// For a face from (0, 0) to (10, 0) and the point (13, 4), 1.3 becomes 1 and the distance is 5.
double WorldRenderer::FaceDistance(int index, double x, double y) const {
  const Face& f = m_faces[index];
  double along = ((x - f.x0) * f.ex + (y - f.y0) * f.ey) / (f.length * f.length);
  along = std::clamp(along, 0.0, 1.0);
  return std::hypot(x - (f.x0 + along * f.ex), y - (f.y0 + along * f.ey));
}

// Solves origin + t * d = start + s * e for each face by cross products. The course need not have
// length 1: t counts in multiples of (dx, dy), so the same t gives the height as ray.z + t * dz.
// The list is kept sorted while it grows, and the shading methods rely on that order.
int WorldRenderer::CastAlongFloor(double ox, double oy, double dx, double dy, const int* faces,
                                  int faceCount, Hit* hits) const {
  int count = 0;
  for (int n = 0; n < faceCount; ++n) {
    const Face& f = m_faces[faces[n]];
    const double denominator = dx * f.ey - dy * f.ex;
    // The course runs parallel to the face, so there is no single crossing.
    if (std::abs(denominator) < 1e-12) continue;
    const double wx = f.x0 - ox;
    const double wy = f.y0 - oy;
    const double along = wx * f.ey - wy * f.ex;
    const double across = wx * dy - wy * dx;
    // Most faces are behind the ray or beside it: those whose quotients below are surely
    // negative or surely above 1 are passed over without dividing.
    if (OppositeSigns(along, denominator) || OppositeSigns(across, denominator) ||
        std::abs(across) > 2 * std::abs(denominator)) {
      continue;
    }
    const double t = along / denominator;
    const double s = across / denominator;
    // The test above lets quotients up to 2 through, so s is checked exactly here; the small bound
    // on t also drops a face on which the origin itself lies.
    if (t <= 1e-9 || s < 0 || s > 1) continue;
    // When the list is full the furthest hit gives way to a nearer one.
    if (count == kMaxHits) {
      if (t >= hits[count - 1].t) continue;
      --count;
    }
    // Insertion into the sorted list; the strict comparison keeps equal distances, as at a corner
    // shared by two faces, in the order they were found.
    int at = count++;
    while (at > 0 && hits[at - 1].t > t) {
      hits[at] = hits[at - 1];
      --at;
    }
    hits[at] = Hit{t, s, faces[n]};
  }
  return count;
}

void WorldRenderer::ShadeFloor(double x, double y, double footprint, float out[3]) const {
  Rgb color = m_world.floor.color;
  // Searched from the last patch back, so where patches overlap the later one in the list shows.
  for (auto patch = m_world.patches.rbegin(); patch != m_world.patches.rend(); ++patch) {
    if (std::abs(x - patch->center.x) <= patch->size.x / 2 &&
        std::abs(y - patch->center.y) <= patch->size.y / 2) {
      color = patch->color;
      break;
    }
  }
  const double tile = m_world.floor.tile;
  // The grain fades where a pixel covers several tiles, instead of flickering.
  const float fade = footprint > tile ? static_cast<float>(tile / footprint) : 1.0f;
  const float grain = TileGrain(FloorToInt(x * m_perTile), FloorToInt(y * m_perTile));
  // With contrast 0.1, grain -0.5 and no fade the level is 0.95; a pixel four tiles wide keeps a
  // quarter of that deviation.
  const float level = 1.0f + static_cast<float>(m_world.floor.contrast) * grain * fade;
  out[0] = color.r * level;
  out[1] = color.g * level;
  out[2] = color.b * level;
}

// Colours one pixel of a ray in any direction. The hits must come nearest first, because the
// search stops at the first face that the ray meets between the floor and the face's top.
void WorldRenderer::Shade(const CameraRay& ray, const Hit* hits, int count, double pixelAngle,
                          float out[3]) const {
  double best = std::numeric_limits<double>::infinity();
  const Hit* faceHit = nullptr;
  for (int i = 0; i < count; ++i) {
    const double z = ray.z + hits[i].t * ray.dz;
    // Above the top the ray passes over the face, as over a low box; below zero it has already
    // gone through the floor.
    if (z >= 0 && z <= m_faces[hits[i].face].top) {
      faceHit = &hits[i];
      best = hits[i].t;
      break;
    }
  }
  const double course2 = ray.dx * ray.dx + ray.dy * ray.dy;
  const Box* topOf = nullptr;
  if (ray.dz < 0) {
    const double floorT = ray.z / -ray.dz;
    if (floorT < best) {
      // The floor is nearest unless the ray comes down on a box on its way.
      for (const BoxTop& top : m_boxTops) {
        const Box& box = *top.box;
        // A top at or above the camera cannot be seen from above; passing it over also keeps t
        // positive.
        if (box.height >= ray.z) continue;
        const double t = (ray.z - box.height) / -ray.dz;
        const double x = ray.x + t * ray.dx - box.center.x;
        const double y = ray.y + t * ray.dy - box.center.y;
        // A cheap test against the square that holds the box at any heading, before the rotation
        // below.
        if (std::abs(x) > top.reach || std::abs(y) > top.reach) continue;
        // Turns the offset back by the box's heading, so that it can be compared with half the
        // box's sizes.
        const double lx = x * top.cos + y * top.sin;
        const double ly = -x * top.sin + y * top.cos;
        if (t < best && std::abs(lx) <= box.size.x / 2 && std::abs(ly) <= box.size.y / 2) {
          best = t;
          topOf = &box;
          faceHit = nullptr;
        }
      }
      if (!topOf) {
        const double rayLength2 = course2 + ray.dz * ray.dz;
        // Distance times pixel angle is the width across the ray; dividing by the sine of the
        // angle to the floor, -dz / length, stretches it along the floor and brings in the length
        // a second time.
        const double footprint = floorT * rayLength2 * pixelAngle / -ray.dz;
        ShadeFloor(ray.x + floorT * ray.dx, ray.y + floorT * ray.dy, footprint, out);
        return;
      }
    }
  }
  if (topOf) {
    // Brighter than any side, whose shade is at most 1; a level above 255 is clipped when the
    // bytes are made.
    const float level = 1.05f;
    out[0] = topOf->color.r * level;
    out[1] = topOf->color.g * level;
    out[2] = topOf->color.b * level;
    return;
  }
  // Only a level or rising ray gets here, since a falling one ends at a face, a top or the floor.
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
  // Only Sample needs the footprint, so plain faces skip the square root.
  const bool textured = face.texture != nullptr || !face.posters.empty();
  double footprint = 0;  // cm per pixel on the face
  if (textured) {
    const double rayLength = std::sqrt(course2 + ray.dz * ray.dz);
    // The cosine between ray and normal. Its lower limit of 0.2 caps the stretch at five times and
    // avoids a division by zero for grazing rays.
    const double incidence =
        std::max(0.2, std::abs(ray.dx * face.nx + ray.dy * face.ny) / rayLength);
    footprint = t * rayLength * pixelAngle / incidence;
  }
  if (face.texture) {
    float texel[3];
    const double u = faceHit->s;
    const double v = (face.top - z) / face.top;
    // The footprint changes from cm to texels: 256 texels over a side of 64 cm make 4 per cm.
    face.texture->Sample(u, v, footprint * face.texture->Width() / face.length, texel);
    for (int c = 0; c < 3; ++c) out[c] = texel[c] * face.shade;
    return;
  }
  // Posters hang on the wall's left side and face the room.
  const bool fromLeft = (ray.x - face.x0) * face.nx + (ray.y - face.y0) * face.ny > 0;
  if (fromLeft) {
    for (const Poster* poster : face.posters) {
      const double height = poster->Height();
      // `along` is the poster's centre, so 100 with width 40 covers 80 to 120. Seen from the left
      // side the face's length grows towards the viewer's left, so u counts down from the greater
      // end: 110 gives 0.25.
      const double right = poster->along + poster->width / 2;
      if (along < right - poster->width || along > right || z < poster->bottom ||
          z > poster->bottom + height) {
        continue;
      }
      float texel[3];
      const double u = (right - along) / poster->width;
      const double v = (poster->bottom + height - z) / height;
      poster->image->Sample(u, v, footprint * poster->image->Width() / poster->width, texel);
      // Unlike box textures, posters are shown without the face's shade.
      for (int c = 0; c < 3; ++c) out[c] = texel[c];
      return;
    }
  }
  out[0] = face.color.r * face.shade;
  out[1] = face.color.g * face.shade;
  out[2] = face.color.b * face.shade;
}

// Appends exactly one crossing per hit in the same order, so a column's first index and hit count
// also describe its crossings.
void WorldRenderer::AddCrossings(const CameraRay& ray, const Hit* hits, int count,
                                 std::vector<Crossing>& crossings) const {
  for (int k = 0; k < count; ++k) {
    const Face& face = m_faces[hits[k].face];
    // The slant is left undivided by the ray's length, which differs from row to row;
    // ShadeLevelPixel divides it.
    Crossing crossing{&face, hits[k].t, hits[k].s * face.length, nullptr,
                      std::abs(ray.dx * face.nx + ray.dy * face.ny)};
    const bool fromLeft = (ray.x - face.x0) * face.nx + (ray.y - face.y0) * face.ny > 0;
    if (fromLeft && !face.texture) {
      for (const Poster* poster : face.posters) {
        const double right = poster->along + poster->width / 2;
        if (crossing.along >= right - poster->width && crossing.along <= right) {
          crossing.poster = poster;
          break;
        }
      }
    }
    crossings.push_back(crossing);
  }
}

// The counterpart of Shade for a level camera. It does not look at box tops, so it may be used
// only when none lies below the camera. The rise comes as `dz`; ray.dz is not read.
void WorldRenderer::ShadeLevelPixel(const CameraRay& ray, const Crossing* crossings, int count,
                                    double dz, double pixelAngle, float out[3]) const {
  const Crossing* seen = nullptr;
  double z = 0;
  for (int k = 0; k < count; ++k) {
    z = ray.z + crossings[k].t * dz;
    if (z >= 0 && z <= crossings[k].face->top) {
      seen = &crossings[k];
      break;
    }
  }
  const double course2 = ray.dx * ray.dx + ray.dy * ray.dy;
  if (!seen) {
    if (dz < 0) {
      const double floorT = ray.z / -dz;
      // The same footprint as in Shade, with 1 / -dz written as floorT / ray.z.
      const double footprint = floorT * floorT * (course2 + dz * dz) * pixelAngle / ray.z;
      ShadeFloor(ray.x + floorT * ray.dx, ray.y + floorT * ray.dy, footprint, out);
    } else {
      out[0] = m_world.ceiling.r;
      out[1] = m_world.ceiling.g;
      out[2] = m_world.ceiling.b;
    }
    return;
  }
  const Face& face = *seen->face;
  const Poster* poster = seen->poster;
  const double posterHeight = poster ? poster->Height() : 0;
  const bool onPoster = poster && z >= poster->bottom && z <= poster->bottom + posterHeight;
  if (!face.texture && !onPoster) {
    out[0] = face.color.r * face.shade;
    out[1] = face.color.g * face.shade;
    out[2] = face.color.b * face.shade;
    return;
  }
  const double rayLength = std::sqrt(course2 + dz * dz);
  const double incidence = std::max(0.2, seen->slant / rayLength);
  const double footprint = seen->t * rayLength * pixelAngle / incidence;
  float texel[3];
  if (face.texture) {
    face.texture->Sample(seen->along / face.length, (face.top - z) / face.top,
                         footprint * face.texture->Width() / face.length, texel);
    for (int c = 0; c < 3; ++c) out[c] = texel[c] * face.shade;
  } else {
    const double right = poster->along + poster->width / 2;
    poster->image->Sample((right - seen->along) / poster->width,
                          (poster->bottom + posterHeight - z) / posterHeight,
                          footprint * poster->image->Width() / poster->width, texel);
    for (int c = 0; c < 3; ++c) out[c] = texel[c];
  }
}

// Fills width * height * 3 floats, row by row, with unrounded levels; `rgb` must have room for
// them.
void WorldRenderer::RenderLinear(const PinholeCamera& camera, const Pose& robot,
                                 float* rgb) const {
  const int width = camera.Width();
  const int height = camera.Height();
  const double pixelAngle = 1.0 / camera.Focal();
  const double c = std::cos(robot.theta);
  const double s = std::sin(robot.theta);
  const Vec2 origin = camera.Position(robot);
  std::vector<int> all(m_faces.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  Hit hits[kMaxHits];
  CameraRay ray{origin.x, origin.y, camera.Mount().height, 0, 0, 0};

  if (camera.Mount().tilt == 0) {
    // Level camera: one cast along the floor per column serves every row, and every pixel of a
    // row rises alike.
    bool boxTopsBelow = false;  // a box top the camera looks down on needs the general shading
    for (const BoxTop& top : m_boxTops) boxTopsBelow |= top.box->height < ray.z;
    std::vector<double> rise(height);
    for (int j = 0; j < height; ++j) {
      double ahead, left;
      camera.Direction(0.5, j + 0.5, ahead, left, rise[j]);
    }
    std::vector<LevelColumn> columns(width);
    std::vector<Crossing> crossings;
    for (int i = 0; i < width; ++i) {
      double ahead, left, up;
      camera.Direction(i + 0.5, 0.5, ahead, left, up);
      LevelColumn& column = columns[i];
      // Turns the camera's ahead and left by the robot's heading into room axes: at 90 degrees,
      // straight ahead becomes (0, 1).
      column.dx = ahead * c - left * s;
      column.dy = ahead * s + left * c;
      column.count = CastAlongFloor(ray.x, ray.y, column.dx, column.dy, all.data(),
                                    static_cast<int>(all.size()), hits);
      // Noted before this column's crossings are appended, and as an index, because the list may
      // move as it grows.
      column.first = crossings.size();
      ray.dx = column.dx;
      ray.dy = column.dy;
      if (boxTopsBelow) {
        for (int j = 0; j < height; ++j) {
          ray.dz = rise[j];
          Shade(ray, hits, column.count, pixelAngle, rgb + (std::size_t(j) * width + i) * 3);
        }
      } else {
        AddCrossings(ray, hits, column.count, crossings);
      }
    }
    if (boxTopsBelow) return;
    // Row by row, so the picture is written in order.
    for (int j = 0; j < height; ++j) {
      float* out = rgb + std::size_t(j) * width * 3;
      for (int i = 0; i < width; ++i, out += 3) {
        const LevelColumn& column = columns[i];
        ray.dx = column.dx;
        ray.dy = column.dy;
        ShadeLevelPixel(ray, crossings.data() + column.first, column.count, rise[j], pixelAngle,
                        out);
      }
    }
    return;
  }

  // Tilted camera: a cast per pixel, against the faces near enough to show in front of the
  // floor somewhere in the row.
  std::vector<double> distance(m_faces.size());
  // The camera stays put within a picture, so the distances are taken once and compared with each
  // row's reach.
  for (std::size_t f = 0; f < m_faces.size(); ++f) {
    distance[f] = FaceDistance(static_cast<int>(f), origin.x, origin.y);
  }
  std::vector<int> near;
  near.reserve(m_faces.size());
  // A pixel's direction splits into the column's part (left) and the row's (ahead, up).
  std::vector<double> leftOf(width);
  for (int i = 0; i < width; ++i) {
    double ahead, up;
    camera.Direction(i + 0.5, 0.5, ahead, leftOf[i], up);
  }
  for (int j = 0; j < height; ++j) {
    double ahead, left, up;
    // The picture's outer edge, half a pixel beyond the last centre, so the reach below covers
    // every pixel of the row.
    camera.Direction(width, j + 0.5, ahead, left, up);  // the row's widest course
    near.clear();
    if (up < 0) {
      // How far along the floor the row's rays get before they land: from height 100 with up -0.5
      // and a course of length 1 it is 200. Faces beyond are met only below the floor. Rows that
      // do not fall have no such limit and take all faces.
      const double reach = ray.z / -up * std::hypot(ahead, left);
      for (std::size_t f = 0; f < m_faces.size(); ++f) {
        if (distance[f] < reach) near.push_back(static_cast<int>(f));
      }
    } else {
      near = all;
    }
    // Only `ahead` and `up` are used from this call; `left` is replaced for each column.
    camera.Direction(0.5, j + 0.5, ahead, left, up);
    for (int i = 0; i < width; ++i) {
      left = leftOf[i];
      ray.dx = ahead * c - left * s;
      ray.dy = ahead * s + left * c;
      ray.dz = up;
      const int count = CastAlongFloor(ray.x, ray.y, ray.dx, ray.dy, near.data(),
                                       static_cast<int>(near.size()), hits);
      Shade(ray, hits, count, pixelAngle, rgb + (std::size_t(j) * width + i) * 3);
    }
  }
}

void WorldRenderer::Render(const PinholeCamera& camera, const Pose& robot,
                           std::uint64_t frameIndex, const RenderEffects& effects,
                           RgbImage& out) const {
  // Equal poses count as standing still, so this gives one sharp picture whatever blurSteps says.
  RenderMoving(camera, robot, robot, frameIndex, effects, out);
}

void WorldRenderer::RenderMoving(const PinholeCamera& camera, const Pose& previous,
                                 const Pose& robot, std::uint64_t frameIndex,
                                 const RenderEffects& effects, RgbImage& out) const {
  if (out.width != camera.Width() || out.height != camera.Height()) {
    out = RgbImage(camera.Width(), camera.Height());
  }
  const std::size_t size = out.rgb.size();
  std::vector<float>& linear = Scratch(0, size);
  const bool still = previous.x == robot.x && previous.y == robot.y &&
                     previous.theta == robot.theta;
  // A blurSteps of zero or less still gives one picture, which also keeps the division by `steps`
  // valid.
  const int steps = still ? 1 : std::max(1, effects.blurSteps);
  if (steps == 1) {
    RenderLinear(camera, robot, linear.data());
    Finish(linear.data(), size, 1.0f, frameIndex, effects, out);
    return;
  }
  // The buffer still holds an earlier picture, so the sum must start from zero.
  std::fill(linear.begin(), linear.end(), 0.0f);
  std::vector<float>& one = Scratch(1, size);
  for (int k = 1; k <= steps; ++k) {
    const double f = double(k) / steps;
    // The remainder turns the short way round: from 3.1 to -3.1 the difference of -6.2 becomes
    // about 0.08. With 4 steps f runs 0.25, 0.5, 0.75, 1.
    const Pose pose{
        previous.x + (robot.x - previous.x) * f, previous.y + (robot.y - previous.y) * f,
        previous.theta + std::remainder(robot.theta - previous.theta, 2 * std::numbers::pi) * f};
    RenderLinear(camera, pose, one.data());
    for (std::size_t i = 0; i < size; ++i) linear[i] += one[i];
  }
  // Noise is added once, to the finished average, so blurring does not weaken it.
  Finish(linear.data(), size, 1.0f / steps, frameIndex, effects, out);
}

}  // namespace orvo::sim::world
