/*
 * Works out battery charge and external power from small text files, one folder per supply. Survey
 * sorts the folders into external supplies and system batteries, feeds each battery to a ChargeSum
 * and returns the result as Supplies. Read repeats that survey only when the last one is too old,
 * then refreshes acOnline from the external supplies' files. A missing file passes through as an
 * empty string from Attribute and as -1 from Counter, so the callers need no error path of their
 * own.
 */
#include "platform/power_status.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/number_text.h"
#include "platform/text_file.h"

namespace orvo::platform {
namespace {

// The first line of a sysfs attribute, without its line end; empty when it cannot be read.
std::string Attribute(const std::string& folder, const char* name) {
  FileContents contents = ReadWholeFile(folder + "/" + name);
  if (contents.status != FileContents::Status::Ok) return {};
  std::string& text = contents.text;
  text.erase(std::find(text.begin(), text.end(), '\n'), text.end());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

// A non-negative counter of an attribute, or -1 when it is missing or not a number.
double Counter(const std::string& folder, const char* name) {
  const std::string text = Attribute(folder, name);
  // Digits only: a sign or a decimal point also gives -1, so a negative result can only mean that
  // there is no reading.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return -1.0;
  return ParseDouble(text);
}

std::vector<std::string> SupplyFolders(const std::string& root) {
  std::vector<std::string> folders;
  // opendir opens the folder close-on-exec.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root.c_str()), &::closedir);
  if (!dir) return folders;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    folders.push_back(root + "/" + name);
  }
  std::sort(folders.begin(), folders.end());  // "the first battery" is the same on every run
  return folders;
}

bool IsExternal(const std::string& type) { return type == "Mains" || type.starts_with("USB"); }

// A missing "scope" or "present" reads as empty, which differs from both words tested, so a
// battery without these files still counts.
bool IsSystemBattery(const std::string& folder, const std::string& type) {
  return type == "Battery" && Attribute(folder, "scope") != "Device" &&
         Attribute(folder, "present") != "0";
}

// Sums the batteries' charge: energy (uWh) where every battery gives it, else charge (uAh),
// else the mean of their capacity percentages.
class ChargeSum {
 public:
  void Add(const std::string& folder) {
    // One battery without energy_now or energy_full rules out energy for the whole sum, since a
    // partial total would misstate the charge.
    AddPair(m_energy, Counter(folder, "energy_now"), Counter(folder, "energy_full"));
    AddPair(m_charge, Counter(folder, "charge_now"), Counter(folder, "charge_full"));
    const double capacity = Counter(folder, "capacity");
    if (capacity >= 0.0) {
      m_capacitySum += capacity;
      m_capacityCount += 1;
    } else {
      m_capacityComplete = false;
    }
  }

  int Percent() const {
    double fraction = -1.0;
    // Batteries at 60 of 60 and 0 of 20 give 60 / 80, so 75 percent, where the mean of their
    // percentages would be 50. A zero total is passed over, as it cannot be divided by.
    if (m_energy.complete && m_energy.full > 0.0) {
      fraction = m_energy.now / m_energy.full;
    } else if (m_charge.complete && m_charge.full > 0.0) {
      fraction = m_charge.now / m_charge.full;
    } else if (m_capacityComplete && m_capacityCount > 0) {
      // Capacities 80 and 50 give 130 / 200 = 0.65, so 65 percent; here each battery weighs the
      // same.
      fraction = m_capacitySum / (100.0 * m_capacityCount);
    }
    if (fraction < 0.0) return PowerStatus::kUnknownPercent;
    // A reading above full, such as 51 of 50, is held at 100.
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0));
  }

 private:
  struct Pair {
    double now = 0.0;
    double full = 0.0;
    bool complete = true;
  };
  static void AddPair(Pair& pair, double now, double full) {
    if (now < 0.0 || full < 0.0) {
      pair.complete = false;
      return;
    }
    pair.now += now;
    pair.full += full;
  }

  Pair m_energy;
  Pair m_charge;
  double m_capacitySum = 0.0;
  int m_capacityCount = 0;
  bool m_capacityComplete = true;
};

bool AnyOnline(const std::vector<std::string>& external) {
  return std::any_of(external.begin(), external.end(),
                     [](const std::string& folder) { return Attribute(folder, "online") == "1"; });
}

}  // namespace

PowerStatusMonitor::Supplies PowerStatusMonitor::Survey(const std::string& root) {
  Supplies supplies;
  ChargeSum charge;
  std::string firstStatus;
  for (const std::string& folder : SupplyFolders(root)) {
    const std::string type = Attribute(folder, "type");
    if (IsExternal(type)) {
      supplies.external.push_back(folder);
    } else if (IsSystemBattery(folder, type)) {
      // Tested before batteryPresent is set, so only the first battery in sorted order supplies
      // the status.
      if (!supplies.batteries.batteryPresent) firstStatus = Attribute(folder, "status");
      supplies.batteries.batteryPresent = true;
      charge.Add(folder);
    }
  }
  if (supplies.batteries.batteryPresent) {
    supplies.batteries.batteryPercent = charge.Percent();
    // An unreadable status counts as running on battery.
    supplies.batteries.acOnline = !firstStatus.empty() && firstStatus != "Discharging";
  }
  return supplies;
}

PowerStatus ReadPowerStatus(const std::string& root) {
  PowerStatusMonitor monitor(root);
  return monitor.Read();
}

PowerStatusMonitor::PowerStatusMonitor(std::string root, const MonotonicClock& clock,
                                       std::uint64_t batteryPeriodMs)
    : m_root(std::move(root)), m_clock(clock), m_batteryPeriodMs(batteryPeriodMs) {}

PowerStatus PowerStatusMonitor::Read() {
  std::lock_guard lock(m_lock);
  const std::uint64_t now = m_clock.NowMs();
  // m_surveyed forces the first survey whatever the clock reads. A supply that appears later is
  // not listed until the period has passed.
  if (!m_surveyed || now - m_surveyMs >= m_batteryPeriodMs) {
    m_supplies = Survey(m_root);
    m_surveyed = true;
    m_surveyMs = now;
  }
  PowerStatus status = m_supplies.batteries;
  if (!status.batteryPresent) return PowerStatus{};
  // Listed external supplies overrule the battery's status; one that is online is enough.
  if (!m_supplies.external.empty()) status.acOnline = AnyOnline(m_supplies.external);
  return status;
}

}  // namespace orvo::platform
