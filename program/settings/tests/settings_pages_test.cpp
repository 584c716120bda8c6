// The settings pages one by one: their stores, their checks and their helpers.

#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/images/image_file.h"
#include "app/password_digest.h"
#include "app/settings/program_launcher.h"
#include "program/settings/tests/settings_test_support.h"
#include "platform/command_output.h"
#include "platform/tests/temp_dir.h"
#include "vision/obstacle_detector.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;
using testing::RecordingControlHost;
using testing::ScriptedPrompts;
using testing::ScriptedSheet;
using testing::ShownPage;
using testing::SettingsProgram;

// The mask leaves only the permission bits. If stat fails, the test is marked as failed and the
// zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}


// --- Email ---------------------------------------------------------------------------------

// A random source that gives the pad length first, then pad bytes.
std::function<std::uint32_t()> PadSource(std::uint32_t padLength) {
  // Shared, because a std::function may be copied and the copies must go on with one count.
  auto calls = std::make_shared<int>(0);
  // The count is raised before the second branch reads it: the calls give padLength, then 99, 100
  // and so on.
  return [calls, padLength]() -> std::uint32_t { return (*calls)++ == 0 ? padLength : 97 + *calls; };
}

TEST(EmailPassword, EveryPasswordAndPadLengthComesBack) {
  for (const std::string password : {"a", "secret", "with spaces & symbols!", "0123456789abcdefXYZ"}) {
    for (std::uint32_t pad = 0; pad < 16; ++pad) {
      SCOPED_TRACE(password + " pad " + std::to_string(pad));
      const std::string text = ScrambleMailPassword(password, "robot", "pop.example", PadSource(pad));
      // Two hex digits for each byte of the password, its closing NUL and the pad: "secret" with a
      // pad of 3 gives 2 * (6 + 1 + 3) = 20.
      EXPECT_EQ(text.size(), 2 * (password.size() + 1 + pad));
      EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
      EXPECT_EQ(UnscrambleMailPassword(text, "robot", "pop.example"), password);
      // Keyed on the login name and the server.
      EXPECT_NE(UnscrambleMailPassword(text, "other", "pop.example"), password);
    }
  }
  // An empty password stays empty text and gets neither NUL nor pad, so "no password" remains
  // recognisable in the settings.
  EXPECT_EQ(ScrambleMailPassword("", "robot", "pop", PadSource(3)), "");
}

TEST(EmailPassword, TextsThatDoNotDecodeGiveNoPassword) {
  // Without a pad the text is as short as it can be: p, w and NUL, three bytes in six digits. The
  // cuts below rely on that length.
  const std::string good = ScrambleMailPassword("pw", "l", "s", PadSource(0));
  ASSERT_EQ(UnscrambleMailPassword(good, "l", "s"), "pw");
  // The same bytes without their NUL: combine the text's last byte so it is not 0.
  std::string bytesNoNul = good;
  bytesNoNul.resize(4);  // "pw" only
  // Each case breaks one condition: some text at all, an even number of digits, hex digits only,
  // and a NUL that ends the password. The answer must be empty, not a part of the password.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"empty", ""}, {"odd", good.substr(0, 5)}, {"non-hex", "zz" + good.substr(2)}, {"no NUL", bytesNoNul}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnscrambleMailPassword(c.text, "l", "s"), "");
  }
}

TEST(EmailPassword, ALoginChangeKeepsThePassword) {
  TempDir folder;
  CEmailPrefsPpg page(folder.File("orvomail.key"), PadSource(5));
  // Scrambled under the login name and server the page has now. The edit below changes both, and
  // with them the key.
  page.ScramblePassword("hunter2");
  {
    ShownPage shown(page);
    EXPECT_EQ(shown.controls.GetText(CEmailPrefsPpg::kPassword), "****");
    // The password box is left at "****", so the page has to recover the password with the old
    // login and server and scramble it again with the new ones.
    shown.controls.SetText(1159, "new-login");
    shown.controls.SetText(1158, "new.server");
    ASSERT_TRUE(shown.Ok());
  }
  EXPECT_EQ(page.EmailLoginName(), "new-login");
  EXPECT_EQ(page.GetPassword(), "hunter2");
  {
    ShownPage shown(page);
    // An emptied box is different from an untouched "****": it removes the password.
    shown.Type(CEmailPrefsPpg::kPassword, "");
    ASSERT_TRUE(shown.Ok());
  }
  EXPECT_EQ(page.EmailPassword(), "");
}

TEST(EmailPassword, TheSettingsFileAloneRevealsNoPasswordAndStaysPrivate) {
  TempDir home;
  TempDir elsewhere;
  WriteFileText(home.File("orvo.ini"), "[orvo]\nEmailLoginName=robot\n");
  // Readable by others to begin with, so the 0600 below shows that saving also narrows the mode of
  // an existing file.
  ASSERT_EQ(::chmod(home.File("orvo.ini").c_str(), 0644), 0);
  {
    SettingsProgram program(home.Path());
    program.RunSettings([](ScriptedSheet& s) {
      s.Select(testing::kEmail);
      s.Controls().SetText(CEmailPrefsPpg::kPassword, "s3cret");
      // SetText does not notify the page; this call tells it that the password was edited.
      s.Sheet().Page(testing::kEmail).OnEditChange(CEmailPrefsPpg::kPassword);
      return s.PressOk();
    });
    EXPECT_EQ(program.emailPage->GetPassword(), "s3cret");
  }
  EXPECT_EQ(ModeOf(home.File("orvo.ini")), 0600u);
  EXPECT_EQ(ModeOf(home.File("orvomail.key")), 0600u);
  const std::string stored = testing::ReadSettingsWithPython(home.File("orvo.ini"))["emailpassword"];
  ASSERT_FALSE(stored.empty());
  {
    SettingsProgram again(home.Path());
    // The second start finds both the settings and the key file in the folder, which together give
    // the password back.
    EXPECT_EQ(again.emailPage->GetPassword(), "s3cret");
    // The variable holds the page's own form, not the file's.
    EXPECT_NE(again.emailPage->EmailPassword(), stored);
  }
  // Only the settings file is copied. Without orvomail.key beside it the stored text must not give
  // the password.
  std::filesystem::copy_file(home.File("orvo.ini"), elsewhere.File("orvo.ini"));
  SettingsProgram copied(elsewhere.Path());
  EXPECT_NE(copied.emailPage->GetPassword(), "s3cret");
}

// --- Remote Control ------------------------------------------------------------------------

TEST(RemoteControlPage, PasswordDigestAndAddress) {
  std::string md5sum;
  // The digest covers the closing NUL too, so printf adds one. md5sum prints the file name after
  // the digest, hence the first 32 characters below.
  ASSERT_TRUE(platform::ReadCommandOutput({"sh", "-c", "printf 'pw\\0' | md5sum"}, md5sum));
  CRemoteControlPrefsPpg page;
  {
    ShownPage shown(page);
    EXPECT_EQ(shown.controls.GetText(1087), "");
    EXPECT_EQ(shown.controls.GetText(1092), "0.0.0.0");
    shown.Type(1087, "pw");
    ASSERT_TRUE(shown.Ok());
  }
  EXPECT_EQ(page.RCPassword(), md5sum.substr(0, 32));
  {
    // "****" stands for the stored digest and is never digested.
    ShownPage shown(page);
    EXPECT_EQ(shown.controls.GetText(1087), "****");
    ASSERT_TRUE(shown.Ok());
  }
  EXPECT_EQ(page.RCPassword(), md5sum.substr(0, 32));
  {
    ShownPage shown(page);
    // Each refusal leaves the page open, so the entries are corrected one after another: three
    // numbers, then 300, which is above 255, then a valid address with a port above 65535.
    shown.controls.SetText(1092, "10.1.2");
    EXPECT_FALSE(shown.Ok());
    ASSERT_EQ(shown.prompts.Boxes().size(), 1u);
    EXPECT_EQ(shown.prompts.Boxes()[0].text, kEnterAddressText);
    shown.controls.SetText(1092, "10.1.2.300");
    EXPECT_FALSE(shown.Ok());
    shown.controls.SetText(1088, "65536");
    shown.controls.SetText(1092, "10.1.2.3");
    EXPECT_FALSE(shown.Ok());
    shown.controls.SetText(1088, "9001");
    // Typing an empty password clears the digest, whereas "****" left in place keeps it.
    shown.Type(1087, "");
    EXPECT_TRUE(shown.Ok());
  }
  EXPECT_EQ(page.RCServerIP(), "10.1.2.3");
  EXPECT_EQ(page.RCPort(), 9001u);
  EXPECT_EQ(page.RCPassword(), "");
}

// The password typed in the Enter Password dialog (through the page's password setter) is
// saved at once: the next start logs in with it.
TEST(RemoteControlPage, ThePasswordSetByTheConnectionIsSavedAtOnce) {
  TempDir folder;
  WriteFileText(folder.File("orvo.ini"), "[orvo]\nRCType=2\nRCServerIP=10.1.2.3\n");
  {
    SettingsProgram program(folder.Path());
    // Called through the interface that the connection uses; no sheet runs, so nothing else would
    // save the password.
    static_cast<RemoteControlSettings&>(program.remotePage).SetPassword("pw");
    // Read while the program is still alive, so a save at its end could not make this pass.
    EXPECT_EQ(testing::ReadSettingsWithPython(folder.File("orvo.ini"))["rcpassword"], DigestPassword("pw"));
  }
  SettingsProgram again(folder.Path());
  EXPECT_EQ(again.remotePage.RCPassword(), DigestPassword("pw"));
  EXPECT_EQ(again.remotePage.RCServerIP(), "10.1.2.3");
}

TEST(RemoteControlPage, ThreeStoredNumbersShowAFourthAndDisabledKeepsValues) {
  TempDir folder;
  // RCType 0 also disables the address and port controls, and OK must still keep their values.
  WriteFileText(folder.File("orvo.ini"), "[orvo]\nRCServerIP=192.168.7\nRCType=0\n");
  SettingsProgram program(folder.Path());
  program.RunSettings([](ScriptedSheet& s) {
    s.Select(testing::kRemote);
    EXPECT_EQ(s.Controls().GetText(1092), "192.168.7.0");
    EXPECT_FALSE(s.Controls().IsEnabled(1088));
    EXPECT_FALSE(s.Controls().IsEnabled(1092));
    EXPECT_FALSE(s.Controls().IsEnabled(CRemoteControlPrefsPpg::kResetConnection));
    return s.PressOk();
  });
  // OK stores the address as the control showed it, so the added fourth number ends up in the
  // setting.
  EXPECT_EQ(program.remotePage.RCServerIP(), "192.168.7.0");
  EXPECT_EQ(program.remotePage.RCPort(), 9000u);
}

// --- Camera names --------------------------------------------------------------------------

TEST(CameraNames, UniqueNamesOverTwoStarts) {
  using Devices = std::vector<CaptureDeviceName>;
  const struct {
    const char* name;
    Devices first;
    Devices second;
    // In the order of the second start's devices. A number belongs to the device, not to its place
    // in the list, and stays taken while the device is absent: with d2 unplugged, d3 becomes "Cam
    // #3" and not "Cam #2".
    std::vector<std::string> secondNames;
  } cases[] = {
      {"two identical, swapped", {{"Cam", "d1"}, {"Cam", "d2"}}, {{"Cam", "d2"}, {"Cam", "d1"}}, {"Cam #2", "Cam"}},
      {"a third while number 2 is absent",
       {{"Cam", "d1"}, {"Cam", "d2"}},
       {{"Cam", "d1"}, {"Cam", "d3"}, {"Cam", "d4"}},
       {"Cam", "Cam #3", "Cam #4"}},
      {"one gone", {{"Cam", "d1"}, {"Cam", "d2"}}, {{"Cam", "d2"}}, {"Cam #2"}},
      {"three identical, swapped",
       {{"Cam", "d1"}, {"Cam", "d2"}, {"Cam", "d3"}},
       {{"Cam", "d3"}, {"Cam", "d2"}, {"Cam", "d1"}},
       {"Cam #3", "Cam #2", "Cam"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string ini = folder.File("orvo.ini");
    WriteFileText(ini, "[orvo]\n");
    {
      // The first start numbers the cameras and leaves the map in the file; the scope ends it so
      // that the second start has only the file to go by.
      CameraDeviceMap map;
      map.Load(ini);
      CCameraPrefsPpg page(&map, [&] { return c.first; });
      page.EnumerateCameras();
      EXPECT_EQ(page.CameraNames()[0], "Cam");
      EXPECT_EQ(page.CameraNames()[1], "Cam #2");
    }
    CameraDeviceMap reread;
    reread.Load(ini);  // the map from the file
    CCameraPrefsPpg page(&reread, [&] { return c.second; });
    page.EnumerateCameras();
    EXPECT_EQ(page.CameraNames(), c.secondNames);
    // A stored choice opens its own device.
    page.Set(0).useSpecific = 1;
    page.Set(0).name = c.secondNames[0];
    // In the first case "Cam #2" must lead to d2, although d2 is now listed first.
    EXPECT_EQ(page.GetCameraDevice(0, nullptr), c.second[0].deviceName);
  }
}

TEST(CameraNames, TheCaptureLibraryListsTheSyntheticCamera) {
  ::setenv("ORVO_SYNTHETIC_CAMERA", "1", 1);
  // The variable is set just for this call and removed right after it, so other tests do not see
  // the synthetic camera.
  const std::vector<CaptureDeviceName> devices = ListCaptureDevices();
  ::unsetenv("ORVO_SYNTHETIC_CAMERA");
  bool found = false;
  // Searched for, not expected at a fixed place, since the PC may have cameras of its own.
  for (const CaptureDeviceName& device : devices) found = found || device.deviceName == "synthetic:0";
  EXPECT_TRUE(found);
}

// --- Calibration ---------------------------------------------------------------------------

TEST(AdjustCalibration, DragTable) {
  // Columns run from 0 to 100, and row 40 is the first of the lower half.
  CDib24Bitmap image(101, 80);
  // Columns of the corners in the order top left, top right, bottom right, bottom left; the index
  // is also what Dragged() returns.
  const int current[4] = {30, 70, 90, 10};
  const int factory[4] = {26, 71, 89, 14};
  // (press x, press y, move x) -> dragged corner and the four corners after.
  const struct {
    // The half of the picture chooses the pair and the nearer corner of it is dragged: at column
    // 50 both top corners are 20 away and the right one wins, while both bottom corners are 40
    // away and the left one wins. A corner stops one column short of its partner, so a move of the
    // top left to 95 ends at 69, and it stops at the picture's edges, 0 and 100.
    const char* name;
    int x, y, moveX;
    int dragged;
    int corners[4];
  } cases[] = {
      {"top tie goes right", 50, 10, 50, 1, {30, 50, 90, 10}},
      {"bottom tie goes left", 50, 60, 50, 3, {30, 70, 90, 50}},
      {"middle row counts as bottom", 12, 40, 12, 3, {30, 70, 90, 12}},
      {"top left past top right", 29, 0, 95, 0, {69, 70, 90, 10}},
      {"top right past top left", 71, 0, 2, 1, {30, 31, 90, 10}},
      {"bottom right past the edge", 95, 79, 300, 2, {30, 70, 100, 10}},
      {"bottom left past the edge", 5, 79, -40, 3, {30, 70, 90, 0}},
      {"bottom left past bottom right", 5, 79, 99, 3, {30, 70, 90, 89}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAdjustCalibrationDlg dialog(image, current, factory);
    dialog.OnLButtonDown(c.x, c.y);
    EXPECT_EQ(dialog.Dragged(), c.dragged);
    dialog.OnMouseMove(c.moveX);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.Corner(i), c.corners[i]) << i;
    dialog.OnLButtonUp();
    // With the button up a move is not a drag and must report no change.
    EXPECT_FALSE(dialog.OnMouseMove(0));
    dialog.OnRestoreFactory();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.Corner(i), factory[i]) << i;
  }
}

TEST(AvoidancePage, ANarrowPictureIsBlankAndBadValuesTakeFactoryValues) {
  TempDir folder;
  // One column leaves no room for two corners side by side, so the loader falls back to a blank
  // 320 x 240 picture.
  CDib24Bitmap narrow(1, 5);
  ASSERT_TRUE(SaveImageFile(narrow, kImageBmp, folder.File(kCalibrationImageFile), 0, 0, true, nullptr));
  CDib24Bitmap image;
  LoadCalibrationImage(folder.Path() + "/", image);
  EXPECT_EQ(image.Width(), 320);
  EXPECT_EQ(image.Height(), 240);

  // Each value is judged by itself: nan and 1.5 are replaced by the factory values, while 0.2 and
  // 0.8 are kept.
  WriteFileText(folder.File("orvo.ini"), "[orvo]\nAvoidanceJ0=nan\nAvoidanceJ1=0.2\nAvoidanceK0=1.5\nAvoidanceK1=0.8\n");
  SettingsProgram program(folder.Path());
  double factory[4];
  CAvoidancePrefsPpg::FactoryValues(factory);
  EXPECT_DOUBLE_EQ(program.avoidancePage.Value(0), factory[0]);
  EXPECT_DOUBLE_EQ(program.avoidancePage.Value(1), 0.2);
  EXPECT_DOUBLE_EQ(program.avoidancePage.Value(2), factory[2]);
  double j0, j1, k0, k1;
  vision::ObstacleDetector::Instance()->GetCalibration(&j0, &j1, &k0, &k1);
  EXPECT_DOUBLE_EQ(j1, 0.2);
  EXPECT_DOUBLE_EQ(k1, 0.8);
  EXPECT_DOUBLE_EQ(j0, factory[0]);
  // The detector is one object for the whole process, so the factory values are put back for the
  // tests that follow.
  vision::ObstacleDetector::Instance()->SetCalibration(factory[0], factory[1], factory[2], factory[3]);
}

TEST(AvoidancePage, CaptureCancelOkSavesThePictureAndARestartKeepsTheCorridor) {
  TempDir folder;
  double factory[4];
  CAvoidancePrefsPpg::FactoryValues(factory);
  {
    SettingsProgram program(folder.Path());
    int adjustments = 0;
    bool frameAsked = false;
    program.avoidancePage.SetEnvironment(
        {folder.Path() + "/", vision::ObstacleDetector::Instance(),
         [&] { return frameAsked = true; },
         [&](CAdjustCalibrationDlg& dialog) {
           ++adjustments;
           if (adjustments == 1) return false;  // the captured picture's adjustment: Cancel
           // The width shows that Adjust works on the captured frame even though the dialog opened
           // at its capture was cancelled.
           EXPECT_EQ(dialog.Image().Width(), 64);
           dialog.OnLButtonDown(0, 0);  // the top left corner to column 0
           return true;
         },
         nullptr});
    // A frame that arrives while the page is closed is dropped.
    CDib24Bitmap frame(64, 48);
    // The first byte of a 24-bit pixel is blue, so Python finds this 200 at index 2 of its red,
    // green, blue tuple.
    frame.TopRow(0)[0] = 200;
    program.avoidancePage.OnCalibrationFrame(frame);
    EXPECT_FALSE(program.avoidancePage.Captured());
    program.RunSettings([&](ScriptedSheet& s) {
      s.Select(testing::kAvoidance);
      s.Sheet().Page(testing::kAvoidance).OnCommand(CAvoidancePrefsPpg::kCapture);
      EXPECT_TRUE(frameAsked);
      program.avoidancePage.OnCalibrationFrame(frame);
      // The arriving frame opens the adjustment by itself, before Adjust is pressed.
      EXPECT_EQ(adjustments, 1);
      s.Sheet().Page(testing::kAvoidance).OnCommand(CAvoidancePrefsPpg::kAdjust);
      EXPECT_EQ(adjustments, 2);
      return s.PressOk();
    });
    // Corners are stored as fractions of the picture's width, and column 0 gives 0.0.
    EXPECT_DOUBLE_EQ(program.avoidancePage.Value(0), 0.0);
  }
  std::string size;
  ASSERT_TRUE(platform::ReadCommandOutput(
      {"/usr/bin/python3", "-c", "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                 "print(im.format, im.size[0], im.size[1], im.getpixel((0, 0))[2])",
       folder.File(kCalibrationImageFile)},
      size));
  EXPECT_EQ(size, "BMP 64 48 200\n");
  // The detector still holds the dragged corridor, so it is reset first; the 0.0 read below must
  // then come from the restart.
  vision::ObstacleDetector::Instance()->SetCalibration(factory[0], factory[1], factory[2], factory[3]);
  SettingsProgram again(folder.Path());
  double j0, j1, k0, k1;
  vision::ObstacleDetector::Instance()->GetCalibration(&j0, &j1, &k0, &k1);
  EXPECT_DOUBLE_EQ(j0, 0.0);
  // OK of the adjustment keeps every corner at its pixel column.
  EXPECT_NEAR(k0, static_cast<int>(factory[2] * 63) / 63.0, 1e-6);
  vision::ObstacleDetector::Instance()->SetCalibration(factory[0], factory[1], factory[2], factory[3]);
}

TEST(AvoidancePage, CaptureThenCancelOfTheSheetSavesNothing) {
  TempDir folder;
  SettingsProgram program(folder.Path());
  program.avoidancePage.SetEnvironment({folder.Path() + "/", vision::ObstacleDetector::Instance(),
                                        [] { return true; }, [](CAdjustCalibrationDlg&) { return false; }, nullptr});
  const CDib24Bitmap frame(32, 24);
  program.RunSettings([&](ScriptedSheet& s) {
    s.Select(testing::kAvoidance);
    s.Sheet().Page(testing::kAvoidance).OnCommand(CAvoidancePrefsPpg::kCapture);
    program.avoidancePage.OnCalibrationFrame(frame);
    // Cancelling the adjustment does not discard the picture; it stays pending until the sheet
    // itself ends.
    EXPECT_TRUE(program.avoidancePage.Captured());
    return kSheetCancel;
  });
  EXPECT_FALSE(program.avoidancePage.Captured());
  // The picture is written at the sheet's OK, so a Cancel must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCalibrationImageFile)));
  // A frame after the sheet closed is dropped.
  program.avoidancePage.OnCalibrationFrame(frame);
  EXPECT_FALSE(program.avoidancePage.Captured());
}

TEST(AvoidancePage, NoCamera) {
  TempDir folder;
  SettingsProgram program(folder.Path());
  program.RunSettings([](ScriptedSheet& s) {
    s.Select(testing::kAvoidance);
    s.Sheet().Page(testing::kAvoidance).OnCommand(CAvoidancePrefsPpg::kCapture);
    // The message appears while the sheet is open, and the page stays usable until the Cancel.
    EXPECT_EQ(s.prompts.Boxes().back().text, kNoCameraText);
    return kSheetCancel;
  });
}

// --- Log -----------------------------------------------------------------------------------

TEST(LogPage, ClearLogAsksFirst) {
  int erased = 0;
  CLogPrefsPpg page;
  // Counts the calls and returns true, which reports a successful erase.
  page.SetActions("", nullptr, nullptr, [&] { return ++erased > 0; });
  ShownPage shown(page);
  shown.prompts.Answer(PromptAnswer::No);
  page.OnCommand(CLogPrefsPpg::kClearLog);
  EXPECT_EQ(erased, 0);
  ASSERT_EQ(shown.prompts.Boxes().size(), 1u);
  EXPECT_EQ(shown.prompts.Boxes()[0].text, kEraseLogQuestion);
  // Counted from 0, so Enter on the question does not erase.
  EXPECT_EQ(shown.prompts.Boxes()[0].defaultButton, 1);  // No
  shown.prompts.Answer(PromptAnswer::Yes);
  page.OnCommand(CLogPrefsPpg::kClearLog);
  EXPECT_EQ(erased, 1);
}

// --- Motion, Sound, About ------------------------------------------------------------------

TEST(MotionPage, RestoreFactorySettingsThenCancelChangesNothing) {
  CMotionPrefsPpg page;
  page.Values().MotionAngularManual = 60;
  page.Values().MotionSwapDirections = 1;
  {
    ShownPage shown(page);
    // Fills the controls with the factory values without touching the page's own. The page then
    // closes without OK, so 60 and the swapped directions remain.
    page.OnCommand(1192);
    EXPECT_EQ(shown.controls.GetText(1199), "30");
    EXPECT_FALSE(shown.controls.GetCheck(1097));
  }
  EXPECT_EQ(page.Values().MotionAngularManual, 60);
  EXPECT_EQ(page.Values().MotionSwapDirections, 1);
}

TEST(SoundPage, AVoiceNoLongerInstalledSelectsSystemDefault) {
  CSoundPrefsPpg page([](std::vector<std::string>& names) { names = {"System default", "alpha"}; });
  CSettingsRegistry registry;
  page.RegisterSettings(registry);
  // The length is given because the text holds NULs and would otherwise end at the first: 14 bytes
  // for the name with its NUL and 6 for "gamma" with its own make 20.
  const std::string payload("SoundTTSVoice\0gamma\0", 20);
  const std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
  ASSERT_TRUE(registry.Receive(PacketView{49, bytes}));
  ASSERT_EQ(page.SoundTTSVoice(), "gamma");
  {
    ShownPage shown(page);
    // "gamma" is not among the installed voices, so the first entry is selected. OK then stores
    // that entry as an empty name, not as "System default".
    EXPECT_EQ(shown.controls.GetSelection(1076), 0);
    shown.controls.SetCheck(1083, false);
    page.OnCommand(1083);
    EXPECT_FALSE(shown.controls.IsEnabled(1013));
    EXPECT_TRUE(shown.controls.IsEnabled(1050));
    ASSERT_TRUE(shown.Ok());
  }
  EXPECT_EQ(page.SoundTTSVoice(), "");
}

TEST(AboutPage, BuildText) {
  // Date and time are parameters, so the text can be compared with a fixed one whatever the day of
  // the build.
  EXPECT_EQ(CAboutPpg::BuildText("Dec 17 2026", "23:59:01"), "Orvodesk   v 1.0.2.78   Dec 17 2026   23:59:01");
}

}  // namespace
}  // namespace orvo::app
