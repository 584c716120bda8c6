/*
 * Checks reading and writing of sectioned key=value settings against real files in a temporary
 * folder. A test writes a file or leaves it absent, opens it by path, then reads either by section
 * and key into a caller's variable or through a typed key that brings its own default. Bare file
 * names resolve in the folder named by ORVO_HOME, so the fixture sets it before anything is
 * opened. Open hands out one shared object per path, so the fixture deletes them all after each
 * test.
 */
#include "robot/config_file.h"

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/comma_locale.h"
#include "platform/tests/temp_dir.h"

namespace orvo::robot {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("ORVO_HOME", m_home.Path().c_str(), 1); }
  void TearDown() override {
    // Ends the life of every pointer that Open returned during the test; callers never delete
    // them.
    ConfigFile::DeleteAll();
    ::unsetenv("ORVO_HOME");
  }

  // Writes the file before opening it, so the text is on disk whenever the object first reads it.
  ConfigFile* WithText(const std::string& text) {
    WriteFileText(m_home.File("config.txt"), text);
    return ConfigFile::Open("config.txt");
  }

  TempDir m_home;
};

TEST_F(ConfigFileTest, OneObjectPerPathInTheProgramFolder) {
  ConfigFile* first = ConfigFile::Open("config.txt");
  EXPECT_EQ(first, ConfigFile::Open("config.txt"));
  EXPECT_EQ(first->Path(), m_home.Path() + "/config.txt");
  // A path with a folder part is kept as given instead of being put under the program folder.
  EXPECT_EQ(ConfigFile::Open("sub/other.txt")->Path(), "sub/other.txt");
  EXPECT_NE(ConfigFile::Open("Config.txt"), first);  // paths compare exactly
}

TEST_F(ConfigFileTest, ConcurrentOpensShareOneObject) {
  // Sized before the threads start, so the references to its slots stay valid; each thread writes
  // only its own slot.
  std::vector<ConfigFile*> opened(8);
  std::vector<std::thread> threads;
  for (auto& slot : opened) {
    threads.emplace_back([&slot] { slot = ConfigFile::Open("shared.txt"); });
  }
  for (auto& thread : threads) thread.join();
  for (ConfigFile* file : opened) EXPECT_EQ(file, opened.front());
}

TEST_F(ConfigFileTest, StoredPathsKeepBackslashesUntilTheFileIsRead) {
  // The path below stays relative, so it is found only if the working directory is the temporary
  // folder.
  platform::testing::ScopedWorkingDir inHome(m_home.Path());
  std::filesystem::create_directory(m_home.File("objects"));
  WriteFileText(m_home.File("objects/orvolib.ini"), "[ImageLibrary]\nCount=3\n");
  ConfigFile* index = ConfigFile::Open("objects\\orvolib.ini");
  EXPECT_EQ(index->Path(), "objects\\orvolib.ini");
  int count = 0;
  EXPECT_TRUE(index->GetInt("ImageLibrary", "count", count));
  EXPECT_EQ(count, 3);
}

TEST_F(ConfigFileTest, BoolsCountOnlyNumbers) {
  ConfigFile* config = WithText(
      "[hardware]\nstop_when_charging=0\nlog_move=true\nlog_battery=2\nloopback_check=-1\n");
  bool value = true;
  EXPECT_TRUE(config->GetBool("hardware", "stop_when_charging", value));
  EXPECT_FALSE(value);
  value = true;
  EXPECT_TRUE(config->GetBool("hardware", "log_move", value));
  EXPECT_FALSE(value);  // "true" is no number
  // 2 and -1 both read as true: the number is compared with 0, not with 1.
  EXPECT_TRUE(config->Read(config::kLogBattery));
  EXPECT_TRUE(config->Read(config::kLoopbackCheck));
}

TEST_F(ConfigFileTest, MissingKeysKeepTheCallersDefault) {
  ConfigFile* config = WithText("[hardware]\nwheel_base=\nfov=_null_\n");
  bool stop = true;
  EXPECT_FALSE(config->GetBool("hardware", "stop_when_charging", stop));
  EXPECT_TRUE(stop);
  // The same missing key read through its typed key gives that key's own default, here true.
  EXPECT_TRUE(config->Read(config::kStopWhenCharging));

  double wheelBase = 38.0;
  EXPECT_TRUE(config->GetDouble("hardware", "wheel_base", wheelBase));  // empty: present, 0.0
  EXPECT_EQ(wheelBase, 0.0);
  double fov = 62.0;
  EXPECT_FALSE(config->GetDouble("hardware", "fov", fov));  // the marker reads as missing
  EXPECT_EQ(fov, 62.0);

  EXPECT_FALSE(ConfigFile::Open("absent.txt")->GetDouble("hardware", "fov", fov));
}

TEST_F(ConfigFileTest, IntegersAreBase10WithTheRestIgnored) {
  ConfigFile* config =
      WithText("[hardware]\nleft_motor_board=0x1\nright_motor_board=2 boards\nbaud_rate=38400\n");
  // Base 10 parsing of "0x1" stops at the x, leaving 0; "2 boards" likewise stops after the 2.
  EXPECT_EQ(config->Read(config::kLeftMotorBoard), 0);
  EXPECT_EQ(config->Read(config::kRightMotorBoard), 2);
  EXPECT_EQ(config->Read(config::kBaudRate), 38400);
}

TEST_F(ConfigFileTest, LongValuesAreCutTo511Characters) {
  ConfigFile* config = WithText("[drink_names]\nCola=" + std::string(600, 'x') + "\n");
  std::string value;
  // The file spells the key Cola: key names match without regard to case.
  ASSERT_TRUE(config->GetString(config::kDrinkNamesSection, "cola", value));
  EXPECT_EQ(value, std::string(511, 'x'));
}

TEST_F(ConfigFileTest, ReadsCrLfFilesQuotesAndBlanks) {
  ConfigFile* config = WithText(
      "[Control]\r\n  Active_Controller = \"goto_xy\"  \r\ncontrol_interval = 0.02\r\n");
  EXPECT_EQ(config->Read(config::kActiveController), "goto_xy");
  EXPECT_DOUBLE_EQ(config->Read(config::kControlInterval), 0.02);
}

TEST_F(ConfigFileTest, DefaultsOfAMissingFile) {
  // Nothing was written to this path, so each Read below must fall back to the default held in its
  // key.
  ConfigFile* config = ConfigFile::Open("config.txt");
  EXPECT_EQ(config->Read(config::kSerialPort), "com1");
  EXPECT_EQ(config->Read(config::kActiveController), "");
  EXPECT_DOUBLE_EQ(config->Read(config::kLeftMotorPositionFactor), -1711.0);
  EXPECT_DOUBLE_EQ(config->Read(config::kGotoXyMaxW), 30 * config::kDegree);
  EXPECT_DOUBLE_EQ(config->Read(config::kDockObject.turnFactor), 4.0);
  EXPECT_DOUBLE_EQ(config->Read(config::kGotoObject.stopDistance), 20.0);
  EXPECT_DOUBLE_EQ(config->Read(config::kFaceColor.trackTime), 1.5);
  EXPECT_DOUBLE_EQ(config->Read(config::kMarker2StopDist), 170.0);
  EXPECT_EQ(config->Read(config::kBeerRunType), 1);
}

TEST_F(ConfigFileTest, ControllerSectionsAreSeparate) {
  // The empty goto_object section makes sure its stop distance comes from the default 20, not from
  // the 35 next door.
  ConfigFile* config = WithText("[follow_object]\nstop_distance=35\n[goto_object]\n");
  EXPECT_DOUBLE_EQ(config->Read(config::kFollowObject.stopDistance), 35.0);
  EXPECT_DOUBLE_EQ(config->Read(config::kGotoObject.stopDistance), 20.0);
}

TEST_F(ConfigFileTest, WritesRoundTripAndKeepTheRestOfTheFile) {
  ConfigFile* config = WithText("; tuned by hand\r\n[hardware]\r\nwheel_base=38.0\r\n");
  ASSERT_TRUE(config->SetDouble("hardware", "wheel_base", 40.25));
  // The section exists but the key does not, so the new line goes at the section's end; the two
  // writes after it need new sections, each set off by a blank line.
  ASSERT_TRUE(config->SetInt("hardware", "baud_rate", 38400));
  ASSERT_TRUE(config->SetBool("debug", "beer_run", true));
  ASSERT_TRUE(config->SetString("control", "active_controller", "rotate"));
  // Doubles are written with six decimals, and the new lines take the CR LF endings of the
  // existing file.
  EXPECT_EQ(ReadFileText(config->Path()),
            "; tuned by hand\r\n[hardware]\r\nwheel_base=40.250000\r\nbaud_rate=38400\r\n\r\n"
            "[debug]\r\nbeer_run=1\r\n\r\n[control]\r\nactive_controller=rotate\r\n");
  // A line break in a value would start a new section and key in the file, so the write is
  // refused.
  EXPECT_FALSE(config->SetString("control", "active_controller", "x\n[hardware]\nlog_move=1"));
}

TEST_F(ConfigFileTest, NumbersIgnoreACommaDecimalLocale) {
  platform::testing::CommaDecimalLocale locale;
  // Without an active comma locale the checks below would pass without proving anything.
  ASSERT_TRUE(locale.Active());
  ConfigFile* config = WithText("[hardware]\ndefault_accel=72.5\n");
  // A parser that followed the locale would stop at the point and return 72.
  EXPECT_DOUBLE_EQ(config->Read(config::kDefaultAccel), 72.5);
  ASSERT_TRUE(config->SetDouble("hardware", "wheel_base", 38.5));
  EXPECT_NE(ReadFileText(config->Path()).find("wheel_base=38.500000"), std::string::npos);
}

}  // namespace
}  // namespace orvo::robot
