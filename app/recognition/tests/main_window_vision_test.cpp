// Live vision attached to the main window: the first paint loads the engine and its library
// and trains what is untrained; an index kept in an older settings file moves to its own file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "app/app_log.h"
#include "app/images/image_file.h"
#include "app/main_window/main_dlg.h"
#include "app/main_window/main_window_layout.h"
#include "app/recognition/live_vision.h"
#include "app/recognition/tests/recording_progress.h"
#include "app/setting.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/ini_profile.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

class MainWindowVisionTest : public ::testing::Test {
 protected:
  // The callbacks look at m_dialog when they are called, not now: it stays null until Start, hence
  // the null check in the recognition one. The box picture is converted to objects/box.bmp, the
  // file that the index entries below name, so there is an image to train from.
  MainWindowVisionTest()
      : m_host(MainWindowLayout()),
        m_vision(LiveVisionEnvironment{m_host, m_prompts, m_folder.Path() + "/", ENGINE_FOLDER, &m_progress, [] {},
                                       [this] { return m_dialog != nullptr && m_dialog->RecognitionOn(); },
                                       [this] { m_dialog->SaveTrainingSettings(); }, std::nullopt, nullptr}) {
    ::mkdir(m_folder.File("objects").c_str(), 0755);
    const std::string box = std::string(ORVO_TESTDATA_DIR) + "/images/box.png";
    CDib24Bitmap image;
    EXPECT_TRUE(LoadImageFile(&image, box, true, nullptr));
    EXPECT_TRUE(SaveImageFile(image, kImageBmp, m_folder.File("objects/box.bmp"), 75, 0, true, nullptr));
  }
  // The dialog goes while the vision and host objects it was given still exist. The settings file
  // and the log are set through static or free functions, so they are reset here to keep one
  // test's folder out of the next.
  ~MainWindowVisionTest() override {
    m_dialog.reset();
    CSetting::SetIniFile("", "");
    LogSetEnabled(false);
    LogSetFile("");
  }

  // Files a test wants read at startup must be written before this call. The paint is sent by hand
  // after OnInitDialog, because loading and training hang on the first paint.
  CMainDlg& Start() {
    MainWindowParts parts{};
    parts.vision = &m_vision;
    m_dialog = std::make_unique<CMainDlg>(
        MainDlgEnvironment{m_host, m_host, m_prompts, m_dispatcher, m_folder.Path(), false}, parts, "");
    m_host.SetEndDialogAction([this](int) { m_dialog->OnDestroy(); });
    EXPECT_TRUE(m_dialog->OnInitDialog());
    m_dialog->OnPaint();
    return *m_dialog;
  }

  TempDir m_folder;
  testing::RecordingControlHost m_host;
  testing::ScriptedPrompts m_prompts;
  testing::RecordingProgressWindows m_progress;
  platform::PlainLoopDispatcher m_dispatcher;
  // Declared after the folder, host, prompts and progress windows, since its initializer uses them
  // and members are built in declaration order.
  CLiveVision m_vision;
  std::unique_ptr<CMainDlg> m_dialog;
};

TEST_F(MainWindowVisionTest, FirstPaintLoadsTheEngineAndTrainsWhatTheOlderTrainingLeft) {
  // Trained once, but under other training settings: everything is trained again.
  WriteFileText(m_folder.File("objects/orvolib.ini"),
                "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
                "Entry0=box|objects\\box.bmp|1|sounds\\box.wav|30.000|Centimeters|100|box\r\n");
  WriteFileText(m_folder.File("orvo.ini"), "[orvo]\r\nTrainingReduceSize=0\r\n");
  Start();
  EXPECT_TRUE(m_vision.Recognition().IsLoaded());
  EXPECT_EQ(m_vision.Library().UntrainedCount(), 0);
  // The entry above carries 100, so a larger value shows that a new model was measured. The size
  // is rows squared plus columns squared: 6 by 8 would give just 36 + 64 = 100.
  EXPECT_GT(m_vision.Library().GetEntry(0)->m_trainedSize, 100);
  struct stat info {};
  EXPECT_EQ(::stat(m_folder.File("objects/orvolib.bin").c_str(), &info), 0);
  // The default of -1 tells a missing key from a stored 0; only a saved 1 passes.
  EXPECT_EQ(platform::ReadProfileInt(m_folder.File("orvo.ini"), "orvo", "TrainingReduceSize", -1), 1);
  EXPECT_EQ(m_host.ItemCount(ids::kMoveObjectName), 1);
  // A failed engine load, a failed library save or an oversized image would each have left a
  // message here.
  EXPECT_TRUE(m_prompts.Texts().empty());
  m_dialog->OnDestroy();
  EXPECT_FALSE(m_vision.Recognition().IsLoaded());
}

TEST_F(MainWindowVisionTest, IndexInAnOlderSettingsFileMovesToItsOwnFile) {
  WriteFileText(m_folder.File("kelvVision.ini"),
                "[kelvVision]\r\nRecognitionEnabled=1\r\n"
                "[ImageLibrary]\r\nEntryCount=1\r\nEntry0=box|objects\\box.bmp|1\r\n");
  Start();
  // The bar after the 1 is not in the text written above, so the match needs an entry written out
  // anew with further fields, not a plain copy of the old line.
  EXPECT_NE(ReadFileText(m_folder.File("objects/orvolib.ini")).find("Entry0=box|objects\\box.bmp|1|"), std::string::npos);
  EXPECT_EQ(ReadFileText(m_folder.File("orvo.ini")).find("ImageLibrary"), std::string::npos);
  EXPECT_EQ(m_vision.Library().Count(), 1);
  EXPECT_EQ(m_vision.Library().UntrainedCount(), 0);  // an older index: trained at the first paint
}

// Works on m_vision alone, without Start, so no dialog exists and no engine is loaded. The two new
// names act as markers: whichever one is found in the file shows which save reached it.
TEST_F(MainWindowVisionTest, ARobotsIndexGoesToTheRobotAndNeverOverThisPCsOwn) {
  const std::string index = m_folder.File("objects/orvolib.ini");
  WriteFileText(index, "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\nEntry0=box|objects\\box.bmp|0\r\n");
  ASSERT_TRUE(m_vision.ReadLibraryIndex(index));
  std::vector<std::uint32_t> sent;
  int saved = 0;
  bool robots = false;
  // The first callback decides where a save goes: nullopt leaves it to the local file, after which
  // the second callback runs, while a value means that the index was handled elsewhere and becomes
  // the outcome.
  m_vision.SetIndexLink(
      [&](std::uint32_t packetType) -> std::optional<bool> {
        if (!robots) return std::nullopt;
        sent.push_back(packetType);
        return true;
      },
      [&] { ++saved; });
  m_vision.Library().GetEntry(0)->m_name = "crate";
  EXPECT_TRUE(m_vision.SaveImageLibraryIndex());
  EXPECT_EQ(saved, 1) << "a save here is announced (a robot lists it to its controller)";
  EXPECT_NE(ReadFileText(index).find("crate"), std::string::npos);

  robots = true;
  m_vision.Library().GetEntry(0)->m_name = "thief";
  EXPECT_TRUE(m_vision.SaveImageLibraryIndex(RP_LIBRARY_INDEX_ADD));
  // Exactly one packet, of the type passed in: the earlier local save returned before the
  // push_back.
  EXPECT_EQ(sent, std::vector<std::uint32_t>{RP_LIBRARY_INDEX_ADD});
  // Still 1 from the first save: one that went to the robot is not announced here.
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(ReadFileText(index).find("thief"), std::string::npos);
  // The callbacks hold references to this test's locals, and m_vision outlives them, so the link
  // is removed before they go.
  m_vision.SetIndexLink(nullptr, nullptr);
}

}  // namespace
}  // namespace orvo::app
