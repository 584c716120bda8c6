#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "app/images/image_file.h"
#include "app/main_window/main_window_layout.h"
#include "app/objects/object_library.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/number_text.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::TempDir;
using testing::ScriptedPrompts;

class ScriptedDialogs final : public ObjectDialogs {
 public:
  bool EditEntry(bool capture, CObjectLibraryEntry& entry, int libraryIndex) override {
    captures.push_back(capture);
    indexes.push_back(libraryIndex);
    if (!ok) return false;
    if (!newName.empty()) entry.m_name = newName;
    return true;
  }
  bool AddObject(CObjectLibraryEntry& entry) override {
    if (adds.empty()) return false;
    entry = adds.front();
    adds.erase(adds.begin());
    return true;
  }
  bool ok = true;
  std::string newName;
  std::vector<bool> captures;
  std::vector<int> indexes;
  std::vector<CObjectLibraryEntry> adds;
};

class ObjectLibraryTest : public ::testing::Test {
 protected:
  ObjectLibraryTest() : controls(MainWindowLayout()), library(controls, prompts, folder.Path() + "/") {
    ::mkdir(folder.File("objects").c_str(), 0755);
    CDib24Bitmap image(8, 6);
    SaveImageFile(image, kImageBmp, folder.File("objects/a.bmp"), 75, 0, true, nullptr);
    library.SetDialogs(&dialogs);
  }

  // Adds objects named n0 (oldest) .. n<count-1> (newest) from objects/a.bmp.
  void AddObjects(int count, const std::vector<bool>& trained = {}) {
    for (int i = 0; i < count; ++i) {
      const bool t = i < static_cast<int>(trained.size()) && trained[static_cast<std::size_t>(i)];
      ASSERT_TRUE(library.AddNewEntry("objects\\a.bmp", platform::FormatC(16, "n%d", i), t, 0, kCentimeters, t ? 10 : 0,
                                      "", "", true));
    }
  }
  std::vector<bool> Trained() const {
    std::vector<bool> flags;
    for (int i = library.Count() - 1; i >= 0; --i) flags.push_back(library.GetEntry(i)->m_bTrained);
    return flags;  // oldest first
  }

  TempDir folder;
  testing::RecordingControlHost controls;
  ScriptedPrompts prompts;
  ScriptedDialogs dialogs;
  CObjectLibrary library;
};

TEST_F(ObjectLibraryTest, IndexSurvivesARestart) {
  AddObjects(3, {true, false, true});
  library.GetEntry(0)->m_distance = 12.5f;
  const std::string index = folder.File("objects/orvolib.ini");
  ASSERT_TRUE(library.WriteIndex(index));

  CObjectLibrary again(controls, prompts, folder.Path() + "/");
  ASSERT_TRUE(again.ReadIndex(index, false));
  ASSERT_EQ(again.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(again.GetEntry(i)->m_name, library.GetEntry(i)->m_name);
    EXPECT_EQ(again.GetEntry(i)->m_bTrained, library.GetEntry(i)->m_bTrained);
    EXPECT_EQ(again.GetEntry(i)->m_trainedSize, library.GetEntry(i)->m_trainedSize);
    EXPECT_EQ(again.GetEntry(i)->m_image.Width(), 8);
  }
  EXPECT_EQ(again.GetEntry(0)->m_distance, 12.5f);
  EXPECT_EQ(again.UntrainedCount(), 1);
  EXPECT_EQ(controls.ItemCount(kObjectLibraryCombo), 3);
  EXPECT_EQ(controls.ItemText(kObjectLibraryCombo, 0), "n2");
}

// A thumbnail fits within 128 x 84 with the image's proportions (a side never below one
// pixel); each of its pixels is the mean of the pixels it covers; a small image is its own.
TEST(ObjectThumbnail, ShrinksToFitAndAverages) {
  struct Case {
    int width, height, thumbWidth, thumbHeight;
  };
  const Case cases[] = {{8, 6, 8, 6},       {128, 84, 128, 84}, {324, 223, 122, 84}, {100, 400, 21, 84},
                        {1000, 1, 128, 1},  {1, 1000, 1, 84},   {129, 84, 128, 83},  {256, 84, 128, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    CDib24Bitmap image(c.width, c.height);
    // Columns alternate black and white, rows are blue throughout: grey-blue when averaged.
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        std::uint8_t* p = image.TopRow(y) + 3 * x;
        p[0] = 200;
        p[1] = p[2] = x % 2 == 0 ? 0 : 255;
      }
    }
    const CDib24Bitmap thumbnail = MakeThumbnail(image);
    EXPECT_EQ(thumbnail.Width(), c.thumbWidth);
    EXPECT_EQ(thumbnail.Height(), c.thumbHeight);
    if (c.width == c.thumbWidth && c.height == c.thumbHeight) {
      EXPECT_EQ(thumbnail, image);
    } else if (c.width % c.thumbWidth == 0 && (c.width / c.thumbWidth) % 2 == 0) {
      const std::uint8_t* p = thumbnail.TopRow(c.thumbHeight / 2) + 3 * (c.thumbWidth / 2);
      EXPECT_EQ(p[0], 200);
      EXPECT_EQ(p[1], 128);
      EXPECT_EQ(p[2], 128);
    }
  }
}

// Only the thumbnail of an object's image stays in memory, with the image's size; the image
// itself is read from its file again when it is needed. A captured image is held until it is
// trained (it reaches its file through the Capture Object dialog), then read from the file too.
TEST_F(ObjectLibraryTest, EntriesKeepOnlyThumbnailsAndReadTheirImagesAgain) {
  CDib24Bitmap big(300, 200);
  big.TopRow(10)[3 * 20] = 77;
  ASSERT_TRUE(SaveImageFile(big, kImageBmp, folder.File("objects/big.bmp"), 75, 0, true, nullptr));
  ASSERT_TRUE(library.AddNewEntry("objects\\big.bmp", "big", false, 0, kCentimeters, 0, "", "", true));
  const std::string index = folder.File("objects/orvolib.ini");
  ASSERT_TRUE(library.WriteIndex(index));
  ASSERT_TRUE(library.ReadIndex(index, false));
  ASSERT_EQ(library.Count(), 1);
  const CObjectLibraryEntry& read = *library.GetEntry(0);
  EXPECT_EQ(read.m_image.Width(), 126);
  EXPECT_EQ(read.m_image.Height(), 84);
  EXPECT_EQ(read.m_imageWidth, 300);
  EXPECT_EQ(read.m_imageHeight, 200);
  EXPECT_TRUE(read.m_fullImage.IsEmpty());
  CDib24Bitmap full;
  ASSERT_TRUE(library.ReadFullImage(read, &full));
  EXPECT_EQ(full, big);

  // A snapshot: held while untrained, read from its file once trained.
  ASSERT_TRUE(library.AddFromImage(big, kCentimeters));
  CObjectLibraryEntry* snapshot = library.GetEntry(0);
  EXPECT_EQ(snapshot->m_fullImage, big);
  snapshot->m_imageFile = "objects\\snap.bmp";  // as the dialog saved it
  ASSERT_TRUE(SaveImageFile(big, kImageBmp, folder.File("objects/snap.bmp"), 75, 0, true, nullptr));
  library.MarkTrained(snapshot, 1);
  EXPECT_TRUE(snapshot->m_fullImage.IsEmpty());
  ASSERT_TRUE(library.ReadFullImage(*snapshot, &full));
  EXPECT_EQ(full, big);

  // The file gone: nothing to be had, the thumbnail still shown.
  ASSERT_EQ(::unlink(folder.File("objects/big.bmp").c_str()), 0);
  EXPECT_FALSE(library.ReadFullImage(*library.GetEntry(1), &full));
  EXPECT_TRUE(full.IsEmpty());
  EXPECT_EQ(library.GetEntry(1)->m_image.Width(), 126);
}

// An entry whose image cannot be read keeps its place (and so every newer entry its engine tag)
// and its training state; the unreadable files are named in one message; the index written
// back is the one read.
TEST_F(ObjectLibraryTest, EntriesWithUnreadableImagesKeepTheirPlace) {
  EXPECT_FALSE(library.ReadIndex(folder.File("objects/none.ini"), false));
  const std::string text =
      "[ImageLibrary]\r\nEntryCount=3\r\nNextID=4\r\nNewestFirst=1\r\n"
      "Entry0=lost|objects\\lost.bmp|0|s|0.000|Meters|0|p\r\n"
      "Entry1=kept|objects\\a.bmp|1|s|0.000|Meters|5|p\r\n"
      "Entry2=gone|objects\\gone.bmp|1|s|0.000|Meters|7|p\r\n";
  platform::testing::WriteFileText(folder.File("objects/orvolib.ini"), text);
  EXPECT_TRUE(library.ReadIndex(folder.File("objects/orvolib.ini"), false));
  ASSERT_EQ(library.Count(), 3);
  EXPECT_EQ(library.GetEntry(0)->m_name, "lost");
  EXPECT_EQ(library.GetEntry(1)->m_image.Width(), 8);
  EXPECT_EQ(library.GetEntry(2)->m_name, "gone");
  EXPECT_EQ(library.GetEntry(2)->m_image.Width(), 0);
  EXPECT_TRUE(library.GetEntry(2)->m_bTrained);  // its model stays the engine's, under its tag
  EXPECT_EQ(library.TrainableCount(), 0);
  EXPECT_EQ(controls.ItemCount(kObjectLibraryCombo), 3);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Could not read image file objects\\lost.bmp.\n"
                                                       "Could not read image file objects\\gone.bmp."}));
  ASSERT_TRUE(library.WriteIndex(folder.File("objects/orvolib.ini")));
  EXPECT_EQ(platform::testing::ReadFileText(folder.File("objects/orvolib.ini")), text);
  // Images kept on a robot are not read.
  EXPECT_TRUE(library.ReadIndex(folder.File("objects/orvolib.ini"), true));
  EXPECT_EQ(library.Count(), 3);
  EXPECT_EQ(prompts.Texts().size(), 1u);
}

// A long path reads and writes like any other; a path the system refuses fails both ways with
// a message.
TEST_F(ObjectLibraryTest, IndexPathsHaveNoLengthLimitOfTheirOwn) {
  AddObjects(2);
  std::string deep = folder.Path();
  while (deep.size() < 400) {
    deep += "/" + std::string(60, 'd');
    ::mkdir(deep.c_str(), 0755);
  }
  const std::string longPath = deep + "/orvolib.ini";
  ASSERT_TRUE(library.WriteIndex(longPath));
  CObjectLibrary again(controls, prompts, folder.Path() + "/");
  EXPECT_TRUE(again.ReadIndex(longPath, false));
  EXPECT_EQ(again.Count(), 2);

  const std::string refused = folder.File(std::string(300, 'x') + ".ini");
  EXPECT_FALSE(library.WriteIndex(refused));
  EXPECT_FALSE(again.ReadIndex(refused, false));
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Could not read object library file " + refused +
                                                      ": File name too long."});
  EXPECT_TRUE(again.IndexProtected());
}

// A read that fails, or that gives nothing from a file with text, never leads to a write over
// the file: the next Add cannot replace it with the new entry alone.
TEST_F(ObjectLibraryTest, AFileThatDidNotReadIsNeverWrittenOver) {
  struct Case {
    const char* what;
    std::string text;  // empty: a folder where the file should be
    bool protect;
  };
  const std::vector<Case> cases = {
      {"a folder", "", true},
      {"no section", "Entry0=a|objects\\a.bmp\r\n", true},
      {"a count and no entries", "[ImageLibrary]\r\nEntryCount=5\r\n", true},
      {"an empty index", "[ImageLibrary]\r\nEntryCount=0\r\nNextID=9\r\nNewestFirst=1\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir place;
    const std::string path = place.File("orvolib.ini");
    if (c.text.empty()) {
      ::mkdir(path.c_str(), 0755);
    } else {
      platform::testing::WriteFileText(path, c.text);
    }
    library.ReadIndex(path, false);
    EXPECT_EQ(library.IndexProtected(), c.protect);
    ASSERT_TRUE(library.AddNewEntry("objects\\a.bmp", "new", false, 0, kCentimeters, 0, "", "", true));
    EXPECT_EQ(library.WriteIndex(path), !c.protect);
    if (c.protect && !c.text.empty()) {
      EXPECT_EQ(platform::testing::ReadFileText(path), c.text);
    }
  }
}

// Modify runs the dialog on a copy of the entry: the dialog still knows the entry's place, which
// View Features asks the engine about.
TEST_F(ObjectLibraryTest, ModifyTellsTheDialogTheEntrysPlace) {
  AddObjects(3);
  controls.SetSelection(kObjectLibraryCombo, 1);
  dialogs.newName = "renamed";
  ASSERT_TRUE(library.ModifySelected());
  EXPECT_EQ(library.GetEntry(1)->m_name, "renamed");
  ASSERT_TRUE(library.AddFromImage(CDib24Bitmap(4, 4), kInches));
  EXPECT_EQ(dialogs.indexes, (std::vector<int>{1, -1}));
}

TEST_F(ObjectLibraryTest, BarInAnyFieldIsRefusedAtInput) {
  EXPECT_FALSE(library.AddNewEntry("objects\\a.bmp", "cup", false, 0, 3, 0, "", "say | this", true));
  EXPECT_FALSE(library.AddNewEntry("objects\\a.bmp", "c|p", false, 0, 3, 0, "", "", true));
  EXPECT_EQ(library.Count(), 0);
  EXPECT_EQ(prompts.Texts().size(), 2u);
  EXPECT_EQ(prompts.Texts()[0], kBarInField);
}

struct DeleteCase {
  const char* what;
  std::vector<bool> trained;  // oldest first
  int deleteTag;              // position from the oldest
  std::vector<bool> after;
};

TEST_F(ObjectLibraryTest, DeletingKeepsTagsConsistentWithTheEngine) {
  const std::vector<DeleteCase> cases = {
      {"a trained object: every other becomes untrained", {true, true, true}, 1, {false, false}},
      {"an untrained one with only older trained ones", {true, true, false}, 2, {true, true}},
      {"an untrained one with a newer trained one: tags shift", {true, false, true}, 1, {false, false}},
      {"an untrained one with newer untrained ones", {true, false, false}, 1, {true, false}},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.what);
    library.Clear(true);
    AddObjects(static_cast<int>(c.trained.size()), c.trained);
    ASSERT_TRUE(library.DeleteEntry(library.Count() - 1 - c.deleteTag));
    EXPECT_EQ(Trained(), c.after);
    int untrained = 0;
    for (bool t : c.after) untrained += t ? 0 : 1;
    EXPECT_EQ(library.UntrainedCount(), untrained);
  }
}

TEST_F(ObjectLibraryTest, DeleteSelectedAsksAndDeletesTheImageFile) {
  AddObjects(3);
  SaveImageFile(CDib24Bitmap(2, 2), kImageBmp, folder.File("objects/b.bmp"), 75, 0, true, nullptr);
  library.GetEntry(2)->m_imageFile = "objects\\b.bmp";
  controls.SetSelection(kObjectLibraryCombo, 2);
  prompts.Answer(PromptAnswer::No);
  EXPECT_FALSE(library.DeleteSelected());
  prompts.Answer(PromptAnswer::Yes);
  prompts.Answer(PromptAnswer::Yes);
  EXPECT_TRUE(library.DeleteSelected());
  EXPECT_EQ(library.Count(), 2);
  // No entry takes the deleted one's place in the list.
  EXPECT_EQ(controls.GetSelection(kObjectLibraryCombo), -1);
  struct stat info {};
  EXPECT_NE(::stat(folder.File("objects/b.bmp").c_str(), &info), 0);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Are you sure you want to delete object n0?",
                                                       "Are you sure you want to delete object n0?",
                                                       "Would you like to delete the object's image file,\nobjects\\b.bmp ?"}));
}

TEST_F(ObjectLibraryTest, CancelledCaptureGivesTheNumberBack) {
  const CDib24Bitmap frame(4, 4);
  dialogs.ok = false;
  EXPECT_FALSE(library.AddFromImage(frame, kInches));
  dialogs.ok = true;
  ASSERT_TRUE(library.AddFromImage(frame, kInches));
  EXPECT_EQ(library.GetEntry(0)->m_name, "Object01");
  EXPECT_EQ(library.GetEntry(0)->m_distanceUnit, kInches);
  EXPECT_EQ(library.NextID(), 2);
  EXPECT_EQ(dialogs.captures, (std::vector<bool>{true, true}));
  EXPECT_EQ(library.UntrainedCount(), 1);
}

TEST_F(ObjectLibraryTest, AddViaDialogAsksAgainUntilValid) {
  CObjectLibraryEntry empty;
  CObjectLibraryEntry unreadable;
  unreadable.m_name = "x";
  unreadable.m_imageFile = "objects\\none.bmp";
  CObjectLibraryEntry good;
  good.m_name = "cup";
  good.m_imageFile = "objects\\a.bmp";
  dialogs.adds = {empty, unreadable, good};
  EXPECT_TRUE(library.AddViaDialog());
  EXPECT_EQ(library.Count(), 1);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"You must specify an object name and file name.",
                                                       "Could not read image file objects\\none.bmp."}));
  EXPECT_FALSE(library.AddViaDialog());  // cancelled
}

TEST_F(ObjectLibraryTest, LookupsIgnoreCase) {
  AddObjects(2);
  EXPECT_EQ(library.FindByName("N1"), 0);
  EXPECT_EQ(library.FindByName("n9"), -1);
  EXPECT_EQ(library.IndexOf(library.GetEntry(1)), 1);
  EXPECT_EQ(library.TagOf(0), 1);
  controls.SetSelection(kObjectLibraryCombo, 1);
  EXPECT_EQ(library.GetSelectedName(), "n0");
}

}  // namespace
}  // namespace orvo::app
