#pragma once
// The command-line options of orvo-motorsim that put the robot in a simulated room.

#include <memory>
#include <optional>
#include <string>

#include "sim/world/world_service.h"

namespace orvo::sim::world {

struct WorldCommandLine {
  std::string worldFile;   // empty: no room
  std::string socketPath;  // empty: a name of the process's own in the runtime folder
  std::string configFile;  // the robot's config.txt (geometry); empty: built-in geometry
  std::string poseLog;     // file (or pipe) for the robot's true pose; empty: none
  WheelSlip slip;
  RenderEffects effects;
};

// Usage lines of the options.
extern const char* const kWorldUsage;

// When argv[i] is one of the options, takes it (and its value, moving i on) and returns true;
// `error` is set when its value is bad.
bool TakeWorldOption(int argc, char** argv, int& i, WorldCommandLine& options,
                     std::string& error);

// Loads the world file and serves its cameras. Null, with the reason in `error`.
std::unique_ptr<WorldService> StartWorld(const WorldCommandLine& options, const BoardBus& bus,
                                         std::string& error);

}  // namespace orvo::sim::world
