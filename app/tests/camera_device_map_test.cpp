#include "app/camera_device_map.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

TEST(CameraDeviceMap, ReadsCompletePairsBelowCount) {
  TempDir dir;
  const std::string path = dir.File("orvo.ini");
  WriteFileText(path,
                "[orvo]\nCameraName=Kitchen\n"
                "[camera device map]\nCount=4\n"
                "Device0=dev-a\nName0=Kitchen\n"
                "Device1=dev-b\nName1=\n"         // incomplete: skipped
                "Device2=dev-c\nName2=Hall\n"
                "Name3=Orphan\n"                  // no device: skipped
                "Device4=dev-e\nName4=Beyond\n");  // beyond Count: not read
  CameraDeviceMap map;
  map.Add("stale", "Stale");
  map.Load(path);
  EXPECT_EQ(map.Size(), 2u);
  EXPECT_EQ(map.UniqueNameOf("dev-a"), "Kitchen");
  EXPECT_EQ(map.DeviceOf("Hall"), "dev-c");
  EXPECT_EQ(map.UniqueNameOf("dev-b"), std::nullopt);
  EXPECT_EQ(map.UniqueNameOf("dev-e"), std::nullopt);
  EXPECT_EQ(map.UniqueNameOf("stale"), std::nullopt);  // emptied first
  EXPECT_EQ(map.File(), path);
}

TEST(CameraDeviceMap, DamagedCountCostsNothing) {
  TempDir dir;
  const std::string path = dir.File("orvo.ini");
  WriteFileText(path, "[Camera Device Map]\nCount=2000000000\nDevice0=d\nName0=n\n");
  CameraDeviceMap map;
  map.Load(path);  // returns at once: nothing past Device0 can be read
  EXPECT_EQ(map.Size(), 1u);
  WriteFileText(path, "[Camera Device Map]\nCount=-3\nDevice0=d\nName0=n\n");
  map.Load(path);
  EXPECT_EQ(map.Size(), 0u);
}

// Only the pairs present are read: one pair numbered near two billion used to make the load
// walk every key name below it (minutes). The bound is a guard against that walk, not a goal.
TEST(CameraDeviceMap, FarNumberedPairIsReadWithoutWalkingTheNumbersBelowIt) {
  TempDir dir;
  const std::string path = dir.File("orvo.ini");
  WriteFileText(path,
                "[Camera Device Map]\nCount=2000000000\nDevice1999999999=a\nName1999999999=b\n"
                "Device07=x\nName07=y\nDevice5=c\nName5=d\nDEVICE5=e\n");
  CameraDeviceMap map;
  const auto start = std::chrono::steady_clock::now();
  map.Load(path);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(map.Size(), 2u);
  EXPECT_EQ(map.UniqueNameOf("a"), "b");
  EXPECT_EQ(map.UniqueNameOf("c"), "d");  // the first of two spellings, as any read finds it
  EXPECT_EQ(map.UniqueNameOf("x"), std::nullopt);  // "07" is not how pair 7 is written
}

TEST(CameraDeviceMap, SavesNumberedPairsAndKeepsHigherLeftovers) {
  TempDir dir;
  const std::string path = dir.File("orvo.ini");
  WriteFileText(path,
                "[orvo]\nCameraName=Kitchen\n[Camera Device Map]\nCount=3\nDevice0=old0\n"
                "Name0=Old0\nDevice1=old1\nName1=Old1\nDevice2=old2\nName2=Old2\n");
  CameraDeviceMap map;
  map.Load(path);
  map = CameraDeviceMap();
  map.SetFile(path);
  map.Add("usb-2", "Camera #2");
  map.Add("usb-1", "Camera");
  ASSERT_TRUE(map.Save());
  EXPECT_EQ(ReadFileText(path),
            "[orvo]\nCameraName=Kitchen\n[Camera Device Map]\nCount=2\nDevice0=usb-1\n"
            "Name0=Camera\nDevice1=usb-2\nName1=Camera #2\nDevice2=old2\nName2=Old2\n");
  CameraDeviceMap reread;
  reread.Load(path);
  EXPECT_EQ(reread.Size(), 2u);
  EXPECT_EQ(reread.DeviceOf("Camera #2"), "usb-2");
}

TEST(CameraDeviceMap, NameThatCannotStandOnOneLineIsLeftOut) {
  TempDir dir;
  const std::string path = dir.File("orvo.ini");
  CameraDeviceMap map;
  map.SetFile(path);
  map.Add("a", "Fine");
  map.Add("b\r\n[orvo]\r\nRCPassword=", "Evil");
  map.Add("c", "Also fine");
  EXPECT_FALSE(map.Save());
  CameraDeviceMap reread;
  reread.Load(path);
  EXPECT_EQ(reread.Size(), 2u);
  EXPECT_EQ(reread.DeviceOf("Also fine"), "c");
  EXPECT_EQ(ReadFileText(path).find("RCPassword"), std::string::npos);
  EXPECT_FALSE(CameraDeviceMap().Save());  // no file known
}

}  // namespace
}  // namespace orvo::app
