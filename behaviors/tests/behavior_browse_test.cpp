// The browse buttons of the behaviour editor on real files in a temporary folder: the sound
// file (1018) and the file or program to run (1006), their dialogs and the "Cannot browse" retry.
#include <filesystem>

#include "app/main_window/control_ids.h"
#include "behaviors/browse_dialogs.h"
#include "behaviors/tests/behavior_set_fixture.h"

namespace orvo::behaviors::testing {
namespace {

namespace ids = app::ids;
using platform::testing::WriteFileText;

// Gives each test a sounds folder with one wav file in the program folder and a second temporary
// folder outside it, so that names stored relative and names stored in full can be told apart.
class BrowseTest : public BehaviorSetTest {
 protected:
  BrowseTest() {
    std::filesystem::create_directories(File("sounds"));
    WriteFileText(File("sounds/beep.wav"), "RIFF");
    // Both actions are checked before UpdateActionControls because the browse buttons are enabled
    // from these boxes; on a disabled button OnCommand opens no dialog.
    controls.SetCheck(ids::kActionPlay, true);
    controls.SetCheck(ids::kActionRun, true);
    set.UpdateActionControls();
    set.SetRunBrowseFolders({{"All Files", "/"}, {"My Documents", Documents()}});
  }
  // Only names the folder: a test that needs it on disk creates it first, as
  // RunProgramKeepsItsArguments does.
  std::string Documents() const { return elsewhere.Path() + "/docs"; }

  platform::testing::TempDir elsewhere;
};

TEST(BrowseDialogs, PlayDialogRequest) {
  const CPlayBrowseDlg fresh("", "/robot/sounds");
  const app::FileDialogRequest& request = fresh.Request();
  EXPECT_EQ(request.title, "Choose Sound File to Play");
  EXPECT_EQ(request.initialPath, "/robot/sounds");
  ASSERT_EQ(request.filters.size(), 5u);
  // The first filter unites all four extensions in one entry, while the last one holds a single
  // pattern.
  EXPECT_EQ(request.filters[0].description, "Sound Files (*.wav; *.mp3; *.wma; *.txt)");
  EXPECT_EQ(request.filters[0].patterns, (std::vector<std::string>{"*.wav", "*.mp3", "*.wma", "*.txt"}));
  EXPECT_EQ(request.filters[4].patterns, std::vector<std::string>{"*.txt"});
  EXPECT_EQ(request.acceptLabel, "OK");
  EXPECT_FALSE(request.followLinks);
  EXPECT_TRUE(request.fileMustExist);
  EXPECT_TRUE(request.defaultExtension.empty());
  // The folder counts only without a file.
  EXPECT_EQ(CPlayBrowseDlg("/robot/sounds/a.wav", "/robot/sounds").Request().initialPath, "/robot/sounds/a.wav");
}

// The longest folder that contains the file decides the type. A file on the desktop lies inside
// both "/" and the desktop folder and gets type 2, not 1. InitialType counts from 1, with 1 for
// "/" also when there is no file; the request's initialFilter used further down counts from 0.
TEST(BrowseDialogs, RunDialogStartsAtTheClosestFolder) {
  const std::vector<RunBrowseFolder> folders = {
      {"All Files", "/"}, {"Desktop Files", "/home/ann/Desktop"}, {"My Documents", "/home/ann/Documents"}};
  struct Case {
    std::string file;
    int type;
    std::string initialPath;
  };
  const Case cases[] = {
      {"", 1, "/"},
      {"/usr/bin/xeyes", 1, "/usr/bin/xeyes"},
      {"/home/ann/Documents/tools/run me", 3, "/home/ann/Documents/tools/run me"},
      {"/home/ann/Desktop/go.sh", 2, "/home/ann/Desktop/go.sh"},
      // A sibling folder sharing the prefix, and another letter case, are not inside.
      {"/home/ann/Documents2/x", 1, "/home/ann/Documents2/x"},
      {"/home/ann/documents/x", 1, "/home/ann/documents/x"},
  };
  for (const Case& c : cases) {
    const CRunBrowseDlg dialog(c.file, folders);
    EXPECT_EQ(dialog.InitialType(), c.type) << c.file;
    EXPECT_EQ(dialog.Request().initialPath, c.initialPath) << c.file;
  }
  const CRunBrowseDlg fresh("", folders);
  const app::FileDialogRequest& request = fresh.Request();
  EXPECT_EQ(request.title, "Choose File or Program to Run");
  ASSERT_EQ(request.filters.size(), 3u);
  EXPECT_EQ(request.filters[2].description, "My Documents");
  EXPECT_EQ(request.filters[2].patterns, std::vector<std::string>{"*"});
  // Picking a type opens its folder.
  EXPECT_EQ(request.filterFolders, (std::vector<std::string>{"/", "/home/ann/Desktop", "/home/ann/Documents"}));
  EXPECT_EQ(request.acceptLabel, "OK");
  EXPECT_FALSE(request.followLinks);
}

// The sources carry their own home and configuration folder, so the result does not depend on the
// account that runs the test. A folder that does not exist gets no entry, which leaves "/" alone
// in the first lookup.
TEST(BrowseDialogs, RunFoldersOfThisComputer) {
  platform::testing::TempDir home;
  const platform::UserFolderSources sources{home.Path(), home.Path() + "/.config"};
  EXPECT_EQ(FindRunBrowseFolders(sources), (std::vector<RunBrowseFolder>{{"All Files", "/"}}));
  std::filesystem::create_directories(home.File(".config"));
  std::filesystem::create_directories(home.File("Desktop"));
  std::filesystem::create_directories(home.File("Dokumente"));
  // Only the documents folder is configured here, and $HOME must expand to the home folder in the
  // sources. The desktop has no line in this file and is still found under its plain name.
  WriteFileText(home.File(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(FindRunBrowseFolders(sources),
            (std::vector<RunBrowseFolder>{
                {"All Files", "/"}, {"Desktop Files", home.File("Desktop")}, {"My Documents", home.File("Dokumente")}}));
}

TEST_F(BrowseTest, SoundFileInsideTheProgramFolderIsStoredRelative) {
  controls.SetText(ids::kPlaySpeakPhrase, "hello");
  // Scripts the answer to the next dialog. The answer is used up by it, so a later browse without
  // a new ChooseFile counts as cancelled.
  prompts.ChooseFile(File("sounds/beep.wav"));
  set.OnCommand(ids::kPlayBrowse);
  ASSERT_EQ(prompts.FileDialogs().size(), 1u);
  EXPECT_EQ(prompts.FileDialogs()[0].initialPath, File("sounds"));
  EXPECT_EQ(controls.GetText(ids::kPlayFileName), "sounds/beep.wav");
  // A play action takes either a file or a phrase, so choosing a file empties the phrase.
  EXPECT_EQ(controls.GetText(ids::kPlaySpeakPhrase), "");

  // The stored name opens the dialog at the file; a file elsewhere keeps its full path.
  WriteFileText(elsewhere.File("ring.mp3"), "ID3");
  prompts.ChooseFile(elsewhere.File("ring.mp3"));
  set.OnCommand(ids::kPlayBrowse);
  EXPECT_EQ(prompts.FileDialogs()[1].initialPath, File("sounds/beep.wav"));
  EXPECT_EQ(controls.GetText(ids::kPlayFileName), elsewhere.File("ring.mp3"));

  // Cancel changes nothing; a stored name with backslashes is found too.
  controls.SetText(ids::kPlayFileName, "sounds\\beep.wav");
  controls.SetText(ids::kPlaySpeakPhrase, "kept");
  set.OnCommand(ids::kPlayBrowse);
  // The backslashes are converted only to find the file; the text in the edit stays as it was
  // typed, as the next check shows.
  EXPECT_EQ(prompts.FileDialogs()[2].initialPath, File("sounds/beep.wav"));
  EXPECT_EQ(controls.GetText(ids::kPlayFileName), "sounds\\beep.wav");
  EXPECT_EQ(controls.GetText(ids::kPlaySpeakPhrase), "kept");
  EXPECT_TRUE(prompts.Boxes().empty());
}

TEST_F(BrowseTest, MissingFolderIsReportedAndTheDialogOpensAgain) {
  controls.SetText(ids::kPlayFileName, "gone\\beep.wav");
  prompts.ChooseFile(File("sounds/beep.wav"));
  set.OnCommand(ids::kPlayBrowse);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{
                                 "Cannot browse gone\\beep.wav.\nDisplaying default directory path browser, instead."});
  // The name that could not be browsed leads to a message and not to a dialog of its own, so one
  // dialog is counted: the retry in the default folder, which takes the scripted file.
  ASSERT_EQ(prompts.FileDialogs().size(), 1u);
  EXPECT_EQ(prompts.FileDialogs()[0].initialPath, File("sounds"));
  EXPECT_EQ(controls.GetText(ids::kPlayFileName), "sounds/beep.wav");

  // The run dialog likewise, starting again on "All Files".
  controls.SetText(ids::kRunFileName, "/no/such/folder/tool --fast");
  // No answer is scripted, so the reopened dialog is cancelled and the text survives whole, with
  // the argument behind the program.
  set.OnCommand(ids::kRunBrowse);
  EXPECT_EQ(prompts.Texts().size(), 2u);
  ASSERT_EQ(prompts.FileDialogs().size(), 2u);
  EXPECT_EQ(prompts.FileDialogs()[1].initialPath, "/");
  EXPECT_EQ(controls.GetText(ids::kRunFileName), "/no/such/folder/tool --fast");
}

// Browsing replaces just the program at the start of the text. The old program is quoted because
// of its blanks; the quotes are taken off to find the file, and the rest, -v "a b", is carried
// over with its own quotes.
TEST_F(BrowseTest, RunProgramKeepsItsArguments) {
  std::filesystem::create_directories(Documents() + "/my tools");
  WriteFileText(Documents() + "/my tools/old prog", "#!/bin/sh\n");
  WriteFileText(elsewhere.File("new"), "#!/bin/sh\n");
  controls.SetText(ids::kRunFileName, "\"" + Documents() + "/my tools/old prog\" -v \"a b\"");
  prompts.ChooseFile(elsewhere.File("new"));
  set.OnCommand(ids::kRunBrowse);
  ASSERT_EQ(prompts.FileDialogs().size(), 1u);
  EXPECT_EQ(prompts.FileDialogs()[0].initialPath, Documents() + "/my tools/old prog");
  // Index 1 is the second folder given in the fixture's constructor.
  EXPECT_EQ(prompts.FileDialogs()[0].initialFilter, 1);  // My Documents
  // The new path is written without quotes because it has no blank, which relies on a temporary
  // folder whose path has none either.
  EXPECT_EQ(controls.GetText(ids::kRunFileName), elsewhere.File("new") + " -v \"a b\"");

  // A path with a blank is quoted; the path is not made relative to the program folder.
  WriteFileText(File("two words"), "");
  prompts.ChooseFile(File("two words"));
  // Starts from the text the previous browse left, so the arguments have to survive a second
  // replacement too.
  set.OnCommand(ids::kRunBrowse);
  EXPECT_EQ(controls.GetText(ids::kRunFileName), "\"" + File("two words") + "\" -v \"a b\"");

  // An empty text opens "All Files" at the root.
  controls.SetText(ids::kRunFileName, "");
  set.OnCommand(ids::kRunBrowse);
  EXPECT_EQ(prompts.FileDialogs().back().initialPath, "/");
  EXPECT_EQ(prompts.FileDialogs().back().initialFilter, 0);
  EXPECT_EQ(controls.GetText(ids::kRunFileName), "");
}

// Each button is off for a reason of its own: the play action is unchecked, while the run action
// is still checked and its button is turned off by rcType 2.
TEST_F(BrowseTest, DisabledButtonsOpenNothing) {
  controls.SetCheck(ids::kActionPlay, false);
  window.rcType = 2;
  // Neither the check box nor rcType acts by itself; the buttons change when this call works the
  // rules out again.
  set.UpdateActionControls();
  set.OnCommand(ids::kPlayBrowse);
  set.OnCommand(ids::kRunBrowse);
  EXPECT_TRUE(prompts.FileDialogs().empty());
  EXPECT_TRUE(controls.UnknownIds().empty());
}

}  // namespace
}  // namespace orvo::behaviors::testing
