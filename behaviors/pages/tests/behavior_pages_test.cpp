// The seven behaviour pages on recording controls: what they show of a record, their enable
// rules, their checks, Restore Factory Settings, and what they store.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/settings/voice_names.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/pages/avoidance_page.h"
#include "behaviors/pages/motion_page.h"
#include "behaviors/pages/photo_page.h"
#include "behaviors/pages/recognition_page.h"
#include "behaviors/pages/run_page.h"
#include "behaviors/pages/sound_page.h"
#include "behaviors/pages/video_page.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::behaviors::pages {
namespace {

using app::testing::RecordingControlHost;

// A page shown for `record`, as the sheet shows it.
struct OpenPage {
  // Follows the order of CPrefsDlg: the record is set first because OnInitDialog copies it, and
  // the controls are attached before OnInitDialog because the pages use them there. The recording
  // host is built from the page's own table, so it knows the ids that table declares.
  OpenPage(app::CBehaviorPropertyPage& page, CBehavior& record) : page(page), controls(page.Table()) {
    page.SetBehavior(&record);
    page.Attach(controls, prompts);
    page.OnInitDialog();
  }
  // The user clicks a button: its check changes as the toolkit changes it, then the page hears.
  void Click(int id, bool checked = true) {
    // Sets one id per call. A test that moves a radio group therefore clears the old button
    // itself, as the photo test does with 1030.
    controls.SetCheck(id, checked);
    page.OnCommand(id);
  }
  // OK for this page alone: leave it, then its store.
  bool Ok() {
    // A refused value ends here, before OnOK, so the record is not written. This is
    // CPrefsDlg::OnOK reduced to one page.
    if (!page.OnKillActive()) return false;
    page.OnOK();
    return true;
  }

  // A reference, so the page must outlive this object; the tests declare the page first.
  app::CBehaviorPropertyPage& page;
  RecordingControlHost controls;
  app::testing::ScriptedPrompts prompts;
};

// The positions matter to SoundVoiceList: the default is entry 0 and German entry 2.
std::vector<std::string> FakeVoices() { return {app::kSystemDefaultVoice, "English (America)", "German"}; }

// Adds nothing, so the table test does not depend on the compressors of the computer it runs on.
void NoCompressors(CVideoPrefsPpg&) {}

// Runs the same checks over the seven pages: the table by itself first, then the page opened on a
// default record.
TEST(BehaviorPages, TablesAreSoundAndEveryUsedControlExists) {
  CBehaviorRecognitionPrefsPpg recognition;
  CBehaviorSoundPrefsPpg sound([](std::vector<std::string>& names) { names = FakeVoices(); });
  CPhotoPrefsPpg photo;
  CVideoPrefsPpg video(&NoCompressors);
  CBehaviorMotionPrefsPpg motion;
  CBehaviorAvoidancePrefsPpg avoidance;
  CBehaviorRunPrefsPpg run;
  for (app::CBehaviorPropertyPage* page : std::initializer_list<app::CBehaviorPropertyPage*>{
           &recognition, &sound, &photo, &video, &motion, &avoidance, &run}) {
    SCOPED_TRACE(page->Caption());
    std::set<int> ids;
    for (const app::ControlSpec& spec : page->Table()) {
      // The insert fails on a repeated id, which would make two controls of a page
      // indistinguishable.
      EXPECT_TRUE(ids.insert(spec.id).second) << spec.id;
      // Tests the top left corner of a control, not its whole rectangle.
      EXPECT_TRUE(page->PageSize().Contains(spec.rect.x, spec.rect.y)) << spec.id;
      if (spec.kind == app::ControlKind::Spin) {
        const app::ControlSpec* buddy = app::FindControl(page->Table(), spec.buddy);
        // Must be an ASSERT, since the next check reads through the pointer.
        ASSERT_NE(buddy, nullptr) << spec.id;
        EXPECT_EQ(buddy->kind, app::ControlKind::SpinEdit);
        EXPECT_LT(spec.low, spec.high);
      }
    }
    CBehavior record;
    OpenPage open(*page, record);
    // Sends the id of each control, labels and edits included, to both handlers. Pages have to
    // ignore ids they do not handle, and the handlers run here so that the ids they touch reach
    // the recording host.
    for (int id : ids) page->OnCommand(id);
    for (int id : ids) page->OnSelectionChange(id);
    // A default record must pass the page's own range checks.
    EXPECT_TRUE(open.Ok());
    // Fails when a page's code uses a control id that its table does not declare.
    EXPECT_TRUE(open.controls.UnknownIds().empty());
  }
  // The captions and templates in the sheet's order.
  EXPECT_EQ(recognition.Caption(), "Sight");
  EXPECT_EQ(avoidance.Caption(), "Obstacle Avoidance");
  EXPECT_EQ(video.TemplateId(), 300);
}

TEST(BehaviorPages, SightRefusesOutOfRangeValues) {
  struct Case {
    int id;
    const char* text;
    const char* refusal;  // null: accepted
  };
  // The cases sit at the edges of the ranges: 99 and 256 are the highest accepted values, 0, 257
  // and 101 lie one step outside. The "x" fails as a number before a range is looked at, hence the
  // other message.
  const Case cases[] = {
      {1008, "0", "Please enter an integer between 1 and 99."},
      {1008, "99", nullptr},
      {1178, "257", "Please enter an integer between 0 and 256."},
      {1179, "101", "Please enter an integer between 0 and 100."},
      {1180, "256", nullptr},
      {1181, "x", "Please enter an integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CBehavior record;
    CBehaviorRecognitionPrefsPpg page;
    OpenPage open(page, record);
    // A default record shows 1, the lowest accepted confidence, so the field a case leaves alone
    // does not cause the refusal.
    EXPECT_EQ(open.controls.GetText(1008), "1");
    open.controls.SetText(c.id, c.text);
    const CBehavior before = record;
    EXPECT_EQ(open.Ok(), c.refusal == nullptr);
    if (c.refusal != nullptr) {
      EXPECT_EQ(open.prompts.Texts(), std::vector<std::string>{c.refusal});
      // The focus goes to the refused edit, so the user sees which one to correct.
      EXPECT_EQ(open.controls.GetFocus(), c.id);
      EXPECT_EQ(record, before);
    } else {
      EXPECT_TRUE(open.prompts.Texts().empty());
    }
  }
  CBehavior record;
  CBehaviorRecognitionPrefsPpg page;
  OpenPage open(page, record);
  // Shows that an accepted entry reaches its own field; the loop above checks acceptance without
  // looking at the stored value.
  open.controls.SetText(1181, "33");
  ASSERT_TRUE(open.Ok());
  EXPECT_EQ(record.RecognitionMotionPercentage, 33);
}

TEST(BehaviorPages, SoundVoiceList) {
  struct Case {
    const char* stored;
    int selection;
    const char* saved;
  };
  // Holds the stored name, the list entry it selects and the name saved by OK without a change.
  // For "german" the match ignores case, entry 2 is selected and the list's spelling "German" is
  // saved. An unknown name falls back to entry 0, which is saved as an empty name.
  const Case cases[] = {
      {"", 0, ""},
      {"german", 2, "German"},       // the list's entry, as it is spelt there
      {"Klingon", 0, ""},            // not installed: the system's default
      {"system default", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    CBehavior record;
    record.SoundTTSVoice = c.stored;
    CBehaviorSoundPrefsPpg page([](std::vector<std::string>& names) { names = FakeVoices(); });
    OpenPage open(page, record);
    EXPECT_EQ(open.controls.ItemCount(1076), 3);
    EXPECT_EQ(open.controls.GetSelection(1076), c.selection);
    ASSERT_TRUE(open.Ok());
    EXPECT_EQ(record.SoundTTSVoice, c.saved);
  }
}

TEST(BehaviorPages, SoundListsThisComputersOrTheRemoteRobotsVoices) {
  CBehavior record;
  record.SoundTTSVoice = "English (America)";
  // Built without a source, so the page asks for the computer's real voices. This part needs
  // "English (America)" to be among them.
  CBehaviorSoundPrefsPpg local;
  OpenPage openLocal(local, record);
  ASSERT_GE(openLocal.controls.ItemCount(1076), 2);
  EXPECT_EQ(openLocal.controls.ItemText(1076, 0), app::kSystemDefaultVoice);
  EXPECT_EQ(openLocal.controls.GetText(1076), "English (America)");

  bool asked = false;
  CBehaviorSoundPrefsPpg remote([&asked](std::vector<std::string>&) { asked = true; });
  // Has to come before the names are filled in, because SetRemote clears the list.
  remote.SetRemote(true);
  remote.VoiceNames() = {app::kSystemDefaultVoice, "Robot Voice"};
  record.SoundTTSVoice = "Robot Voice";
  OpenPage openRemote(remote, record);
  // In remote mode the page must not call its voice source, which would mix in or replace names.
  EXPECT_FALSE(asked);
  EXPECT_EQ(openRemote.controls.ItemCount(1076), 2);
  EXPECT_EQ(openRemote.controls.GetSelection(1076), 1);
}

TEST(BehaviorPages, PhotoEnableRulesAndStore) {
  CBehavior record;
  record.PhotoAutoSequence = 0;
  // Format 0 is the first radio button, .bmp, so the quality and smoothing controls start
  // disabled; the sequence controls 1176 and 1177 are off because PhotoAutoSequence is 0.
  record.PhotoFormat = 0;
  record.PhotoResolution = 7;
  record.PhotoHorizontalResolution = 0;
  record.PhotoVerticalResolution = 240;
  CPhotoPrefsPpg page;
  OpenPage open(page, record);
  RecordingControlHost& c = open.controls;
  EXPECT_FALSE(c.IsEnabled(1176));
  EXPECT_FALSE(c.IsEnabled(1177));
  EXPECT_FALSE(c.IsEnabled(1169));
  EXPECT_FALSE(c.IsEnabled(1171));
  EXPECT_TRUE(c.IsEnabled(1154));
  // A stored resolution of 0 is shown as an empty edit, while 240 appears as a number.
  EXPECT_EQ(c.GetText(1154), "");
  EXPECT_EQ(c.GetText(1155), "240");

  // Moves the format from .bmp to .jpg in two steps, as the toolkit would: the old radio button is
  // cleared, then the new one checked.
  open.Click(1030, false);
  open.Click(1034);
  open.Click(1172);
  EXPECT_TRUE(c.IsEnabled(1169));
  EXPECT_TRUE(c.IsEnabled(1174));
  EXPECT_TRUE(c.IsEnabled(1177));
  // Clears the old size button silently; the click on 1004 then triggers the update that disables
  // 1156.
  c.SetCheck(1153, false);
  open.Click(1004);
  EXPECT_FALSE(c.IsEnabled(1156));

  c.SetText(1169, "80");
  c.SetText(1177, "12");
  c.SetText(1154, "320");
  ASSERT_TRUE(open.Ok());
  // 1034 is at index 3 of the page's format radios.
  EXPECT_EQ(record.PhotoFormat, 3);
  EXPECT_EQ(record.PhotoJpgQuality, 80);
  EXPECT_EQ(record.PhotoResolution, 1);
  // The number typed in 1154 is stored although PhotoResolution has changed from 7 to 1.
  EXPECT_EQ(record.PhotoHorizontalResolution, 320);
  EXPECT_EQ(record.PhotoAutoSequence, 1);
  EXPECT_EQ(record.PhotoSequence, 12);

  // A negative sequence number is no sequence number.
  c.SetText(1177, "-1");
  EXPECT_FALSE(open.Ok());
  // Looks at the last prompt, the one raised by the refused OK.
  EXPECT_EQ(open.prompts.Texts().back(), app::kEnterPositiveIntegerText);
}

// The compressors this computer's capture library offers.
std::vector<VideoCompressorInfo> LocalCompressors() {
  // Uses a page merely as a container for the enumeration and returns a copy of its list.
  CVideoPrefsPpg page;
  EnumerateLocalCompressors(page);
  return page.Compressors();
}

TEST(BehaviorPages, VideoCompressorRule) {
  const std::vector<VideoCompressorInfo> local = LocalCompressors();
  const auto mpeg4 = std::find_if(local.begin(), local.end(),
                                  [](const VideoCompressorInfo& c) { return c.name == "MPEG-4 Visual"; });
  // The test needs a computer whose capture library offers this compressor. It stops here
  // otherwise, before the iterator is read.
  ASSERT_NE(mpeg4, local.end());
  // With the three capabilities present, the boxes checked further down can be enabled.
  ASSERT_EQ(mpeg4->capabilities, kCompressorCanQuality | kCompressorCanDataRate | kCompressorCanKeyFrames);

  // A compressor this computer lacks: "None", the edits reset, the boxes cleared.
  CBehavior record;
  record.VideoCompressor = "Indeo 5";
  record.VideoSetQuality = 1;
  record.VideoQuality = 90;
  record.VideoSetKeyframeRate = 1;
  record.VideoKeyframeRate = 7;
  record.VideoFramesPerSecond = 3;
  {
    CVideoPrefsPpg page;
    OpenPage open(page, record);
    RecordingControlHost& c = open.controls;
    EXPECT_EQ(c.ItemText(1212, 0), "None");
    // "None" is an extra first entry, so compressor i of the local list is entry i + 1 of the
    // combo box.
    EXPECT_EQ(c.ItemCount(1212), static_cast<int>(local.size()) + 1);
    EXPECT_EQ(c.GetSelection(1212), 0);
    EXPECT_EQ(c.GetText(1169), "0");
    EXPECT_EQ(c.GetText(1219), "0");
    for (int id : {1213, 1216, 1218, 1214, 1169, 1168, 1219}) EXPECT_FALSE(c.IsEnabled(id)) << id;
    for (int id : {1213, 1216, 1218}) EXPECT_FALSE(c.GetCheck(id)) << id;
    EXPECT_EQ(c.GetText(1211), "Default");
    ASSERT_TRUE(open.Ok());
    EXPECT_EQ(record.VideoCompressor, "");
    // The record's rate of 3 was shown as "Default" and is saved as -1. The rate of 15 below is
    // shown as a number and kept.
    EXPECT_EQ(record.VideoFramesPerSecond, -1);
    EXPECT_EQ(record.VideoSetQuality, 0);
  }

  // A compressor of this computer keeps the record's values; choosing another takes its
  // defaults and clears the boxes.
  record.VideoCompressor = mpeg4->name;
  // Set again because the OK above wrote the cleared values into this same record.
  record.VideoSetQuality = 1;
  record.VideoQuality = 90;
  record.VideoFramesPerSecond = 15;
  CVideoPrefsPpg page;
  OpenPage open(page, record);
  RecordingControlHost& c = open.controls;
  EXPECT_EQ(c.GetText(1212), mpeg4->name);
  EXPECT_EQ(c.GetText(1169), "90");
  EXPECT_TRUE(c.GetCheck(1216));
  EXPECT_TRUE(c.IsEnabled(1169));
  EXPECT_FALSE(c.IsEnabled(1214));  // its box is not checked
  EXPECT_TRUE(c.IsEnabled(1213));
  EXPECT_EQ(c.GetText(1211), "15");

  // Goes to "None" and back without telling the page in between, so the handler runs once, for the
  // compressor that was already chosen. Its defaults must still replace the record's quality of
  // 90.
  c.SetSelection(1212, 0);
  c.SetSelection(1212, static_cast<int>(mpeg4 - local.begin()) + 1);
  page.OnSelectionChange(1212);
  EXPECT_EQ(c.GetText(1169), std::to_string(mpeg4->defaultQuality));
  EXPECT_EQ(c.GetText(1219), std::to_string(mpeg4->defaultKeyFrameRate));
  EXPECT_FALSE(c.GetCheck(1216));
  EXPECT_FALSE(c.IsEnabled(1169));
  // Checking the box 1218 enables its edit 1219, which still shows the compressor's default and is
  // stored with it.
  open.Click(1218);
  EXPECT_TRUE(c.IsEnabled(1219));
  ASSERT_TRUE(open.Ok());
  EXPECT_EQ(record.VideoCompressor, mpeg4->name);
  EXPECT_EQ(record.VideoSetKeyframeRate, 1);
  EXPECT_EQ(record.VideoKeyframeRate, mpeg4->defaultKeyFrameRate);
  EXPECT_EQ(record.VideoFramesPerSecond, 15);
}

TEST(BehaviorPages, VideoRemoteCompressors) {
  bool asked = false;
  CVideoPrefsPpg page([&asked](CVideoPrefsPpg&) { asked = true; });
  page.SetRemote(true);
  // Claims the quality capability alone, so the box 1216 is enabled and 1213 is not.
  page.AddCompressor("Robot Codec", kCompressorCanQuality, 12, 0, 40);
  CBehavior record;
  record.VideoCompressor = "Robot Codec";
  OpenPage open(page, record);
  EXPECT_FALSE(asked);
  // "None" and the one remote compressor.
  EXPECT_EQ(open.controls.ItemCount(1212), 2);
  EXPECT_EQ(open.controls.GetSelection(1212), 1);
  EXPECT_TRUE(open.controls.IsEnabled(1216));
  EXPECT_FALSE(open.controls.IsEnabled(1213));
}

TEST(BehaviorPages, MotionRestoreFactorySettings) {
  CBehavior record;
  record.MotionAngularFixed = 45;
  record.MotionPowerMoving = 90;
  // Switched on so that the sensitivity starts enabled; restoring must then disable it again.
  record.MotionDetectCollisions = 1;
  record.MotionDetectBumpSensitivity = 75;
  const CBehavior before = record;
  CBehaviorMotionPrefsPpg page;
  OpenPage open(page, record);
  RecordingControlHost& c = open.controls;
  EXPECT_EQ(c.GetText(1193), "45");
  EXPECT_TRUE(c.IsEnabled(1199));
  open.Click(1192);
  // Restoring fills the controls, and the record stays as it was until OK.
  EXPECT_EQ(record, before);
  // Written as literals on purpose of checking the defaults themselves, so a changed initial value
  // in CBehavior has to be changed here too.
  const std::pair<int, const char*> shown[] = {{1193, "20"}, {1170, "10"}, {1195, "20"}, {1172, "10"},
                                               {1197, "20"}, {1178, "20"}, {1181, "20"}, {1184, "20"},
                                               {1187, "0"},  {1190, "60"}, {1199, "50"}};
  for (const auto& [id, text] : shown) EXPECT_EQ(c.GetText(id), text) << id;
  EXPECT_FALSE(c.GetCheck(1204));
  EXPECT_FALSE(c.IsEnabled(1199));
  EXPECT_FALSE(c.IsEnabled(1200));
  ASSERT_TRUE(open.Ok());
  // The whole record can be compared because the four fields changed above belong to this page.
  EXPECT_EQ(record, CBehavior());
}

TEST(BehaviorPages, AvoidanceFollowsItsSwitchAndRestores) {
  CBehavior record;
  record.MotionAvoidObstacles = 1;
  record.ObstacleAvoidanceMethod = 1;
  record.ObstacleAvoidanceTolerance = 70;
  CBehaviorAvoidancePrefsPpg page;
  OpenPage open(page, record);
  RecordingControlHost& c = open.controls;
  EXPECT_TRUE(c.GetCheck(1226));
  EXPECT_TRUE(c.IsEnabled(1230));
  open.Click(1203, false);
  // The switch 1203 governs these controls but not the restore button 1192, which stays enabled.
  for (int id : {1227, 1237, 1225, 1226, 1228, 1229, 1234, 1230, 1231, 1232, 1233, 1235, 1236}) {
    EXPECT_FALSE(c.IsEnabled(id)) << id;
  }
  EXPECT_TRUE(c.IsEnabled(1192));
  // Switched on again first, so that the restore is what brings 1203 to its default.
  open.Click(1203, true);
  open.Click(1192);
  const CBehavior defaults;
  EXPECT_EQ(c.GetText(1230), std::to_string(defaults.ObstacleAvoidanceTolerance));
  // The stored method 1 had 1226 checked; restoring moves the choice to 1225.
  EXPECT_TRUE(c.GetCheck(1225));
  EXPECT_EQ(c.GetCheck(1203), defaults.MotionAvoidObstacles != 0);
  EXPECT_EQ(record.ObstacleAvoidanceTolerance, 70);
  ASSERT_TRUE(open.Ok());
  EXPECT_EQ(record, defaults);
}

TEST(BehaviorPages, RunHoldoffFollowsItsSwitch) {
  CBehavior record;
  // Keeps a holdoff in a record that does not allow rerunning, so the edit holds 30 but starts
  // disabled.
  record.Holdoff = 30;
  CBehaviorRunPrefsPpg page;
  OpenPage open(page, record);
  EXPECT_FALSE(open.controls.IsEnabled(1222));
  EXPECT_FALSE(open.controls.IsEnabled(1223));
  open.Click(1221);
  EXPECT_TRUE(open.controls.IsEnabled(1222));
  open.controls.SetText(1222, "");
  EXPECT_FALSE(open.Ok());  // an empty number is refused
  // The refused OK left the page open, so the same page can be corrected and stored.
  open.controls.SetText(1222, "45");
  ASSERT_TRUE(open.Ok());
  EXPECT_EQ(record.AllowRerun, 1);
  EXPECT_EQ(record.Holdoff, 45);
}

}  // namespace
}  // namespace orvo::behaviors::pages
