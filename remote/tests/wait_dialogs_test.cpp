// The library's and settings' wait dialogs run by a scripted dialog service on a controlling PC
// logged in to a robot whose packets the test sends by hand.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/colors/camera_color_pick.h"
#include "app/password_digest.h"
#include "app/tests/scripted_prompts.h"
#include "remote/remote_control.h"
#include "remote/tests/library_test_support.h"
#include "remote/tests/recording_remote_host.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;

// Runs each wait dialog by pumping the GUI thread until it is ended; `onOpen` acts while it is
// open (the user's Cancel is `dialog.End(kDialogCancel)`, as the window's Cancel does).
class ScriptedWaitDialogs final : public RemoteWaitDialogs {
 public:
  // Keeps a reference to the harness, because its event pump is what stands in for a real dialog's
  // modal loop.
  explicit ScriptedWaitDialogs(RemoteHarness& harness) : m_harness(harness) {}
  std::vector<WaitKind> shown;
  std::function<void(WaitKind, WaitDialog&)> onOpen;

  // Follows the life of a real dialog: the handle is lent, the script acts, messages are pumped
  // until something ends the handle, and the handle is taken back. A return of 0 means the pump
  // gave up before any end came, which no test accepts as a result.
  int RunWaitDialog(WaitKind kind, const std::function<void(WaitDialog*)>& opened) override {
    struct Handle final : WaitDialog {
      int result = 0;
      void End(int value) override {
        // The first end wins, as 0 stands for "still open". A later End, such as an OK after a
        // Cancel, leaves the result alone.
        if (result == 0) result = value;
      }
    } handle;
    shown.push_back(kind);
    opened(&handle);
    // The script is skipped when `opened` has already ended the dialog, as happens when the
    // request could not be made.
    if (handle.result == 0 && onOpen) onOpen(kind, handle);
    const bool ended = m_harness.PumpUntil([&] { return handle.result != 0; });
    // The handle is a local of this call, so its borrower has to drop the pointer before the call
    // returns.
    opened(nullptr);
    return ended ? handle.result : 0;
  }

 private:
  RemoteHarness& m_harness;
};

// Records just the width of each image, which is enough to tell the pictures apart because the
// tests give each one its own width.
class Receiver final : public CImageReceiver {
 public:
  std::vector<int> widths;
  void ReceiveImage(const CDib24Bitmap& image) override { widths.push_back(image.Width()); }
};

TestSettings ClientSettings() {
  TestSettings settings;
  settings.type = kRCTypeClient;
  return settings;
}

class WaitDialogsTest : public ::testing::Test {
 protected:
  // The order matters: port 0 lets the system choose, so the number can be copied into the
  // client's settings only once the robot is listening, and the client connects after that. Both
  // ends must report an established link before a test body starts, or its first packets could
  // meet an unfinished login.
  void SetUp() override {
    robot.Listen(0, settings.digest);
    ASSERT_TRUE(robot.WaitListening(std::chrono::seconds(20)));
    settings.port = robot.ListeningPort();
    control.AttachHost(&remoteHost);
    control.AttachLibraryHost(&libraryHost);
    control.ConnectRemoteControl(true);
    ASSERT_TRUE(harness.PumpUntil(
        [&] { return control.IsEstablishedClient() && robot.State() == CRemoteConnection::kEstablished; }));
  }
  // Sends from the robot and waits until the controlling PC has handled it (a log line behind it).
  void FromRobot(std::uint32_t type, std::span<const std::uint8_t> data = {}) {
    robot.SendPacket(type, data);
    // The counter makes each marker text new, so a log line left by an earlier call cannot end
    // this wait too soon. The marker is sent behind the packet on the same link, so seeing it
    // logged shows that the packet has been dealt with.
    const std::string marker = "marker " + std::to_string(++m_markers);
    robot.SendPacket(RP_LOG_LINE, EncodeText(marker));
    ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged(marker); }));
  }
  static std::vector<std::uint8_t> Picture(const std::string& name, int width) {
    return CDib24Bitmap(width, 2).NamedPayload(name);
  }

  // Declared first and so destroyed last: the scripted dialogs, the library host and the control
  // below are all built from it.
  RemoteHarness harness;
  platform::PlainLoopDispatcher robotSide;  // the robot's messages are never handled
  CRemoteServer robot{robotSide, nullptr, {}};
  app::testing::ScriptedPrompts prompts;
  NoDialogs dialogs;
  ScriptedWaitDialogs waits{harness};
  TestSettings settings = ClientSettings();
  RecordingRemoteHost remoteHost;
  LibraryHost libraryHost{harness.Dir().Path() + "/", prompts};
  // Declared after the prompts, dialogs, settings and hosts it is given, so that it is destroyed
  // before them.
  CRemoteControl control{RemoteControlEnvironment{harness.Dispatcher(), prompts, dialogs, &settings,
                                                  harness.Dir().Path() + "/", nullptr, {}, &waits}};
  // The next packet of `type` the robot received (others are dropped).
  std::optional<std::vector<std::uint8_t>> ReceivedByRobot(std::uint32_t type) {
    // Stays empty when the pump gives up, so a missing packet shows up as a failed comparison.
    // Packets of other types are popped and lost on the way, so a test has to ask for types in the
    // order the robot receives them.
    std::optional<std::vector<std::uint8_t>> data;
    harness.PumpUntil([&] {
      while (auto packet = robot.PopReceived()) {
        if (packet->Type() == type) {
          data.emplace(packet->Data().begin(), packet->Data().end());
          return true;
        }
      }
      return false;
    });
    return data;
  }

  Receiver first;
  Receiver second;
  int m_markers = 0;
};

// The second request is made from inside the first one's open dialog. It has to come back as
// cancelled without disturbing the first, which still gets its 7-pixel-wide picture.
TEST_F(WaitDialogsTest, DownloadingImageEndsAtOnceWhileAnotherRequestIsPending) {
  int nested = -1;
  waits.onOpen = [&](WaitKind, WaitDialog&) {
    waits.onOpen = nullptr;
    nested = control.Waits().RunDownloadImage(second, "objects\\b.bmp");
    // Sent after the nested call has returned, so the pending request is still the one for a.bmp
    // and its picture goes to `first`.
    robot.SendPacket(RP_IMAGE, Picture("objects\\a.bmp", 7));
  };
  EXPECT_EQ(control.Waits().RunDownloadImage(first, "objects\\a.bmp"), kDialogOk);
  EXPECT_EQ(nested, kDialogCancel);
  EXPECT_EQ(first.widths, std::vector<int>{7});
  EXPECT_TRUE(second.widths.empty());
  EXPECT_EQ(control.Library().PendingImageRequest(), nullptr);
}

TEST_F(WaitDialogsTest, CancelledDownloadingImageForgetsItsRequestSoALateImageFindsNoDialog) {
  waits.onOpen = [&](WaitKind, WaitDialog& dialog) { dialog.End(kDialogCancel); };
  EXPECT_EQ(control.Waits().RunDownloadImage(first, "objects\\a.bmp"), kDialogCancel);
  EXPECT_EQ(control.Library().PendingImageRequest(), nullptr);
  // The picture arrives after the cancel. FromRobot waits until it has been handled, so the empty
  // list below means it was dropped and not merely that it is still on its way.
  FromRobot(RP_IMAGE, Picture("objects\\a.bmp", 7));
  EXPECT_TRUE(first.widths.empty());
  // The next request is asked for and answered.
  waits.onOpen = [&](WaitKind, WaitDialog&) { robot.SendPacket(RP_IMAGE, Picture("objects\\c.bmp", 5)); };
  EXPECT_EQ(control.Waits().RunDownloadImage(second, "objects\\c.bmp"), kDialogOk);
  EXPECT_EQ(second.widths, std::vector<int>{5});
}

// Each row is one answer from the robot with the dialog result, the message boxes and the number
// of feature lines it must lead to. An error with an empty text cancels silently, and one with a
// text also shows that text.
TEST_F(WaitDialogsTest, FeatureErrorsEndTheDialogWithABoxOnlyForAText) {
  struct Row {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    int result;
    std::vector<std::string> boxes;
    std::size_t lines;
  };
  const std::vector<Row> rows = {
      {RP_FEATURES_ERROR, EncodeText(""), kDialogCancel, {}, 0},
      {RP_FEATURES_ERROR, EncodeText("The engine is not loaded."), kDialogCancel, {"The engine is not loaded."}, 0},
      {RP_FEATURES, std::vector<std::uint8_t>(32, 1), kDialogOk, {}, 2},
  };
  for (const Row& row : rows) {
    // The prompts pile up over the rows, so each row remembers the count at its start and compares
    // only what was added after it.
    const std::size_t boxes = prompts.Texts().size();
    waits.onOpen = [&](WaitKind, WaitDialog&) { robot.SendPacket(row.type, row.data); };
    CFeatureList list;
    EXPECT_EQ(control.Waits().RunDownloadFeatures(3, list), row.result);
    const auto texts = prompts.Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(boxes), texts.end()), row.boxes);
    EXPECT_EQ(list.Lines().size(), row.lines);
  }
  // Answers for no open dialog are dropped.
  FromRobot(RP_FEATURES_ERROR, EncodeText("late"));
  // The single box is the one from the second row; the late error added none.
  EXPECT_EQ(prompts.Texts().size(), 1u);
}

TEST_F(WaitDialogsTest, RetrievingSettingsCollectsTheNamesOrEndsOnASettingItCannotApply) {
  // Names may arrive in any number before the end packet, which alone closes the dialog with OK.
  // The compressor line is kept as raw text here and is not split into its numbers.
  waits.onOpen = [&](WaitKind, WaitDialog&) {
    robot.SendPacket(RP_VOICE_NAME, EncodeText("System default"));
    robot.SendPacket(RP_CAMERA_NAME, EncodeText("Synthetic camera"));
    robot.SendPacket(RP_COMPRESSOR, EncodeText("1 2 3 4 MJPEG"));
    robot.SendPacket(RP_SETTINGS_END, {});
  };
  RobotNames names;
  EXPECT_EQ(control.Waits().RunRetrieveSettings(RP_SETTINGS_REQUEST, names), kDialogOk);
  EXPECT_EQ(names.voices, std::vector<std::string>{"System default"});
  EXPECT_EQ(names.cameras, std::vector<std::string>{"Synthetic camera"});
  EXPECT_EQ(names.compressors, std::vector<std::string>{"1 2 3 4 MJPEG"});

  // A setting the robot settings registry of this PC cannot apply.
  remoteHost.settingsApply = false;
  // No end packet follows: the refusal of the setting must close the dialog by itself.
  waits.onOpen = [&](WaitKind, WaitDialog&) { robot.SendPacket(RP_SETTING, EncodeText("Unknown")); };
  RobotNames none;
  EXPECT_EQ(control.Waits().RunRetrieveSettings(RP_SETTINGS_REQUEST, none), kDialogCancel);
  // Comparing the whole list also proves that the successful retrieval before it showed no box.
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kSettingsRetrievalError});
  FromRobot(RP_SETTINGS_END);  // late: ignored
}

TEST(CompressorLines, TheFourNumbersThenTheNameOrNothing) {
  // Only the first four blanks separate fields, so the blanks and brackets inside the name
  // survive. A negative number is accepted.
  const auto line = ParseCompressorLine("3 -1 0 75 MPEG-4 part 2 (mpeg4)");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->capabilities, 3);
  EXPECT_EQ(line->keyFrameRate, -1);
  EXPECT_EQ(line->pFramesPerKey, 0);
  EXPECT_EQ(line->quality, 75);
  EXPECT_EQ(line->name, "MPEG-4 part 2 (mpeg4)");
  // In turn: no field at all, a word where the fourth number belongs, a number with a letter
  // before it, an empty second field between two blanks, and a number too large for an int.
  for (const char* bad : {"", "1 2 3 name", "1 2 3 x4 name", "1  2 3 4 name", "99999999999 2 3 4 name"}) {
    EXPECT_FALSE(ParseCompressorLine(bad)) << bad;
  }
}

TEST_F(WaitDialogsTest, ALostLinkEndsTheOpenDialog) {
  // Stopping the robot closes the link while the dialog is open and no answer has come, so the
  // wait must end as cancelled.
  waits.onOpen = [&](WaitKind, WaitDialog&) { robot.Stop(); };
  CFeatureList list;
  EXPECT_EQ(control.Waits().RunDownloadFeatures(0, list), kDialogCancel);
  EXPECT_EQ(waits.shown, std::vector<WaitKind>{WaitKind::DownloadingFeatures});
  control.Shutdown();
}

// Walks the whole exchange: request, picture, file name from the dialog, save request to the
// robot, its result. A name that is taken leads to a second question for the same picture, and the
// library stays empty until the robot reports the file saved.
TEST_F(WaitDialogsTest, ARobotSnapshotBecomesAnObjectOnlyOnceTheRobotSavedIt) {
  LibraryHost host(harness.Dir().Path() + "/", prompts);
  control.AttachLibraryHost(&host);
  FromRobot(RP_LIBRARY_GUID, EncodeText("0a1b2c3d-0000-4000-8000-00000000000a"));
  const CDib24Bitmap still(6, 4);
  // A picture nobody requested must not open the Capture Object dialog.
  FromRobot(RP_OBJECT_SNAPSHOT, still.TaggedPayload(0));  // not asked for
  EXPECT_EQ(host.dialogs.shown, 0);

  // One answer for each time the dialog is shown: the first name is refused by the robot below,
  // the second is accepted.
  host.dialogs.paths = {"snap.bmp", "snap2.bmp"};
  host.dialogs.onEdit = [&] {
    // FromRobot pumps the event loop from within the dialog, so this picture really is handled
    // while the first dialog is still open.
    FromRobot(RP_OBJECT_SNAPSHOT, still.TaggedPayload(0));  // a second one inside the open dialog
  };
  ASSERT_TRUE(control.Library().RequestObjectSnapshot());
  ASSERT_TRUE(ReceivedByRobot(RP_OBJECT_SNAPSHOT_REQUEST));
  robot.SendPacket(RP_OBJECT_SNAPSHOT, still.TaggedPayload(0));
  EXPECT_EQ(ReceivedByRobot(RP_SAVE_SNAPSHOT), EncodeText("snap.bmp"));
  EXPECT_EQ(host.dialogs.shown, 1) << "no second Capture Object dialog inside the first";

  FromRobot(RP_SAVE_SNAPSHOT_RESULT, EncodeU32(kSnapshotFileExists));
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kFileExistsText});
  // The retry sends only a new name; the robot is not asked for another picture.
  EXPECT_EQ(ReceivedByRobot(RP_SAVE_SNAPSHOT), EncodeText("snap2.bmp"));
  EXPECT_EQ(host.library.Count(), 0);

  FromRobot(RP_SAVE_SNAPSHOT_RESULT, EncodeU32(kSnapshotSaved));
  ASSERT_EQ(host.library.Count(), 1);
  EXPECT_EQ(host.library.GetEntry(0)->m_imageFile, "snap2.bmp");
  EXPECT_EQ(host.library.GetEntry(0)->m_fullImage, still);
  const auto index = ReceivedByRobot(RP_LIBRARY_INDEX_ADD);
  ASSERT_TRUE(index);
  EXPECT_NE(std::string(index->begin(), index->end()).find("|snap2.bmp|"), std::string::npos);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"still", "added", "clear"}));

  // The pending object was used up by the first success, so a repeated result must not add it
  // twice.
  FromRobot(RP_SAVE_SNAPSHOT_RESULT, EncodeU32(kSnapshotSaved));  // nothing pending
  EXPECT_EQ(host.library.Count(), 1);
  // `host` is a local while the control belongs to the fixture, so it has to be detached before it
  // goes out of scope.
  control.AttachLibraryHost(nullptr);
}

TEST_F(WaitDialogsTest, AColourButtonTakesItsColourFromTheRobotsSnapshotOnlyWhileItWaits) {
  CColorButton button{1012};
  std::vector<CDib24Bitmap> chooser;  // the frames the Choose Color dialog was shown
  std::vector<int> chosen;
  const COLORREF picked = ColorRefOf(10, 20, 30);
  // The pick gets two functions: one that asks the robot for a snapshot, and one that stands in
  // for the Choose Color dialog, noting the frame and always answering with `picked`.
  CameraColorPick pick([&] { return control.Library().RequestColorSnapshot(); },
                       [&](const CDib24Bitmap& frame) {
                         chooser.push_back(frame);
                         return picked;
                       });
  pick.SetColorChosenHandler([&](CColorButton& b) { chosen.push_back(b.Id()); });
  control.Library().AttachColorPick(&pick);
  CDib24Bitmap frame(6, 4);
  // One byte is given a known value so that the later comparison of frames checks pixels as well
  // as size.
  frame.TopRow(1)[2] = 200;
  std::vector<std::uint8_t> corrupt = frame.TaggedPayload(0);
  // Cutting five bytes off the end leaves a payload too short for its 6 by 4 picture.
  corrupt.resize(corrupt.size() - 5);

  struct Row {
    const char* what;
    bool waiting;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::vector<std::string> texts;
    std::size_t shown;
  };
  // Only the last row may colour the button. The earlier ones cover an answer with no button
  // waiting, which is ignored without a box, and the two failures, which show a box and no
  // chooser.
  const std::vector<Row> rows = {
      {"image, no button waits", false, RP_COLOR_SNAPSHOT, frame.TaggedPayload(0), {}, 0},
      {"failed, no button waits", false, RP_COLOR_SNAPSHOT_FAILED, {}, {}, 0},
      {"corrupted image", true, RP_COLOR_SNAPSHOT, corrupt, {kCorruptedImageText}, 0},
      {"failed", true, RP_COLOR_SNAPSHOT_FAILED, {}, {kCannotCaptureText}, 0},
      {"image", true, RP_COLOR_SNAPSHOT, frame.TaggedPayload(0), {}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t boxes = prompts.Texts().size();
    chooser.clear();
    if (row.waiting) {
      pick.Start(button);
      // Taking the request out of the robot's queue here means that the next waiting row has to
      // produce a request of its own.
      EXPECT_TRUE(ReceivedByRobot(RP_COLOR_SNAPSHOT_REQUEST));
      ASSERT_EQ(pick.WaitingButton(), &button);
    }
    FromRobot(row.type, row.data);
    const std::vector<std::string> texts = prompts.Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(boxes), texts.end()), row.texts);
    ASSERT_EQ(chooser.size(), row.shown);
    if (row.shown != 0) {
      EXPECT_EQ(chooser[0], frame);
    }
    EXPECT_EQ(pick.WaitingButton(), nullptr) << "the button is forgotten in every case";
  }
  EXPECT_EQ(button.Color(), picked);
  // One entry after five rows: the handler ran for the good image and for none of the others.
  EXPECT_EQ(chosen, std::vector<int>{1012});

  // A lost link stops the wait: the next local snapshot is not taken for the button.
  pick.Start(button);
  ASSERT_EQ(pick.WaitingButton(), &button);
  robot.Stop();
  ASSERT_TRUE(harness.PumpUntil([&] { return pick.WaitingButton() == nullptr; }));
  // `pick` is a local too and must be detached before it is destroyed.
  control.Library().AttachColorPick(nullptr);
}

}  // namespace
}  // namespace orvo::remote
