#pragma once
// The simulated room: walls, posters on them, coloured patches on the floor and boxes, in
// centimetres on the floor plane (x to the east, y to the north, heights above the floor), and
// the pose the robot starts from. Headings are counter-clockwise from the x axis, in radians.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/world/texture.h"

namespace orvo::sim::world {

struct Vec2 {
  double x = 0;
  double y = 0;
};

struct Pose {
  double x = 0;  // cm
  double y = 0;
  double theta = 0;  // rad
};

// A vertical wall between two floor points, seen from both sides.
struct Wall {
  std::string name;
  Vec2 from;
  Vec2 to;
  double height = 200;
  Rgb color{200, 200, 190};
};

// An image on the left side of a wall (left when looking from `from` to `to`): its centre lies
// `along` cm from the wall's `from` end, its lower edge `bottom` cm above the floor; its height
// follows from `width` and the image's aspect ratio.
struct Poster {
  std::string name;
  std::size_t wall = 0;  // index into World::walls
  double along = 0;
  double bottom = 0;
  double width = 0;
  std::shared_ptr<const Texture> image;

  double Height() const { return width * image->Height() / image->Width(); }
};

// A coloured rectangle on the floor, axis-aligned.
struct Patch {
  std::string name;
  Vec2 center;
  Vec2 size;  // extent along x and y
  Rgb color;
};

// A box standing on the floor: `size` is its extent along its own axes (x turned by `heading`).
// Its four sides carry `texture`; its top is plain `color`.
struct Box {
  std::string name;
  Vec2 center;
  Vec2 size;
  double heading = 0;
  double height = 40;
  Rgb color{180, 140, 90};
  std::shared_ptr<const Texture> texture;

  // The four corners on the floor, counter-clockwise.
  std::vector<Vec2> Corners() const;
};

struct Floor {
  Rgb color{150, 140, 125};
  double tile = 4;         // cm, grain of the texture
  double contrast = 0.12;  // relative brightness variation of the grain
};

struct World {
  std::string path;  // the file it came from
  std::vector<Wall> walls;
  std::vector<Poster> posters;
  std::vector<Patch> patches;
  std::vector<Box> boxes;
  Floor floor;
  Rgb ceiling{235, 235, 240};
  Pose start;
  double robotRadius = 22;  // cm, the robot's footprint for collisions
};

}  // namespace orvo::sim::world
