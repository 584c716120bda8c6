// The settings start-up on any settings file: the file is chosen (the current one, or the older
// one to migrate), the settings and the camera device map are read from it, settings arrive as
// RP_SETTING payloads from a peer, and the file is rewritten. Whatever was read or accepted is
// what the next start reads: every setting, every camera pair and every key carried over.
//
// Input: a byte of choices (bit 0: the text is the older file), a byte with the number of
// payloads (0 to 3), each payload as a length byte and its bytes, then the file's text.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/camera_device_map.h"
#include "app/remote_packet_types.h"
#include "app/settings_file.h"
#include "app/settings_registry.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/ini_profile.h"
#include "platform/number_text.h"
#include "platform/tests/temp_dir.h"

namespace {

using namespace orvo;
using fuzz::Check;

// Settings of every type, some under the keys the main window registers.
struct Settings {
  int soundOn = 0;
  std::string lastBehavior;
  std::string serverGuid;
  int distanceUnits = 0;
  unsigned int port = 0;
  double k0 = 0.0;
  std::string cameraName;
  app::CSettingsRegistry local;
  app::CSettingsRegistry robot;

  Settings() {
    local.RegisterInt(&soundOn, "RecognitionPlaySound", 1);
    local.RegisterString(&lastBehavior, "LastBehaviorFileName", "/home/robot/*.rbt");
    local.RegisterString(&serverGuid, "RCServerGUID");
    local.RegisterInt(&distanceUnits, "PreferredDistanceUnits", -1);
    local.RegisterUInt(&port, "RCPort", 9000);
    robot.RegisterDouble(&k0, "AvoidanceK0", 0.71875);
    robot.RegisterString(&cameraName, "CameraName");
  }
  void Load() {
    local.Load(nullptr);
    robot.Load(nullptr);
  }
};

bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::string MapText(const app::CameraDeviceMap& map) {
  platform::IniDocument document;
  map.SaveInto(document);
  return document.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const bool older = (input.Byte() & 1) != 0;
  std::vector<std::vector<std::uint8_t>> payloads;
  for (int n = input.Byte() % 4; n > 0; --n) {
    const auto run = input.ShortRun();
    payloads.emplace_back(run.begin(), run.end());
  }
  const std::string text(fuzz::AsText(input.Rest()));

  platform::testing::TempDir folder;
  platform::testing::WriteFileText(
      folder.File(older ? app::kOlderSettingsFileName : app::kSettingsFileName), text);

  const app::SettingsFileChoice choice = app::ChooseSettingsFile(folder.Path());
  app::CSetting::SetIniFile(choice.path, choice.section);
  Settings first;
  first.Load();
  app::CameraDeviceMap map;
  map.Load(choice.path);
  for (const auto& payload : payloads) {
    (void)first.robot.Receive(app::PacketView{app::RP_SETTING, payload});
    (void)first.local.Receive(app::PacketView{app::RP_SETTING, payload});
  }

  const std::string current = app::SettingsFilePath(folder.Path());
  Check(app::RewriteSettingsFile(current, {&first.local, &first.robot}, map,
                                 {choice.path, choice.section, {}}),
        "every value read or received is written");

  // The next start.
  app::CSetting::SetIniFile(current, app::kSettingsSection);
  Settings next;
  next.Load();
  Check(next.soundOn == first.soundOn && next.distanceUnits == first.distanceUnits &&
            next.port == first.port,
        "numbers are kept");
  Check(SameDouble(next.k0, platform::ParseDouble(platform::FormatFixed(first.k0, 6))),
        "a fraction is kept to its six decimals");
  Check(next.lastBehavior == first.lastBehavior && next.serverGuid == first.serverGuid &&
            next.cameraName == first.cameraName,
        "texts are kept");
  app::CameraDeviceMap nextMap;
  nextMap.Load(current);
  Check(MapText(nextMap) == MapText(map), "the camera device map is kept");

  // Keys no registry holds, and the other sections, are carried over as they were read.
  const platform::IniDocument read = platform::ReadProfileDocument(choice.path);
  const platform::IniDocument written = platform::ReadProfileDocument(current);
  for (const std::string& key : read.KeyNames(choice.section)) {
    bool registered = false;  // file keys match registered ones without regard to case
    for (const char* name : {"RecognitionPlaySound", "LastBehaviorFileName", "RCServerGUID",
                             "PreferredDistanceUnits", "RCPort", "AvoidanceK0", "CameraName"}) {
      registered = registered || platform::SameProfileName(key, name);
    }
    if (registered) continue;
    Check(written.Get(app::kSettingsSection, key) == read.Get(choice.section, key),
          "an unregistered key is carried over");
  }
  for (const std::string& section : read.SectionNames()) {
    if (platform::SameProfileName(section, choice.section) ||
        platform::SameProfileName(section, app::kSettingsSection) ||
        platform::SameProfileName(section, app::kCameraDeviceMapSection)) {
      continue;
    }
    for (const std::string& key : read.KeyNames(section)) {
      Check(written.Get(section, key) == read.Get(section, key), "other sections are carried over");
    }
  }
  app::CSetting::SetIniFile("", "");
  return 0;
}
