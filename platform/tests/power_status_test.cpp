// The laptop's power status from a power-supply tree laid out as the kernel lays it out.
#include "platform/power_status.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::platform {
namespace {

using testing::TempDir;
using testing::WriteFileText;
using Attributes = std::map<std::string, std::string>;

// A fake /sys/class/power_supply: one folder per supply with its attribute files.
class SupplyTree {
 public:
  std::string Root() const { return m_dir.Path(); }
  // Creates the supply's folder before its attribute files, since Set writes into a folder that
  // must already exist.
  void Add(const std::string& name, const Attributes& attributes) {
    std::filesystem::create_directories(m_dir.File(name));
    for (const auto& [key, value] : attributes) Set(name, key, value);
  }
  // Replaces the whole attribute file, so a test can change one reading between two reads. The
  // line feed is added because the kernel ends attribute values with one, and the reader has to
  // cope with it.
  void Set(const std::string& name, const std::string& key, const std::string& value) {
    WriteFileText(m_dir.File(name) + "/" + key, value + "\n");
  }

 private:
  TempDir m_dir;
};

const Attributes kMainsOn{{"type", "Mains"}, {"online", "1"}};
const Attributes kMainsOff{{"type", "Mains"}, {"online", "0"}};

// Has no "scope" attribute, which is what sets a laptop's battery apart from the mouse's battery
// in the cases below.
Attributes Battery(const std::string& capacity, const std::string& status = "Discharging") {
  return {{"type", "Battery"}, {"present", "1"}, {"capacity", capacity}, {"status", status}};
}

TEST(PowerStatus, SupplyTrees) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Attributes>> supplies;
    // In the order percent, on mains, battery present. 255 means that the charge is unknown.
    // Without a battery of the laptop's own, the mains flag is expected false even when a mains
    // supply is online.
    PowerStatus expected;
  };
  Attributes energyA = Battery("90");
  // The two batteries differ in size, so their percentages cannot simply be averaged: (30000000 +
  // 10000000) of (40000000 + 60000000) is 40 percent, while the mean of the capacities 90 and 10
  // would be 50.
  energyA.insert({{"energy_now", "30000000"}, {"energy_full", "40000000"}});
  Attributes energyB = Battery("10");
  energyB.insert({{"energy_now", "10000000"}, {"energy_full", "60000000"}});
  const Case cases[] = {
      {"no supplies at all", {}, {255, false, false}},
      {"desktop on mains, no battery", {{"AC", kMainsOn}}, {255, false, false}},
      {"laptop on battery", {{"AC", kMainsOff}, {"BAT0", Battery("55")}}, {55, false, true}},
      {"laptop on mains", {{"AC", kMainsOn}, {"BAT0", Battery("80", "Charging")}}, {80, true, true}},
      {"USB-C charger", {{"ucsi", {{"type", "USB_PD"}, {"online", "1"}}}, {"BAT0", Battery("10")}},
       {10, true, true}},
      {"a mouse's battery is not the laptop's",
       {{"AC", kMainsOn}, {"hidpp", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}}}},
       {255, false, false}},
      {"empty battery bay", {{"AC", kMainsOn}, {"BAT1", {{"type", "Battery"}, {"present", "0"}}}},
       {255, false, false}},
      {"two batteries by energy", {{"AC", kMainsOff}, {"BAT0", energyA}, {"BAT1", energyB}},
       {40, false, true}},
      {"no external supply listed: the battery's status", {{"BAT0", Battery("70", "Full")}},
       {70, true, true}},
      {"no external supply listed, discharging", {{"BAT0", Battery("70")}}, {70, false, true}},
      {"battery without a charge reading", {{"AC", kMainsOn}, {"BAT0", {{"type", "Battery"}}}},
       {255, true, true}},
      {"unreadable capacity", {{"AC", kMainsOff}, {"BAT0", Battery("n/a")}}, {255, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree for each case, so supplies of an earlier case cannot be counted again.
    SupplyTree tree;
    for (const auto& [name, attributes] : c.supplies) tree.Add(name, attributes);
    const PowerStatus status = ReadPowerStatus(tree.Root());
    EXPECT_EQ(status.batteryPercent, c.expected.batteryPercent);
    EXPECT_EQ(status.acOnline, c.expected.acOnline);
    EXPECT_EQ(status.batteryPresent, c.expected.batteryPresent);
  }
}

// A root folder that does not exist is no error; it gives the same result as an empty one.
TEST(PowerStatus, MissingRootIsAMachineWithoutBattery) {
  const PowerStatus status = ReadPowerStatus("/nonexistent/power_supply");
  EXPECT_EQ(status.batteryPercent, PowerStatus::kUnknownPercent);
  EXPECT_FALSE(status.acOnline);
}

TEST(PowerStatus, MonitorReadsMainsEveryTimeAndBatteriesPeriodically) {
  SupplyTree tree;
  tree.Add("AC", kMainsOff);
  tree.Add("BAT0", Battery("50"));
  // The test moves this clock by hand, so the period of 10000 ms passes without waiting.
  VirtualClock clock;
  PowerStatusMonitor monitor(tree.Root(), clock, 10000);
  // The clock has not moved yet, so the battery period counts from here, with a charge of 50 on
  // record.
  EXPECT_FALSE(monitor.Read().acOnline);

  // Plugging in shows at once; the charge only at the next survey of the batteries.
  tree.Set("AC", "online", "1");
  // The monitor still holds 50 from its survey, so the 9 shows exactly when the batteries are read
  // again.
  tree.Set("BAT0", "capacity", "9");
  PowerStatus status = monitor.Read();
  EXPECT_TRUE(status.acOnline);
  EXPECT_EQ(status.batteryPercent, 50);
  // 9999 ms is the last moment within the period and still gives the old charge. One more
  // millisecond completes the 10000, and the next read surveys the batteries.
  clock.AdvanceMs(9999);
  EXPECT_EQ(monitor.Read().batteryPercent, 50);
  clock.AdvanceMs(1);
  EXPECT_EQ(monitor.Read().batteryPercent, 9);
}

}  // namespace
}  // namespace orvo::platform
