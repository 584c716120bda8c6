/*
 * Finds serial ports by reading the tty entries in sysfs and keeping those bound to the FTDI
 * driver. ListSerialPorts chooses between the environment's list and this discovery, and
 * FindFtdiPort picks one entry by position. Nothing is cached, so an index can mean another port
 * once devices have come or gone.
 */
#include "robot/drivers/ftdi_ports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace orvo::drivers {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsbSerialPrefix = "ttyUSB";
constexpr std::string_view kFtdiDriver = "ftdi_sio";

// The number behind "ttyUSB"; -1 when the rest is not all digits.
long PortNumber(std::string_view name) {
  // The caller must have checked the prefix; substr throws on a name shorter than it.
  const std::string_view digits = name.substr(kUsbSerialPrefix.size());
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return -1;
  }
  return std::strtol(std::string(digits).c_str(), nullptr, 10);
}

}  // namespace

std::vector<std::string> ListFtdiPorts(const std::string& sysRoot) {
  std::vector<std::pair<long, std::string>> found;
  // With error codes instead of exceptions, a missing directory simply yields an empty list.
  std::error_code error;
  for (fs::directory_iterator it(fs::path(sysRoot) / "class" / "tty", error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kUsbSerialPrefix, 0) != 0) continue;
    const long number = PortNumber(name);
    if (number < 0) continue;
    std::error_code linkError;
    // The driver entry is a symbolic link whose last path component names the driver, so the link
    // is read and not followed.
    const fs::path driver = fs::read_symlink(it->path() / "device" / "driver", linkError);
    if (linkError || driver.filename() != kFtdiDriver) continue;
    found.emplace_back(number, "/dev/" + name);
  }
  // Pairs compare by number first, which gives numeric rather than alphabetical order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> ports;
  for (auto& [number, path] : found) ports.push_back(std::move(path));
  return ports;
}

std::vector<std::string> ListSerialPorts() {
  const char* overrideList = std::getenv(kSerialPortsVariable);
  if (overrideList == nullptr) return ListFtdiPorts();
  std::vector<std::string> ports;
  std::string_view rest(overrideList);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty()) ports.emplace_back(entry);
    // Without a further colon the whole rest was the entry, so all of it is removed and the loop
    // ends. "a::b" gives a and b, the empty entry being skipped.
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  return ports;
}

std::optional<std::string> FindFtdiPort(int index) {
  std::vector<std::string> ports = ListSerialPorts();
  if (index < 0 || static_cast<std::size_t>(index) >= ports.size()) return std::nullopt;
  return std::move(ports[static_cast<std::size_t>(index)]);
}

}  // namespace orvo::drivers
