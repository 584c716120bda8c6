// The object commands of the main window over the recording control host, scripted prompts,
// the real object dialog, the recognition engine and the behaviour set: a snapshot frame named
// in Capture Object becomes a trained object with its image file and index line; Modify renames
// the object in the behaviours that name it; both save PreferredDistanceUnits.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "program/assembly/object_commands.h"
#include "app/images/image_file.h"
#include "app/main_window/main_window_layout.h"
#include "app/object_dialogs/object_dialogs_service.h"
#include "app/object_dialogs/object_dlg.h"
#include "app/object_dialogs/object_dlg_layout.h"
#include "app/recognition/tests/recording_progress.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/behavior_set.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using testing::RecordingControlHost;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

CDib24Bitmap BoxImage() {
  CDib24Bitmap image;
  EXPECT_TRUE(LoadImageFile(&image, std::string(ORVO_TESTDATA_DIR) + "/images/box.png", true, nullptr));
  return image;
}

class ObjectCommandsTest : public ::testing::Test {
 protected:
  ObjectCommandsTest()
      : m_host(MainWindowLayout()),
        m_vision(LiveVisionEnvironment{m_host, m_prompts, Folder(), ENGINE_FOLDER, &m_progress, [] {},
                                       [] { return true; }, [] {}, std::nullopt, nullptr}),
        m_behaviors(m_host, m_prompts, &m_vision.Library()),
        m_dialogEnv{m_prompts, m_vision.Library(), Folder(), [this](int unit) { m_unit = unit; }, nullptr, nullptr,
                    nullptr, nullptr, nullptr},
        m_service(m_vision.Library(), [this] { return m_unit; },
                  [this](const ObjectDlgRequest& request, ObjectDlgFields& fields, CDib24Bitmap& image) {
                    return RunDialog(request, fields, image);
                  }),
        m_commands(ObjectCommandsEnvironment{m_host, m_prompts, m_vision, &m_behaviors, [this] { return m_unit; },
                                             [this] { m_savedUnits.push_back(m_unit); }}) {
    ::mkdir(m_folder.File("objects").c_str(), 0755);
    m_vision.Library().SetDialogs(&m_service);
    m_behaviors.FillEditorCombosAndStates();
  }
  ~ObjectCommandsTest() override { m_vision.Library().SetDialogs(nullptr); }

  std::string Folder() const { return m_folder.Path() + "/"; }

  // The object dialog as the user fills it: the name and distance typed, the unit chosen;
  // nullopt name: Cancel.
  bool RunDialog(const ObjectDlgRequest& request, ObjectDlgFields& fields, CDib24Bitmap& image) {
    ++m_dialogs;
    if (!m_typedName) return false;
    RecordingControlHost host(ObjectDlgLayout());
    CObjectDlg dialog(host, host, m_dialogEnv, request.mode, request.fields, request.image);
    dialog.OnInitDialog();
    const auto type = [&](int id, const std::string& text) {
      host.SetText(id, text);
      dialog.OnEditChange(id);
    };
    type(object_dlg_ids::kName, *m_typedName);
    type(object_dlg_ids::kDistance, "30");
    host.SetSelection(object_dlg_ids::kUnit, kMeters);
    dialog.OnOK();
    fields = dialog.Fields();
    image = dialog.Image();
    return host.EndResult() == 1;
  }

  TempDir m_folder;
  RecordingControlHost m_host;
  testing::ScriptedPrompts m_prompts;
  testing::RecordingProgressWindows m_progress;
  CLiveVision m_vision;
  behaviors::CBehaviorSet m_behaviors;
  int m_unit = kCentimeters;
  std::vector<int> m_savedUnits;
  std::optional<std::string> m_typedName = "Box";
  int m_dialogs = 0;
  ObjectDlgEnvironment m_dialogEnv;
  ObjectDialogsService m_service;
  ObjectCommands m_commands;
};

TEST_F(ObjectCommandsTest, SnapshotWithoutACameraSaysSo) {
  EXPECT_FALSE(m_commands.OnSnapshot());
  EXPECT_EQ(m_prompts.Texts(), std::vector<std::string>{kNoCameraPresent});
}

TEST_F(ObjectCommandsTest, ASnapshotNamedInCaptureObjectBecomesATrainedObject) {
  m_vision.LoadEngineAndOpenCameras(false);  // the engine, without cameras
  ASSERT_TRUE(m_vision.Recognition().IsLoaded());
  // The frame arrives as the camera thread hands it over.
  m_vision.OnSnapshotTaken(BoxImage());
  ASSERT_EQ(m_vision.Library().Count(), 1);
  const CObjectLibraryEntry& entry = *m_vision.Library().GetEntry(0);
  EXPECT_EQ(entry.m_name, "Box");
  EXPECT_TRUE(entry.m_bTrained);
  EXPECT_GT(entry.m_trainedSize, 0);
  EXPECT_TRUE(Exists(m_folder.File("objects/Box.bmp")));
  EXPECT_EQ(m_host.GetSelection(kObjectLibraryCombo), 0);
  EXPECT_NE(ReadFileText(m_folder.File("objects/orvolib.ini")).find("Entry0=Box|objects\\Box.bmp|1|sounds\\Box.wav|30.000|Meters|"),
            std::string::npos);
  // The unit chosen in the dialog is the preferred one now, and saved.
  EXPECT_EQ(m_savedUnits, std::vector<int>{kMeters});
  ASSERT_EQ(m_host.ItemCount(ids::kMoveObjectName), 1);
  EXPECT_EQ(m_host.ItemText(ids::kMoveObjectName, 0), "Box");
  EXPECT_TRUE(m_prompts.Texts().empty());
}

TEST_F(ObjectCommandsTest, ACancelledCaptureAddsAndSavesNothing) {
  m_typedName.reset();
  m_vision.OnSnapshotTaken(BoxImage());
  EXPECT_EQ(m_dialogs, 1);
  EXPECT_EQ(m_vision.Library().Count(), 0);
  EXPECT_EQ(m_vision.Library().NextID(), 1);
  EXPECT_FALSE(Exists(m_folder.File("objects/orvolib.ini")));
  EXPECT_TRUE(m_savedUnits.empty());
}

TEST_F(ObjectCommandsTest, ModifyRenamesTheObjectInTheOtherBehaviours) {
  ASSERT_TRUE(SaveImageFile(BoxImage(), kImageBmp, m_folder.File("objects/mug.bmp"), 75, 0, true, nullptr));
  ASSERT_TRUE(m_vision.Library().AddNewEntry("objects\\mug.bmp", "Mug", false, 10, kCentimeters, 0, "", "", true));
  m_behaviors.FillObjectNameCombo();
  m_behaviors.SelectBehavior(0);
  m_behaviors.Behavior(0).SightObjectName = "Mug";  // the editor's behaviour: it follows the lists
  m_behaviors.Behavior(5).SightObjectName = "mug";
  m_behaviors.Behavior(5).MoveTowardObjectName = "Mug";
  m_behaviors.Behavior(7).MoveTowardObjectName = "Ball";
  m_host.SetSelection(kObjectLibraryCombo, 0);

  struct Case {
    std::string typed;
    std::string sight5;  // the names of behaviour 5 afterwards
    std::string move5;
  };
  // Another case of the same name is no new name; a new name replaces the old one.
  for (const Case& c : {Case{"MUG", "mug", "Mug"}, Case{"Cup", "Cup", "Cup"}}) {
    SCOPED_TRACE(c.typed);
    m_typedName = c.typed;
    m_savedUnits.clear();
    ASSERT_TRUE(m_commands.OnModifyObject());
    EXPECT_EQ(m_vision.Library().GetEntry(0)->m_name, c.typed);
    EXPECT_EQ(m_behaviors.Behavior(5).SightObjectName, c.sight5);
    EXPECT_EQ(m_behaviors.Behavior(5).MoveTowardObjectName, c.move5);
    EXPECT_EQ(m_behaviors.Behavior(0).SightObjectName, "Mug");
    EXPECT_EQ(m_behaviors.Behavior(7).MoveTowardObjectName, "Ball");
    EXPECT_NE(ReadFileText(m_folder.File("objects/orvolib.ini")).find("Entry0=" + c.typed + "|objects\\mug.bmp|0|"),
              std::string::npos);
    EXPECT_EQ(m_savedUnits, std::vector<int>{kMeters});
    EXPECT_EQ(m_host.ItemText(ids::kMoveObjectName, 0), c.typed);
  }

  // Cancelled: nothing saved.
  m_typedName.reset();
  m_savedUnits.clear();
  EXPECT_FALSE(m_commands.OnModifyObject());
  EXPECT_TRUE(m_savedUnits.empty());
}

// Delete clears the deleted object's name in every behaviour, the editor's included, and leaves
// no list pointing at the object that took its place.
TEST_F(ObjectCommandsTest, DeleteClearsTheNameInEveryBehaviour) {
  m_vision.SetObjectNameFiller([this] { m_behaviors.FillObjectNameCombo(); });
  for (const char* name : {"Graffiti", "GrafPoster", "Aero"}) {  // oldest first
    ASSERT_TRUE(SaveImageFile(BoxImage(), kImageBmp, m_folder.File(std::string("objects/") + name + ".bmp"), 75, 0, true,
                              nullptr));
    ASSERT_TRUE(m_vision.Library().AddNewEntry(std::string("objects\\") + name + ".bmp", name, false, 0, kCentimeters,
                                               0, "", "", true));
  }
  m_behaviors.FillObjectNameCombo();
  m_behaviors.Behavior(0).SightObjectName = "GrafPoster";
  m_behaviors.Behavior(0).MoveTowardObjectName = "GrafPoster";
  m_behaviors.Behavior(3).SightObjectName = "grafposter";
  m_behaviors.Behavior(3).MoveTowardObjectName = "Aero";
  m_behaviors.Behavior(6).MoveTowardObjectName = "GrafPoster";
  m_behaviors.SelectBehavior(0);  // the editor shows behaviour 0: GrafPoster in both lists
  ASSERT_EQ(m_host.GetSelection(kObjectLibraryCombo), 1);
  ASSERT_EQ(m_host.GetSelection(ids::kMoveObjectName), 1);

  m_prompts.Answer(PromptAnswer::Yes);
  m_prompts.Answer(PromptAnswer::No);  // the image file stays
  ASSERT_TRUE(m_commands.OnDeleteObject());
  ASSERT_EQ(m_vision.Library().Count(), 2);
  EXPECT_EQ(m_host.GetSelection(kObjectLibraryCombo), -1);
  EXPECT_EQ(m_host.GetSelection(ids::kMoveObjectName), -1);
  m_behaviors.StoreSelected();  // the editor's controls go back into behaviour 0
  EXPECT_EQ(m_behaviors.Behavior(0).SightObjectName, "");
  EXPECT_EQ(m_behaviors.Behavior(0).MoveTowardObjectName, "");
  EXPECT_EQ(m_behaviors.Behavior(3).SightObjectName, "");
  EXPECT_EQ(m_behaviors.Behavior(3).MoveTowardObjectName, "Aero");
  EXPECT_EQ(m_behaviors.Behavior(6).MoveTowardObjectName, "");
  EXPECT_EQ(ReadFileText(m_folder.File("objects/orvolib.ini")).find("GrafPoster"), std::string::npos);
}

}  // namespace
}  // namespace orvo::app
