/*
 * Reads the room's options from the command line and starts the service from them. TakeWorldOption
 * is called for one argument at a time and fills a WorldCommandLine, leaving unknown arguments to
 * its caller. StartWorld then loads the world file, gathers the simulation options and hands
 * everything to WorldService. Both report failures through `error`, and TakeWorldOption writes it
 * only on failure, so the caller should pass it in empty and look at it after each call.
 */
#include "sim/world/world_options.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "sim/world/world_file.h"

namespace orvo::sim::world {
namespace {

// The whole text must be a number: "3x" is refused, and so is one too large for T. `out` changes
// only on success, so a default survives a bad value. Both limits are themselves allowed.
template <typename T>
bool ParseNumber(const char* text, T& out, T minimum, T maximum) {
  const std::string_view view(text);
  T value{};
  const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (ec != std::errc() || end != view.data() + view.size() || value < minimum || value > maximum) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

const char* const kWorldUsage =
    "  --world FILE           put the robot in the room of a world file and serve its cameras\n"
    "  --camera-socket PATH   the cameras' Unix socket (ORVO_SIM_CAMERA of the program)\n"
    "  --config FILE          the robot's config.txt, for its wheel geometry\n"
    "  --slip F               fraction of the wheels' travel lost to the floor (0..0.5)\n"
    "  --odometry-noise F     relative random error of the wheels' travel (0..0.5)\n"
    "  --camera-noise N       sensor noise of the cameras in grey levels (0..64)\n"
    "  --motion-blur N        pictures averaged per frame while moving (1..8)\n"
    "  --seed N               seed of slip, noise and sensor noise\n"
    "  --pose-log FILE        write the robot's true pose 10 times a second to FILE (or a pipe):\n"
    "                         seconds since the start, x and y in cm, heading in degrees\n";

bool TakeWorldOption(int argc, char** argv, int& i, WorldCommandLine& options,
                     std::string& error) {
  const std::string_view arg(argv[i]);
  const bool known = arg == "--world" || arg == "--camera-socket" || arg == "--config" ||
                     arg == "--slip" || arg == "--odometry-noise" || arg == "--camera-noise" ||
                     arg == "--motion-blur" || arg == "--seed" || arg == "--pose-log";
  // Returns before `i` is touched, so the caller can try the same argument as something else.
  if (!known) return false;
  // Returning true with an error means that the option was recognised but cannot be used; false
  // would make it look unknown.
  if (i + 1 >= argc) {
    error = std::string(arg) + " needs a value";
    return true;
  }
  // Moves `i` on to the value, so the caller's own increment then goes to the next option.
  const char* value = argv[++i];
  bool good = true;
  if (arg == "--world") {
    options.worldFile = value;
  } else if (arg == "--camera-socket") {
    options.socketPath = value;
  } else if (arg == "--config") {
    options.configFile = value;
  } else if (arg == "--pose-log") {
    options.poseLog = value;
  } else if (arg == "--slip") {
    good = ParseNumber(value, options.slip.slip, 0.0, 0.5);
  } else if (arg == "--odometry-noise") {
    good = ParseNumber(value, options.slip.noise, 0.0, 0.5);
  } else if (arg == "--camera-noise") {
    good = ParseNumber(value, options.effects.noise, 0, 64);
  } else if (arg == "--motion-blur") {
    good = ParseNumber(value, options.effects.blurSteps, 1, 8);
  } else if (arg == "--seed") {
    std::uint64_t seed = 0;
    // T is spelled out because the literal 0 is an int and would clash with the type of `seed`.
    // The upper limit is the largest 64-bit value, so each seed that fits is accepted.
    good = ParseNumber<std::uint64_t>(value, seed, 0, ~std::uint64_t{0});
    // One seed feeds both the wheels and the cameras, so a single option fixes both.
    options.slip.seed = seed;
    options.effects.seed = seed;
  }
  if (!good) error = "bad value '" + std::string(value) + "' for " + std::string(arg);
  return true;
}

std::unique_ptr<WorldService> StartWorld(const WorldCommandLine& options, const BoardBus& bus,
                                         std::string& error) {
  // The world comes first: if it cannot be loaded, nothing has been started and `error` already
  // has the reason.
  auto world = LoadWorld(options.worldFile, error);
  if (!world) return nullptr;
  SimulationOptions simulation;
  if (!options.configFile.empty()) {
    simulation.geometry = BodyGeometry::FromConfig(options.configFile);
  }
  simulation.slip = options.slip;
  simulation.effects = options.effects;
  std::string socketPath = options.socketPath;
  if (socketPath.empty()) {
    // An unset or empty XDG_RUNTIME_DIR falls back to /tmp. The process id keeps simulators
    // running at the same time apart: process 4242 gets /tmp/orvo-motorsim-4242.camera there.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    socketPath = std::string(runtime && *runtime ? runtime : "/tmp") + "/orvo-motorsim-" +
                 std::to_string(::getpid()) + ".camera";
  }
  return WorldService::Start(std::move(*world), bus, simulation, socketPath, error,
                             options.poseLog);
}

}  // namespace orvo::sim::world
