#include "app/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

std::string Fixture(const char* name) { return ReadFileText(std::string(APP_FIXTURES_DIR "/") + name); }

// A few settings of each registry, as the pages and the main window register them.
struct Settings {
  int preset = 0;
  std::string cameraName;
  double k0 = 0.0;
  unsigned int port = 0;
  std::string password;
  int distanceUnits = 0;
  CSettingsRegistry robot;
  CSettingsRegistry local;

  Settings() {
    robot.RegisterInt(&preset, "CameraResolutionPreset", 5);
    robot.RegisterString(&cameraName, "CameraName");
    robot.RegisterDouble(&k0, "AvoidanceK0", 0.71875);
    local.RegisterUInt(&port, "RCPort", 9000);
    local.RegisterString(&password, "RCPassword");
    local.RegisterInt(&distanceUnits, "PreferredDistanceUnits", -1);
  }
  void Load() {
    robot.Load(nullptr);
    local.Load(nullptr);
  }
};

class SettingsFileTest : public ::testing::Test {
 protected:
  ~SettingsFileTest() override { CSetting::SetIniFile("", ""); }
  TempDir m_folder;
};

TEST_F(SettingsFileTest, NewFileIsChosenWhenPresentOrWhenNoOlderOneExists) {
  SettingsFileChoice choice = ChooseSettingsFile(m_folder.Path());
  EXPECT_EQ(choice.path, m_folder.File("orvo.ini"));
  EXPECT_EQ(choice.section, "orvo");
  EXPECT_FALSE(choice.migrating);

  WriteFileText(m_folder.File("kelvVision.ini"), "[kelvVision]\n");
  WriteFileText(m_folder.File("orvo.ini"), "[orvo]\n");
  choice = ChooseSettingsFile(m_folder.Path() + "/");
  EXPECT_EQ(choice.path, m_folder.File("orvo.ini"));
  EXPECT_FALSE(choice.migrating);
}

TEST_F(SettingsFileTest, OlderFileIsMovedOnceAndLeftInPlace) {
  const std::string older = m_folder.File("kelvVision.ini");
  const std::string olderText = Fixture("kelvVision.ini");
  WriteFileText(older, olderText);

  // First start: the older file is read with its own section.
  const SettingsFileChoice choice = ChooseSettingsFile(m_folder.Path());
  ASSERT_EQ(choice.path, older);
  ASSERT_EQ(choice.section, "kelvVision");
  ASSERT_TRUE(choice.migrating);
  CSetting::SetIniFile(choice.path, choice.section);
  Settings first;
  first.Load();
  CameraDeviceMap map;
  map.Load(choice.path);
  EXPECT_EQ(first.preset, 2);
  EXPECT_EQ(first.cameraName, "Kitchen");
  EXPECT_EQ(first.port, 9100u);
  EXPECT_EQ(first.distanceUnits, -1);
  EXPECT_DOUBLE_EQ(first.k0, 0.75);
  EXPECT_EQ(map.Size(), 2u);

  // ... and written to the new file, section "orvo", with the cameras and the older file's
  // other sections.
  const std::string current = SettingsFilePath(m_folder.Path());
  ASSERT_TRUE(RewriteSettingsFile(current, {&first.local, &first.robot}, map,
                                  {choice.path, choice.section, {}}));
  EXPECT_EQ(CSetting::IniFile().path, current);
  EXPECT_EQ(map.File(), current);
  EXPECT_EQ(ReadFileText(current),
            "[orvo]\r\n"
            "RCPort=9100\r\n"
            "RCPassword=fdaf0651006458732db02ca509ff0683\r\n"
            "PreferredDistanceUnits=-1\r\n"
            "CameraResolutionPreset=2\r\n"
            "CameraName=Kitchen\r\n"
            "AvoidanceK0=0.750000\r\n"
            "\r\n"
            "[Camera Device Map]\r\n"
            "Device0=usb-0000:00:14.0-1\r\n"
            "Name0=Kitchen\r\n"
            "Device1=usb-0000:00:14.0-3\r\n"
            "Name1=Kitchen #2\r\n"
            "Count=2\r\n"
            "\r\n"
            "[ImageLibrary]\r\n"
            "Count=0\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(current.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFileText(older), olderText);  // left in place, untouched

  // Next start: the new file, no migration, the same values.
  const SettingsFileChoice next = ChooseSettingsFile(m_folder.Path());
  EXPECT_EQ(next.path, current);
  EXPECT_FALSE(next.migrating);
  CSetting::SetIniFile(next.path, next.section);
  Settings second;
  second.Load();
  EXPECT_EQ(second.preset, 2);
  EXPECT_EQ(second.port, 9100u);
  EXPECT_EQ(second.password, first.password);
}

TEST_F(SettingsFileTest, RewriteKeepsWhatNoRegistryHoldsAndDropsOnlyTheNamedSections) {
  const std::string current = SettingsFilePath(m_folder.Path());
  WriteFileText(current,
                "[orvo]\nCameraName=Hall\nEmailPollInterval=9\n[ImageLibrary]\nCount=1\n"
                "[Remote Robots]\nLast=kitchen\n");
  CSetting::SetIniFile(current, "orvo");
  Settings settings;
  settings.Load();
  settings.cameraName = "Porch";
  CameraDeviceMap map;
  map.Load(current);
  ASSERT_TRUE(RewriteSettingsFile(current, {&settings.local, &settings.robot}, map,
                                  {current, "orvo", {"imagelibrary"}}));
  const std::string text = ReadFileText(current);
  EXPECT_NE(text.find("CameraName=Porch\r\n"), std::string::npos);  // the registered value
  EXPECT_EQ(text.find("Hall"), std::string::npos);
  // A key of a page that is not registered in this build keeps its value.
  EXPECT_NE(text.find("EmailPollInterval=9\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Remote Robots]\r\nLast=kitchen\r\n"), std::string::npos);
  EXPECT_EQ(text.find("ImageLibrary"), std::string::npos);  // moved: dropped as told

  // Migrating from the older file carries its unregistered keys into section "orvo".
  const std::string older = m_folder.File("kelvVision.ini");
  WriteFileText(older, "[kelvVision]\nCameraName=Attic\nEmailPollInterval=4\n[ImageLibrary]\nCount=2\n");
  ::unlink(current.c_str());
  const SettingsFileChoice choice = ChooseSettingsFile(m_folder.Path());
  ASSERT_TRUE(choice.migrating);
  CSetting::SetIniFile(choice.path, choice.section);
  Settings migrated;
  migrated.Load();
  ASSERT_TRUE(RewriteSettingsFile(current, {&migrated.local, &migrated.robot}, map,
                                  {choice.path, choice.section, {}}));
  const std::string moved = ReadFileText(current);
  EXPECT_NE(moved.find("[orvo]\r\n"), std::string::npos);
  EXPECT_NE(moved.find("CameraName=Attic\r\n"), std::string::npos);
  EXPECT_NE(moved.find("EmailPollInterval=4\r\n"), std::string::npos);
  EXPECT_NE(moved.find("[ImageLibrary]\r\nCount=2\r\n"), std::string::npos);  // not moved yet
  EXPECT_EQ(moved.find("kelvVision"), std::string::npos);
}

TEST_F(SettingsFileTest, RefusedValueIsLeftOutOfTheRewrite) {
  const std::string current = SettingsFilePath(m_folder.Path());
  WriteFileText(current, "[orvo]\nCameraName=Hall\n");
  CSetting::SetIniFile(current, "orvo");
  Settings settings;
  settings.Load();
  settings.cameraName = "two\nlines";
  CameraDeviceMap map;
  EXPECT_FALSE(RewriteSettingsFile(current, {&settings.robot}, map, {}));
  const std::string text = ReadFileText(current);
  EXPECT_EQ(text.find("two"), std::string::npos);
  EXPECT_NE(text.find("CameraResolutionPreset=5"), std::string::npos);  // the rest is written
  EXPECT_FALSE(RewriteSettingsFile(m_folder.File("missing/orvo.ini"), {&settings.robot}, map, {}));
}

// A value holding a lone CR loads with it, so the rewrite keeps it: it used to be refused and
// the key dropped, lost for good when the older file was migrated. The same for a key that no
// registry holds and a value the read unquoted.
TEST_F(SettingsFileTest, MigrationKeepsEveryValueAsItWasRead) {
  const std::string older = m_folder.File("kelvVision.ini");
  WriteFileText(older,
                "[kelvVision]\nCameraName=Front\rcamera\nEmailSignature=\" Bob \"\n"
                "Note=a\rb\n");
  const SettingsFileChoice choice = ChooseSettingsFile(m_folder.Path());
  ASSERT_TRUE(choice.migrating);
  CSetting::SetIniFile(choice.path, choice.section);
  Settings first;
  first.Load();
  ASSERT_EQ(first.cameraName, "Front\rcamera");
  CameraDeviceMap map;
  const std::string current = SettingsFilePath(m_folder.Path());
  ASSERT_TRUE(RewriteSettingsFile(current, {&first.local, &first.robot}, map,
                                  {choice.path, choice.section, {}}));

  CSetting::SetIniFile(current, "orvo");
  Settings second;
  second.Load();
  EXPECT_EQ(second.cameraName, "Front\rcamera");
  const platform::IniDocument file = platform::IniDocument::Parse(ReadFileText(current));
  EXPECT_EQ(file.Get("orvo", "EmailSignature"), " Bob ");
  EXPECT_EQ(file.Get("orvo", "Note"), "a\rb");
}

TEST_F(SettingsFileTest, HandWrittenFileFollowsTheProfileRules) {
  const std::string path = m_folder.File("orvo.ini");
  WriteFileText(path, Fixture("profile_semantics.ini"));
  CSetting::SetIniFile(path, "orvo");
  int preset = 0, pollInterval = 0, widescreen = 0, leaveOnServer = 0;
  std::string cameraName, voice, serverIp = "unset";
  double j0 = 0;
  CSettingsRegistry registry;
  registry.RegisterInt(&preset, "CameraResolutionPreset", 5);
  registry.RegisterString(&cameraName, "CameraName");
  registry.RegisterString(&voice, "SoundTTSVoice");
  registry.RegisterInt(&pollInterval, "EmailPollInterval", 5);
  registry.RegisterString(&serverIp, "RCServerIP", "default");
  registry.RegisterDouble(&j0, "AvoidanceJ0", 0.265625);
  registry.RegisterInt(&widescreen, "RecognitionUseWidescreen", 1);
  registry.RegisterInt(&leaveOnServer, "EmailLeaveOnServer", 1);
  ASSERT_TRUE(registry.Load(nullptr));
  EXPECT_EQ(preset, 3);                 // key in another case, blanks around key and value
  EXPECT_EQ(cameraName, "Front camera");  // double quotes stripped
  EXPECT_EQ(voice, "Voice One");        // single quotes stripped
  EXPECT_EQ(pollInterval, 7);           // the first of two keys wins
  EXPECT_EQ(serverIp, "");              // present and empty: not the default
  EXPECT_DOUBLE_EQ(j0, 0.5);
  EXPECT_EQ(widescreen, 1);             // only the first section of a name is read
  EXPECT_EQ(leaveOnServer, 1);          // missing: the default

  cameraName = "Rear camera";
  pollInterval = 10;
  ASSERT_TRUE(registry.Save(nullptr));
  // Line ends, comments, unknown lines, the second key and section and the other sections are
  // kept; new keys go after the last line of their section.
  EXPECT_EQ(ReadFileText(path), Fixture("profile_semantics_saved.ini"));
}

}  // namespace
}  // namespace orvo::app
