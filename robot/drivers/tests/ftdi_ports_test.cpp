/*
 * Checks port discovery against a made-up sysfs tree, and the environment variable that takes its
 * place.
 */
#include "robot/drivers/ftdi_ports.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::drivers {
namespace {

namespace fs = std::filesystem;

// A sysfs tree with the given ttys; an empty driver name means no driver link.
void AddTty(const std::string& root, const std::string& name, const std::string& driver) {
  // Two links lead to the driver: "device" under the tty's class directory points to the device
  // directory, and "driver" in there points to a directory whose last path component is the
  // driver's name.
  const fs::path device = fs::path(root) / "devices" / name;
  fs::create_directories(device);
  fs::create_directories(fs::path(root) / "class" / "tty" / name);
  fs::create_directory_symlink(device, fs::path(root) / "class" / "tty" / name / "device");
  if (!driver.empty()) {
    const fs::path target = fs::path(root) / "bus" / "usb-serial" / "drivers" / driver;
    fs::create_directories(target);
    fs::create_directory_symlink(target, device / "driver");
  }
}

TEST(FtdiPorts, FindsFtdiTtysInPortNumberOrder) {
  platform::testing::TempDir sys;
  // Port 10 is added first and would also sort before 2 as text, so only a comparison by number
  // gives the expected order.
  AddTty(sys.Path(), "ttyUSB10", "ftdi_sio");
  AddTty(sys.Path(), "ttyUSB2", "ftdi_sio");
  AddTty(sys.Path(), "ttyUSB0", "pl2303");  // another converter
  AddTty(sys.Path(), "ttyUSB3", "");         // no driver bound
  AddTty(sys.Path(), "ttyS0", "serial");
  // It has the right driver but no port number, so it is left out.
  AddTty(sys.Path(), "ttyUSBx", "ftdi_sio");
  EXPECT_EQ(ListFtdiPorts(sys.Path()),
            (std::vector<std::string>{"/dev/ttyUSB2", "/dev/ttyUSB10"}));
  EXPECT_TRUE(ListFtdiPorts(sys.File("missing")).empty());
}

TEST(FtdiPorts, EnvironmentListReplacesDiscovery) {
  ::setenv(kSerialPortsVariable, "/dev/pts/7::/tmp/sim-b", 1);
  // The empty entry between the two colons is dropped, which makes the second path index 1.
  EXPECT_EQ(ListSerialPorts(), (std::vector<std::string>{"/dev/pts/7", "/tmp/sim-b"}));
  EXPECT_EQ(FindFtdiPort(1), "/tmp/sim-b");
  EXPECT_EQ(FindFtdiPort(2), std::nullopt);
  EXPECT_EQ(FindFtdiPort(-1), std::nullopt);
  ::setenv(kSerialPortsVariable, "", 1);
  EXPECT_TRUE(ListSerialPorts().empty());  // set but empty: no port at all
  ::unsetenv(kSerialPortsVariable);
}

}  // namespace
}  // namespace orvo::drivers
