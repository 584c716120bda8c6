#pragma once
// The laptop's power: whether it runs on external power and how full its battery is, from the
// kernel's power-supply class (/sys/class/power_supply).
//
// Every supply is a folder with a "type" file. External supplies ("Mains", and the "USB" kinds
// of USB chargers) say in "online" whether they feed the machine. A system battery has type
// "Battery" and no "scope" of "Device" (that marks a mouse's or a headset's battery); one whose
// "present" reads 0 is an empty bay. The charge comes from energy_now / energy_full (or
// charge_now / charge_full) summed over the batteries, else from their "capacity" percentages.
//
// A machine without a system battery is never on external power in this sense and never low:
// it reports acOnline false and an unknown percentage. When no external supply is listed, the
// first battery's "status" tells ("Discharging" means on battery, any other state on mains).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace orvo::platform {

inline constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

struct PowerStatus {
  static constexpr int kUnknownPercent = 255;
  int batteryPercent = kUnknownPercent;  // 0 to 100, or kUnknownPercent
  bool acOnline = false;                 // runs on external power (and has a battery)
  bool batteryPresent = false;
};

// One full reading of the supplies under `root`. Files that are missing or unreadable count as
// absent; a missing root gives the status of a machine without a battery.
PowerStatus ReadPowerStatus(const std::string& root = kPowerSupplyRoot);

// The same status for a caller that asks often, such as the robot's control step: the external
// supplies' "online" files are read on every call (the kernel keeps them as plain values); the
// folder listing and the batteries, whose readings can make the firmware measure, at most once
// per `batteryPeriodMs`. Safe to call from several threads.
class PowerStatusMonitor {
 public:
  static constexpr std::uint64_t kDefaultBatteryPeriodMs = 10000;

  explicit PowerStatusMonitor(std::string root = kPowerSupplyRoot,
                              const MonotonicClock& clock = SystemMonotonicClock(),
                              std::uint64_t batteryPeriodMs = kDefaultBatteryPeriodMs);

  PowerStatus Read();

 private:
  struct Supplies {
    std::vector<std::string> external;  // folders of the external supplies
    PowerStatus batteries;              // acOnline from the batteries' status
  };
  static Supplies Survey(const std::string& root);

  const std::string m_root;
  const MonotonicClock& m_clock;
  const std::uint64_t m_batteryPeriodMs;
  std::mutex m_lock;
  bool m_surveyed = false;
  std::uint64_t m_surveyMs = 0;
  Supplies m_supplies;
};

}  // namespace orvo::platform
