// The object dialog over the recording control host and scripted prompts: the checks of OK in
// their order, the names proposed while capturing, browsing, and saving the captured image.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/images/image_file.h"
#include "app/main_window/main_window_layout.h"
#include "app/object_dialogs/image_browse.h"
#include "app/object_dialogs/object_dialogs_service.h"
#include "app/object_dialogs/object_dlg.h"
#include "app/object_dialogs/object_dlg_layout.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using namespace object_dlg_ids;
using platform::testing::TempDir;
using testing::RecordingControlHost;
using testing::ScriptedPrompts;

// A 6 x 4 picture whose pixels all differ, since the first byte follows the column and the second
// the row. The pixel at (5, 3) holds 50, 120, 200. A flipped, shifted or channel-swapped copy
// therefore compares unequal.
CDib24Bitmap SmallImage() {
  CDib24Bitmap image(6, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      std::uint8_t* p = image.TopRow(y) + x * 3;
      p[0] = static_cast<std::uint8_t>(10 * x);
      p[1] = static_cast<std::uint8_t>(40 * y);
      p[2] = 200;
    }
  }
  return image;
}

// Gives each test a temporary program folder, a library with one entry and a dialog over a
// recording host. The tests rely on that entry being "Mug" at index 0, 10 centimetres away, with
// its picture in objects/a.bmp. The order of the members matters, because the constructor's
// initialisers use the ones declared earlier.
class ObjectDlgTest : public ::testing::Test {
 protected:
  // The lambdas in m_env capture `this` and look at m_player and m_storedUnit when called, so a
  // test can change m_player after the environment has been built.
  ObjectDlgTest()
      : m_libraryHost(MainWindowLayout()),
        m_library(m_libraryHost, m_prompts, Folder()),
        m_host(std::make_unique<RecordingControlHost>(ObjectDlgLayout())),
        m_env{m_prompts, m_library, Folder(), [this](int unit) { m_storedUnit = unit; },
              [this] { return m_player; }, nullptr, nullptr, nullptr, nullptr} {
    ::mkdir(m_folder.File("objects").c_str(), 0755);
    // The folder has to exist by now, because the picture is written straight into it.
    EXPECT_TRUE(SaveImageFile(SmallImage(), kImageBmp, m_folder.File("objects/a.bmp"), 75, 0, true, nullptr));
    EXPECT_TRUE(m_library.AddNewEntry("objects\\a.bmp", "Mug", false, 10, kCentimeters, 0, "", "", true));
  }

  RecordingControlHost& H() { return *m_host; }
  // The dialog goes first because it was constructed with references into the old host. Afterwards
  // there is no dialog until the next Open, and a reference kept from an earlier H() dangles.
  void ResetHost() {
    m_dialog.reset();
    m_host = std::make_unique<RecordingControlHost>(ObjectDlgLayout());
  }

  std::string Folder() const { return m_folder.Path() + "/"; }

  // Replaces any dialog still there and runs its initialisation, so the controls are filled on
  // return. A test that must set the entry state before initialisation constructs the dialog
  // itself.
  CObjectDlg& Open(ObjectDlgMode mode, ObjectDlgFields fields, CDib24Bitmap image = {}) {
    m_dialog.emplace(H(), H(), m_env, mode, std::move(fields), std::move(image));
    m_dialog->OnInitDialog();
    return *m_dialog;
  }
  // The user types into a control.
  void Type(int id, const std::string& text) {
    // The text goes in before the notice, so that the handler finds the new text in the control.
    H().SetText(id, text);
    m_dialog->OnEditChange(id);
  }

  // Declared first because Folder() reads it while m_library and m_env are being initialised.
  TempDir m_folder;
  ScriptedPrompts m_prompts;
  RecordingControlHost m_libraryHost;
  CObjectLibrary m_library;
  std::unique_ptr<RecordingControlHost> m_host;
  bool m_player = false;
  // -1 is no unit, so a value of 0 or more shows that the dialog stored one.
  int m_storedUnit = -1;
  ObjectDlgEnvironment m_env;
  // Declared last and so destroyed first, while the host, the prompts and the environment it was
  // given still exist.
  std::optional<CObjectDlg> m_dialog;
};

TEST_F(ObjectDlgTest, CaptionsAndEnableRulesByMode) {
  struct Case {
    ObjectDlgMode mode;
    bool trained;
    const char* caption;
    bool imageEdit, imageBrowse, features;
  };
  const Case cases[] = {
      {ObjectDlgMode::Add, false, "Add Object", true, true, false},
      {ObjectDlgMode::Capture, false, "Capture Object", true, false, false},
      {ObjectDlgMode::Modify, false, "Modify Object", false, false, false},
      {ObjectDlgMode::Modify, true, "Modify Object", false, false, true},
  };
  // One host serves all four cases, so each initialisation must also undo what the case before
  // left behind. The image browse button, for example, is enabled by Add and has to be disabled
  // again by Capture.
  for (const Case& c : cases) {
    // Built by hand instead of through Open, because SetEntryState has to come before OnInitDialog
    // for the opening state of the View Features button to depend on it.
    m_dialog.emplace(H(), H(), m_env, c.mode, ObjectDlgFields{"", "Object01", "", kCentimeters, "", ""},
                     CDib24Bitmap{});
    m_dialog->SetEntryState(c.trained, false, 0);
    m_dialog->OnInitDialog();
    EXPECT_EQ(H().Title(), c.caption);
    EXPECT_EQ(H().IsEnabled(kImageFile), c.imageEdit) << c.caption;
    EXPECT_EQ(H().IsEnabled(kBrowseImage), c.imageBrowse) << c.caption;
    EXPECT_EQ(H().IsEnabled(kViewFeatures), c.features) << c.caption;
    EXPECT_TRUE(H().IsEnabled(kBrowseSound));
    EXPECT_FALSE(H().IsEnabled(kTryIt));  // no sound player attached
    // The list has four items although DistanceUnit has five values. kCentimeters is 3, so the
    // selection checked next is the last item.
    EXPECT_EQ(H().ItemCount(kUnit), 4);
    EXPECT_EQ(H().GetSelection(kUnit), kCentimeters);
  }
  EXPECT_TRUE(H().UnknownIds().empty());
}

// Either text alone is enough to enable the button, but a phrase of blanks counts as none. In the
// last step the sound file enables it while the phrase is still blank.
TEST_F(ObjectDlgTest, TryItFollowsSoundOrPhraseWhileAPlayerIsAttached) {
  m_player = true;
  Open(ObjectDlgMode::Modify, {"objects\\a.bmp", "Mug", "10.000", kCentimeters, "", ""});
  EXPECT_FALSE(H().IsEnabled(kTryIt));
  Type(kPhrase, "  hello ");
  EXPECT_TRUE(H().IsEnabled(kTryIt));
  Type(kPhrase, "   ");
  EXPECT_FALSE(H().IsEnabled(kTryIt));
  Type(kSoundFile, "sounds\\a.wav");
  EXPECT_TRUE(H().IsEnabled(kTryIt));
}

TEST_F(ObjectDlgTest, OkChecksInOrderWithTheirTexts) {
  const std::string tooLong(260, 'x');
  struct Case {
    ObjectDlgFields fields;
    const char* message;  // null: accepted
  };
  // The first two rows fix the length limit and the order: 260 characters are refused for their
  // length, while 259 get as far as the name check. A distance of "abc" is refused just like "0",
  // and so is a missing unit (-1), but the negative "-5" is accepted.
  const Case cases[] = {
      {{tooLong, "Cup", "5", kFeet, "", ""}, "Image library file name is too long, must be less than 260 characters"},
      {{std::string(259, 'x'), "", "5", kFeet, "", ""}, kNameNotAllowed},
      {{"objects\\a.bmp", "   ", "5", kFeet, "", ""}, kNameNotAllowed},
      {{"objects\\a.bmp", "Cu|p", "5", kFeet, "", ""}, kNameNotAllowed},
      {{"objects\\a.bmp", "Cu;p", "5", kFeet, "", ""}, kNameNotAllowed},
      {{"objects\\a.bmp", "Cup", "5", kFeet, "sounds\\a|b.wav", ""}, kBarInField},
      {{"objects\\a.bmp", "Cup", "5", kFeet, "", "a | b"}, kBarInField},
      {{"objects\\a|.bmp", "Cup", "5", kFeet, "", ""}, kBarInField},
      {{"objects\\a.bmp", "mUG", "5", kFeet, "", ""}, kNameTaken},
      {{"objects\\a.bmp", "Cup", "0", kFeet, "", ""}, kDistanceMissing},
      {{"objects\\a.bmp", "Cup", "", kFeet, "", ""}, kDistanceMissing},
      {{"objects\\a.bmp", "Cup", "abc", kFeet, "", ""}, kDistanceMissing},
      {{"objects\\a.bmp", "Cup", "5", -1, "", ""}, kDistanceMissing},
      {{"objects\\a.bmp", " Cup ", "-5", kInches, "", ""}, nullptr},
      {{"objects\\a.bmp", "Cup", "2.5", kMeters, "sounds\\c.wav", "a cup"}, nullptr},
  };
  for (const Case& c : cases) {
    // Empties the recorded texts so that each case sees only its own message. The assignment keeps
    // the same object in place, the one the library and the environment were given.
    m_prompts = ScriptedPrompts();
    ResetHost();
    m_storedUnit = -1;
    ObjectDlgFields opened = c.fields;
    // Opens under a name that is in no row and not in the library, then types the row's name.
    // Opened as "mUG" the dialog would take that for the entry's own name, and the duplicate check
    // would not fire.
    opened.name = "Object09";
    Open(ObjectDlgMode::Modify, opened);
    Type(kName, c.fields.name);
    m_dialog->OnCommand(kOk);
    const std::string name = c.fields.name;
    if (c.message == nullptr) {
      EXPECT_TRUE(m_prompts.Texts().empty()) << name;
      EXPECT_EQ(H().EndResult(), kOk) << name;
      EXPECT_EQ(m_storedUnit, c.fields.unit);
      // Both accepted rows end as "Cup": " Cup " loses its blanks, in the fields handed back and
      // in the control.
      EXPECT_EQ(m_dialog->Fields().name, "Cup");
      EXPECT_EQ(H().GetText(kName), "Cup");
    } else {
      // Exactly one text is expected, so checking has to stop at the first failure. A refusal also
      // leaves the dialog open and stores no unit.
      EXPECT_EQ(m_prompts.Texts(), std::vector<std::string>{c.message}) << name;
      EXPECT_FALSE(H().EndResult().has_value()) << name;
      EXPECT_EQ(m_storedUnit, -1);
    }
  }
}

// The typed name matches only the entry being edited, since the dialog was opened as "Mug". The
// same clash is refused when the dialog was opened under another name.
TEST_F(ObjectDlgTest, KeepingTheOwnNameInAnotherCaseIsNoDuplicate) {
  Open(ObjectDlgMode::Modify, {"objects\\a.bmp", "Mug", "10.000", kCentimeters, "", ""});
  Type(kName, "MUG");
  m_dialog->OnOK();
  EXPECT_TRUE(m_prompts.Texts().empty());
  EXPECT_EQ(H().EndResult(), kOk);
}

// Name and distance are filled in first, so that reading the image is the only check left to fail.
// The failure keeps the dialog open, and a second OK with a readable file succeeds.
TEST_F(ObjectDlgTest, AddModeLoadsTheImageAndAChangeEmptiesIt) {
  Open(ObjectDlgMode::Add, {"", "", "", kCentimeters, "", ""});
  Type(kName, "Cup");
  Type(kDistance, "12");
  Type(kImageFile, "objects\\missing.bmp");
  m_dialog->OnOK();
  // The message names the full path: the program folder is put in front and the backslash has
  // become a slash.
  EXPECT_EQ(m_prompts.Texts(), std::vector<std::string>{"Could not read image file " + Folder() +
                                                        "objects/missing.bmp."});
  Type(kImageFile, "objects\\a.bmp");
  m_dialog->OnOK();
  EXPECT_EQ(H().EndResult(), kOk);
  EXPECT_EQ(m_dialog->Image(), SmallImage());
  Type(kImageFile, "objects\\b.bmp");
  // The picture read for a.bmp must not remain under the name b.bmp, so editing the file name
  // drops it.
  EXPECT_TRUE(m_dialog->Image().IsEmpty());
}

// The image file, the sound file and the phrase each follow the name on their own. Editing one of
// them ends the proposals for that control only.
TEST_F(ObjectDlgTest, CaptureProposesNamesUntilTheUserEditsThem) {
  Open(ObjectDlgMode::Capture, {"", "Object03", "", kCentimeters, "", ""}, SmallImage());
  EXPECT_EQ(H().GetText(kImageFile), "objects\\Object03.bmp");
  EXPECT_EQ(H().GetText(kSoundFile), "sounds\\Object03.wav");
  EXPECT_EQ(H().GetText(kPhrase), "Object03");
  Type(kName, "Cup");
  EXPECT_EQ(H().GetText(kImageFile), "objects\\Cup.bmp");
  EXPECT_EQ(H().GetText(kSoundFile), "sounds\\Cup.wav");
  EXPECT_EQ(H().GetText(kPhrase), "Cup");
  // A change of case only is no edit; another text is, and is kept from then on.
  Type(kImageFile, "OBJECTS\\CUP.BMP");
  Type(kSoundFile, "sounds\\mine.wav");
  Type(kName, " Big?Cup ");
  // The name is trimmed and then cleaned differently for each use: file names lose the "?", giving
  // BigCup, while the phrase keeps it because only "|" is taken out there.
  EXPECT_EQ(H().GetText(kImageFile), "objects\\BigCup.bmp");
  EXPECT_EQ(H().GetText(kSoundFile), "sounds\\mine.wav");
  EXPECT_EQ(H().GetText(kPhrase), "Big?Cup");
  // A name without usable characters falls back to the name the dialog opened with.
  Type(kName, "??");
  EXPECT_EQ(H().GetText(kImageFile), "objects\\Object03.bmp");
}

TEST_F(ObjectDlgTest, CaptureSavesTheImageUnderItsNameAndRefusesAnExistingFile) {
  struct Case {
    const char* typed;
    const char* stored;
    const char* file;
  };
  // Blanks around the name are dropped. A .jpg name gets .bmp appended, while .PNG and .tif stay
  // as typed, whatever their case. The pictures read back below must match pixel for pixel, which
  // lossy JPEG could not promise.
  const Case cases[] = {
      {" objects\\cup.jpg ", "objects\\cup.jpg.bmp", "objects/cup.jpg.bmp"},
      {"objects\\cup.PNG", "objects\\cup.PNG", "objects/cup.PNG"},
      {"objects\\cup.tif", "objects\\cup.tif", "objects/cup.tif"},
  };
  for (const Case& c : cases) {
    // A fresh host also clears the end result, which would otherwise still say OK from the case
    // before.
    ResetHost();
    Open(ObjectDlgMode::Capture, {"", "Object01", "", kCentimeters, "", ""}, SmallImage());
    Type(kDistance, "30");
    Type(kImageFile, c.typed);
    m_dialog->OnOK();
    EXPECT_EQ(H().EndResult(), kOk) << c.typed;
    EXPECT_EQ(H().GetText(kImageFile), c.stored);
    EXPECT_EQ(m_dialog->Fields().imageFile, c.stored);
    CDib24Bitmap read;
    ASSERT_TRUE(LoadImageFile(&read, m_folder.File(c.file), true, nullptr)) << c.file;
    EXPECT_EQ(read, SmallImage());
  }
  // The BMP named .jpg.bmp is a real BMP file to other readers too.
  const std::string check = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                            "sys.exit(0 if im.format == 'BMP' and im.size == (6, 4) and "
                            "im.getpixel((5, 3)) == (200, 120, 50) else 1)\" " +
                            m_folder.File("objects/cup.jpg.bmp");
  // The exit code is 0 only if the format, the size and one pixel agree. The bytes at (5, 3) are
  // 50, 120, 200 in the order blue, green, red, so the RGB reader sees (200, 120, 50). This needs
  // Python with PIL at the path used.
  EXPECT_EQ(std::system(check.c_str()), 0);

  ResetHost();
  Open(ObjectDlgMode::Capture, {"", "Object01", "", kCentimeters, "", ""}, SmallImage());
  Type(kDistance, "30");
  // No cup.jpg exists, but the name becomes cup.jpg.bmp, which the first case wrote. The test for
  // an existing file must therefore use the final name, not the typed one.
  Type(kImageFile, "objects\\cup.jpg");
  m_dialog->OnOK();
  EXPECT_EQ(m_prompts.Texts().back(), kFileTaken);
  EXPECT_FALSE(H().EndResult().has_value());
}

TEST_F(ObjectDlgTest, BrowseGivesProgramRelativeOrAbsolutePaths) {
  TempDir elsewhere;
  const std::string outside = elsewhere.File("far.png");
  ASSERT_TRUE(SaveImageFile(SmallImage(), kImagePng, outside, 75, 0, true, nullptr));
  Open(ObjectDlgMode::Add, {"", "", "", kCentimeters, "", ""});
  // The four answers are queued and used up in order, one for each Browse command below.
  m_prompts.ChooseFile(m_folder.File("objects/a.bmp"));
  m_prompts.ChooseFile(outside);
  m_prompts.ChooseFile(m_folder.File("objects/missing.bmp"));
  m_prompts.ChooseFile(std::nullopt);
  m_dialog->OnCommand(kBrowseImage);
  EXPECT_EQ(H().GetText(kImageFile), "objects\\a.bmp");
  m_dialog->OnCommand(kBrowseImage);
  // A file outside the program folder keeps its absolute path, with the slashes unchanged.
  EXPECT_EQ(H().GetText(kImageFile), outside);
  m_dialog->OnCommand(kBrowseImage);  // a file that does not exist changes nothing
  m_dialog->OnCommand(kBrowseImage);  // cancelled
  EXPECT_EQ(H().GetText(kImageFile), outside);

  const auto& requests = m_prompts.FileDialogs();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].title, "Choose Image File");
  // With an empty field the dialog starts in the objects folder. The second request starts at the
  // file already named, turned back from objects\a.bmp into a full path.
  EXPECT_EQ(requests[0].initialPath, Folder() + "objects");
  EXPECT_EQ(requests[1].initialPath, m_folder.File("objects/a.bmp"));
  EXPECT_EQ(requests[0].filters.size(), 6u);
  EXPECT_EQ(requests[0].filters[1].patterns, (std::vector<std::string>{"*.tif", "*.tiff"}));

  m_prompts.ChooseFile(outside);
  m_dialog->OnCommand(kBrowseSound);
  EXPECT_EQ(H().GetText(kSoundFile), outside);
  EXPECT_EQ(m_prompts.FileDialogs().back().title, "Choose Sound File to Play");
  EXPECT_EQ(m_prompts.FileDialogs().back().initialPath, Folder() + "sounds");
}

TEST_F(ObjectDlgTest, ViewAndViewFeaturesShowTheImage) {
  std::vector<CDib24Bitmap> shown;
  // The callbacks capture locals of this test by reference, whereas m_env and m_dialog last until
  // the fixture is torn down. The dialog must not call them while it is being destroyed.
  m_env.viewImage = [&](const CDib24Bitmap& image) { shown.push_back(image); };
  bool featuresFound = false;
  m_env.objectFeatures = [&](int index, CFeatureList* list, std::string* error) {
    // The index expected here is the 0 that the test passes to SetEntryState.
    EXPECT_EQ(index, 0);
    if (!featuresFound) {
      *error = "no features";
      return false;
    }
    // Add drops lines when there is no room, so the space for five lines, one keypoint's group,
    // has to be made first.
    list->Allocate(1);
    for (int i = 0; i < 5; ++i) list->Add(1, 1, 3, 3);
    return true;
  };
  // Without an image the dialog reads the file named in the dialog; a missing one is reported.
  Open(ObjectDlgMode::Modify, {"objects\\missing.bmp", "Mug", "10.000", kCentimeters, "", ""});
  m_dialog->SetEntryState(true, false, 0);
  m_dialog->OnCommand(kView);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(m_prompts.Texts().size(), 1u);

  ResetHost();
  Open(ObjectDlgMode::Modify, {"objects\\a.bmp", "Mug", "10.000", kCentimeters, "", ""});
  m_dialog->SetEntryState(true, false, 0);
  m_dialog->OnCommand(kView);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], SmallImage());
  m_dialog->OnCommand(kViewFeatures);
  EXPECT_EQ(m_prompts.Texts().back(), "no features");
  // When the features cannot be had, only the error appears; the plain picture is not shown in
  // their place.
  EXPECT_EQ(shown.size(), 1u);
  featuresFound = true;
  m_dialog->OnCommand(kViewFeatures);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[1], SmallImage());     // circles on the copy
  EXPECT_EQ(m_dialog->Image(), SmallImage());  // the dialog's image untouched
}

// Three sizes tell the pictures apart: the thumbnail is 4 x 3, the robot's picture 12 x 9 and the
// local objects/a.bmp 6 x 4. Only the 12 x 9 one may be shown.
TEST_F(ObjectDlgTest, ARobotsObjectFetchesItsFullPictureFromTheRobotOnce) {
  const std::string index = m_folder.File("robot.ini");
  ASSERT_TRUE(m_library.WriteIndex(index));
  ASSERT_TRUE(m_library.ReadIndex(index, true));  // the pictures stay on the robot
  std::vector<CDib24Bitmap> shown;
  m_env.viewImage = [&](const CDib24Bitmap& image) { shown.push_back(image); };
  std::vector<std::string> asked;
  const CDib24Bitmap full(12, 9);
  bool robotAnswers = false;
  m_env.downloadImage = [&](const std::string& imageFile, CDib24Bitmap& image) {
    asked.push_back(imageFile);
    if (robotAnswers) image = full;
    return robotAnswers;
  };
  Open(ObjectDlgMode::Modify, {"objects\\a.bmp", "Mug", "10.000", kCentimeters, "", ""}, CDib24Bitmap(4, 3));
  m_dialog->SetEntryState(true, true, 0);  // only the thumbnail is here
  m_dialog->OnCommand(kView);
  EXPECT_TRUE(shown.empty()) << "a cancelled download shows nothing";
  robotAnswers = true;
  m_dialog->OnCommand(kView);
  m_dialog->OnCommand(kView);
  // Three View commands make two requests. The first got no picture and so is repeated, the second
  // succeeded, and the third uses the picture the dialog kept.
  EXPECT_EQ(asked, (std::vector<std::string>{"objects\\a.bmp", "objects\\a.bmp"}));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], full);
  EXPECT_EQ(m_dialog->Image(), full);
}

// The folder is given with its closing slash, so /home/u/orvo2 is not mistaken for something
// inside /home/u/orvo. The folder itself comes back unchanged, not as an empty path.
TEST(ProgramRelativePath, InsideAndOutsideTheFolder) {
  EXPECT_EQ(ProgramRelativePath("/home/u/orvo/objects/a.bmp", "/home/u/orvo/"), "objects\\a.bmp");
  EXPECT_EQ(ProgramRelativePath("/home/u/orvo2/a.bmp", "/home/u/orvo/"), "/home/u/orvo2/a.bmp");
  EXPECT_EQ(ProgramRelativePath("/home/u/orvo/", "/home/u/orvo/"), "/home/u/orvo/");
}

// Runs the real dialog behind the library's own edit calls. The callback plays the user, typing
// the same name and distance each time, so the rename to "Cup" succeeds and the capture after it
// collides with that entry.
TEST_F(ObjectDlgTest, TheLibraryEditsThroughTheService) {
  ObjectDialogsService service(m_library, [] { return kInches; },
                               [this](const ObjectDlgRequest& request, ObjectDlgFields& fields, CDib24Bitmap& image) {
                                 ResetHost();
                                 Open(request.mode, request.fields, request.image);
                                 EXPECT_EQ(H().GetText(kDistance), request.mode == ObjectDlgMode::Modify ? "10.000" : "");
                                 // View Features asks the engine about the object at this place.
                                 EXPECT_EQ(request.libraryIndex, request.mode == ObjectDlgMode::Modify ? 0 : -1);
                                 Type(kName, "Cup");
                                 Type(kDistance, "7");
                                 // Only Add needs a file name typed: Capture is opened with its
                                 // picture and proposes a name, and Modify already has one.
                                 if (request.mode == ObjectDlgMode::Add) Type(kImageFile, "objects\\a.bmp");
                                 m_dialog->OnOK();
                                 fields = m_dialog->Fields();
                                 image = m_dialog->Image();
                                 // A refused OK leaves the end result empty, which compares
                                 // unequal to kOk, so the library is told that nothing was
                                 // accepted.
                                 return H().EndResult() == kOk;
                               });
  // The library is given a pointer to a local object and outlives it, so it must not open a dialog
  // after this test's body ends.
  m_library.SetDialogs(&service);
  m_libraryHost.SetSelection(kObjectLibraryCombo, 0);
  ASSERT_TRUE(m_library.ModifySelected());
  EXPECT_EQ(m_library.GetEntry(0)->m_name, "Cup");
  EXPECT_FLOAT_EQ(m_library.GetEntry(0)->m_distance, 7.0f);

  // The capture is refused, so the library still holds the one renamed entry.
  EXPECT_FALSE(m_library.AddFromImage(SmallImage(), kMeters));
  EXPECT_EQ(m_library.Count(), 1);
  // The captured object "Object01" renamed Cup is a duplicate: refused, so the dialog kept it open.
  EXPECT_EQ(m_prompts.Texts().back(), kNameTaken);
}

}  // namespace
}  // namespace orvo::app
