// orvo-motorsim: the motor boards on a pseudo-terminal, for running the program without a
// robot. Prints the device path on the first line of its output, then serves until SIGINT or
// SIGTERM. Use it as ORVO_SERIAL_PORTS=<path>. With --world the robot drives in a simulated room
// whose cameras are served on a Unix socket, printed on the second line as "camera: <path>"
// (use it as ORVO_SIM_CAMERA=<path>).

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "sim/motor_board_simulator.h"
#include "sim/world/world_options.h"

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: orvo-motorsim [--boards A,B,...] [--battery VOLTS] [--wire-time]\n"
               "Simulated motor boards on a pseudo-terminal, for running orvo without the robot.\n"
               "Prints the pseudo-terminal's path (e.g. /dev/pts/7) on the first line of its output,\n"
               "then serves the boards until SIGINT or SIGTERM. Use it as ORVO_SERIAL_PORTS=<path>.\n"
               "  --boards     board addresses on the line, each 0 to 31 (default 0,1)\n"
               "  --battery    constant battery voltage of every board (default 12.6)\n"
               "  --wire-time  answer no faster than the line's baud rate allows\n"
               "  --help       print this text and exit\n");
  std::fputs(orvo::sim::world::kWorldUsage, to);
}

bool ParseAddresses(const char* text, std::vector<int>& addresses) {
  addresses.clear();
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string item(rest.substr(0, comma));
    char* end = nullptr;
    const long address = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || address < 0 || address > 31) return false;
    addresses.push_back(static_cast<int>(address));
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  }
  return !addresses.empty();
}

}  // namespace

int main(int argc, char** argv) {
  orvo::sim::SimulatorOptions options;
  double battery = 12.6;
  orvo::sim::world::WorldCommandLine room;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    std::string roomError;
    if (orvo::sim::world::TakeWorldOption(argc, argv, i, room, roomError)) {
      if (!roomError.empty()) {
        std::fprintf(stderr, "orvo-motorsim: %s\n", roomError.c_str());
        return 2;
      }
    } else if (arg == "--wire-time") {
      options.emulateWireTime = true;
    } else if (arg == "--boards" && i + 1 < argc) {
      if (!ParseAddresses(argv[++i], options.boardAddresses)) {
        std::fprintf(stderr, "orvo-motorsim: bad board list '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--battery" && i + 1 < argc) {
      char* end = nullptr;
      battery = std::strtod(argv[++i], &end);
      if (*end != '\0' || battery < 0) {
        std::fprintf(stderr, "orvo-motorsim: bad voltage '%s'\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "orvo-motorsim: unknown option '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
  }

  // Block the stop signals before any thread starts, then wait for one of them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string error;
  auto simulator = orvo::sim::MotorBoardSimulator::Start(options, &error);
  if (!simulator) {
    std::fprintf(stderr, "orvo-motorsim: %s\n", error.c_str());
    return 1;
  }
  for (const int address : options.boardAddresses) {
    simulator->Bus().SetBattery(address, orvo::sim::BatteryModel::Constant(battery));
  }
  std::unique_ptr<orvo::sim::world::WorldService> world;
  if (!room.worldFile.empty()) {
    world = orvo::sim::world::StartWorld(room, simulator->Bus(), error);
    if (!world) {
      std::fprintf(stderr, "orvo-motorsim: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("%s\n", simulator->PortPath().c_str());
  if (world) std::printf("camera: %s\n", world->SocketPath().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  return 0;
}
