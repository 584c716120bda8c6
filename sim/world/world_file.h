#pragma once
// World files: INI text read through the profile engine. Sections:
//   [room]        start = x, y, heading (cm, cm, degrees); robot_radius (cm); ceiling = r, g, b
//   [floor]       color = r, g, b; tile (cm, grain of its texture); contrast (0..1)
//   [wall NAME]   from = x, y; to = x, y; height (cm); color = r, g, b
//   [poster NAME] image (a PNG or JPEG file, relative to the world file's folder); wall (a wall's
//                 NAME); along (cm from the wall's start to the poster's centre); bottom (cm);
//                 width (cm). It hangs on the wall's left side, seen from its start.
//   [patch NAME]  center = x, y; size = width, depth (cm); color = r, g, b
//   [box NAME]    center = x, y; size = width, depth; height; heading (degrees); color = r, g, b;
//                 image (optional picture for its sides, else a checkerboard of its colour)
// Every key without a default must be present and valid; an error names the section and key.

#include <optional>
#include <string>

#include "sim/world/world_model.h"

namespace orvo::sim::world {

std::optional<World> LoadWorld(const std::string& path, std::string& error);
std::optional<World> ParseWorld(const std::string& text, const std::string& folder,
                                std::string& error);

}  // namespace orvo::sim::world
