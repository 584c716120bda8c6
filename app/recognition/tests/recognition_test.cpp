// The recognition engine through its binding: loading, training the object library with the
// progress window, the library file and index across a restart, feature queries, the search
// parameters by size, and the failures (missing library or entry point, a library file the
// engine cannot read).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_log.h"
#include "app/images/image_file.h"
#include "app/main_window/main_window_layout.h"
#include "app/recognition/engine_image.h"
#include "app/recognition/live_vision.h"
#include "app/recognition/object_recognition.h"
#include "app/recognition/tests/recording_progress.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"
#include "platform/number_text.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::TempDir;
using testing::FakeVisionThread;
using testing::RecordingControlHost;
using testing::RecordingProgressWindows;
using testing::ScriptedPrompts;

// The training images: one file of each kind the fixtures have.
const std::vector<std::string> kTrainingImages = {"box.png", "graf1.png", "aero1.jpg", "Blender_Suzanne1.jpg"};

std::string TestImage(const std::string& name) { return std::string(ORVO_TESTDATA_DIR) + "/images/" + name; }

// The full image of entry `index`, read again from its file as training reads it.
CDib24Bitmap FullImage(const CObjectLibrary& library, int index) {
  CDib24Bitmap image;
  library.ReadFullImage(*library.GetEntry(index), &image);
  return image;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The program as far as vision goes: a program folder with objects/, the object library, the
// engine and a progress window recorder.
struct Program {
  explicit Program(const std::string& folder, const std::string& engineFolder = ENGINE_FOLDER)
      : controls(MainWindowLayout()),
        vision(LiveVisionEnvironment{controls, prompts, folder + "/", engineFolder, &progress,
                                     [this] { ++endDialogs; }, [this] { return recognitionOn; },
                                     [this] { ++trainingSettingsSaved; }, std::nullopt, nullptr}) {
    ::mkdir((folder + "/objects").c_str(), 0755);
  }

  // Recognises `image` through the binding; the tags of the matches found.
  std::vector<int> Recognise(const CDib24Bitmap& image) {
    const RecognizerFunctions& f = vision.Recognition().Functions();
    RecognizerImage* engineImage = f.RecognizerCreateImage(image.Height(), image.Width(), POOL_CALLER);
    FillEngineImage(image, *engineImage);
    std::vector<int> tags;
    for (const RecognizerMatch* m = f.RecognizerRecognize(engineImage, 0); m != nullptr; m = m->next) {
      tags.push_back(m->model->tag);
    }
    f.RecognizerFreePool(POOL_CALLER);
    return tags;
  }

  RecordingControlHost controls;
  ScriptedPrompts prompts;
  RecordingProgressWindows progress;
  bool recognitionOn = true;
  int endDialogs = 0;
  int trainingSettingsSaved = 0;
  CLiveVision vision;
};

TEST(RecognizerBinding, MissingLibraryOrEntryPointEndsTheWindowAndBindsNothing) {
  struct Case {
    std::string folder;
    std::string message;
  };
  for (const Case& c : {Case{STUB_ENGINE_FOLDER, "Cannot find entry point 8 in liborvolib.so."},
                        Case{"/nonexistent", "Cannot load liborvolib.so."}, Case{"relative", "Cannot load liborvolib.so."}}) {
    SCOPED_TRACE(c.folder);
    TempDir folder;
    Program program(folder.Path(), c.folder);
    program.vision.LoadEngineAndOpenCameras(true);
    EXPECT_EQ(program.prompts.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(program.prompts.Boxes()[0].icon, PromptIcon::Stop);
    EXPECT_EQ(program.endDialogs, 1);
    EXPECT_FALSE(program.vision.Recognition().IsLoaded());
    EXPECT_EQ(program.vision.Recognition().Functions().RecognizerAddModel, nullptr);
    // Nothing reaches the missing engine afterwards.
    program.vision.Recognition().TrainRecognizer(false, true);
    CFeatureList list;
    std::string error;
    EXPECT_FALSE(program.vision.Recognition().GetObjectFeatures(0, &list, &error));
    EXPECT_EQ(program.vision.Recognition().SetSearchParamsBySize(), 0);
  }
}

TEST(Recognition, TrainsTheLibraryRecognisesItAndSurvivesARestart) {
  TempDir folder;
  std::vector<CDib24Bitmap> images;
  {
    Program program(folder.Path());
    program.vision.LoadEngineAndOpenCameras(true);
    ASSERT_TRUE(program.vision.Recognition().IsLoaded());
    program.recognitionOn = false;  // added while recognition is off: nothing trained yet
    for (const std::string& name : kTrainingImages) {
      ASSERT_TRUE(program.vision.AddObjectFromFile(TestImage(name), name, 50.0f, kCentimeters));
    }
    EXPECT_EQ(program.vision.Library().UntrainedCount(), 4);
    program.recognitionOn = true;
    program.vision.Recognition().TrainRecognizer(false, false);

    CObjectLibrary& library = program.vision.Library();
    EXPECT_EQ(library.UntrainedCount(), 0);
    for (int i = 0; i < library.Count(); ++i) EXPECT_GT(library.GetEntry(i)->m_trainedSize, 0) << i;
    // The training window: the loading window first, then one training window.
    ASSERT_EQ(program.progress.windows.size(), 2u);
    const auto& training = *program.progress.windows[1];
    EXPECT_EQ(training.kind, ProgressKind::Training);
    EXPECT_EQ(training.ranges, std::vector<int>{4});
    EXPECT_EQ(training.positions, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(training.pumps, 4);
    EXPECT_EQ(training.texts.back(), "Saving model file...");
    EXPECT_TRUE(training.destroyed);
    EXPECT_EQ(program.trainingSettingsSaved, 1);

    // Every object is found again under its own tag.
    for (int i = 0; i < library.Count(); ++i) {
      const std::vector<int> tags = program.Recognise(FullImage(library, i));
      EXPECT_NE(std::find(tags.begin(), tags.end(), library.TagOf(i)), tags.end()) << library.GetEntry(i)->m_name;
      images.push_back(FullImage(library, i));
    }
    CFeatureList features;
    std::string error;
    EXPECT_TRUE(program.vision.Recognition().GetObjectFeatures(0, &features, &error)) << error;
    EXPECT_FALSE(features.Lines().empty());
    EXPECT_TRUE(program.prompts.Texts().empty());
  }
  EXPECT_TRUE(FileExists(folder.File("objects/orvolib.ini")));
  EXPECT_TRUE(FileExists(folder.File("objects/orvolib.bin")));

  // A restart reads the index and the library file: nothing is trained again.
  Program restarted(folder.Path());
  ASSERT_TRUE(restarted.vision.ReadLibraryIndex(folder.File("objects/orvolib.ini")));
  restarted.vision.LoadEngineAndOpenCameras(true);
  EXPECT_EQ(restarted.vision.Library().UntrainedCount(), 0);
  ASSERT_EQ(restarted.progress.windows.size(), 1u);  // loading only
  EXPECT_EQ(restarted.progress.windows[0]->kind, ProgressKind::LoadingModel);
  EXPECT_GT(restarted.progress.windows[0]->pumps, 0);
  for (int i = 0; i < restarted.vision.Library().Count(); ++i) {
    const std::vector<int> tags = restarted.Recognise(images[static_cast<std::size_t>(i)]);
    EXPECT_NE(std::find(tags.begin(), tags.end(), restarted.vision.Library().TagOf(i)), tags.end());
  }
}

TEST(Recognition, EmptyLibraryWithRecognitionForcedSavesEmptyFiles) {
  TempDir folder;
  Program program(folder.Path());
  program.vision.LoadEngineAndOpenCameras(true);
  program.vision.Recognition().TrainRecognizer(false, true);
  EXPECT_TRUE(FileExists(folder.File("objects/orvolib.bin")));
  EXPECT_TRUE(FileExists(folder.File("objects/orvolib.ini")));
  EXPECT_EQ(program.trainingSettingsSaved, 1);
}

TEST(Recognition, UntexturedObjectIsTrainedWithSizeZero) {
  TempDir folder;
  Program program(folder.Path());
  CDib24Bitmap plain(120, 90);
  std::fill(plain.Bits(), plain.Bits() + plain.Size(), std::uint8_t{128});
  ASSERT_TRUE(SaveImageFile(plain, kImageBmp, folder.File("objects/plain.bmp"), 75, 0, true, nullptr));
  program.vision.LoadEngineAndOpenCameras(true);
  ASSERT_TRUE(program.vision.AddObjectFromFile("objects\\plain.bmp", "plain", 0, kCentimeters));
  const CObjectLibraryEntry* entry = program.vision.Library().GetEntry(0);
  EXPECT_TRUE(entry->m_bTrained);
  EXPECT_EQ(entry->m_trainedSize, 0);
  CFeatureList features;
  std::string error;
  EXPECT_FALSE(program.vision.Recognition().GetObjectFeatures(0, &features, &error));
  EXPECT_EQ(error, kNoFeaturesText);
}

TEST(Recognition, SearchChecksGrowAtOneHundredObjects) {
  TempDir folder;
  Program program(folder.Path());
  program.vision.LoadEngineAndOpenCameras(true);
  program.recognitionOn = false;
  CObjectLibrary& library = program.vision.Library();
  for (int i = 0; i < 99; ++i) {
    auto entry = std::make_unique<CObjectLibraryEntry>();
    entry->m_name = platform::FormatC(16, "o%d", i);
    library.AddEntry(std::move(entry));
  }
  EXPECT_EQ(program.vision.Recognition().SetSearchParamsBySize(), 100);
  library.AddEntry(std::make_unique<CObjectLibraryEntry>());
  EXPECT_EQ(program.vision.Recognition().SetSearchParamsBySize(), 400);
}

// A library file the engine cannot load: where this processor lacks the vector path, one made
// on a processor with it (flag 1); elsewhere, one with a flag no engine writes.
TEST(Recognition, UnloadableLibraryFileRetrainsEverything) {
  TempDir folder;
  {
    Program program(folder.Path());
    program.vision.LoadEngineAndOpenCameras(true);
    ASSERT_TRUE(program.vision.AddObjectFromFile(TestImage("box.png"), "box", 0, kCentimeters));
  }
  // Byte 16 of the library file says which blur path made it.
  std::fstream file(folder.File("objects/orvolib.bin"), std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(16);
  const int flag = file.get();
  file.seekp(16);
  file.put(flag == 0 ? 1 : 2);
  file.close();

  Program restarted(folder.Path());
  ASSERT_TRUE(restarted.vision.ReadLibraryIndex(folder.File("objects/orvolib.ini")));
  ASSERT_EQ(restarted.vision.Library().UntrainedCount(), 0);
  LogSetFile(folder.File("orvo.log"));
  LogSetEnabled(true);
  restarted.vision.LoadEngineAndOpenCameras(true);
  LogSetEnabled(false);
  LogSetFile("");
  // Said in the log, not silently.
  EXPECT_NE(platform::testing::ReadFileText(folder.File("orvo.log")).find("could not be loaded"), std::string::npos);
  // The library could not be loaded: the object was trained again from its image.
  ASSERT_EQ(restarted.progress.windows.size(), 2u);
  EXPECT_EQ(restarted.progress.windows[1]->positions, std::vector<int>{1});
  EXPECT_EQ(restarted.vision.Library().UntrainedCount(), 0);
  EXPECT_EQ(restarted.Recognise(FullImage(restarted.vision.Library(), 0)), std::vector<int>{0});
}

TEST(Recognition, BusyEngineTurnsAwayCallsWhileTheWindowPumps) {
  TempDir folder;
  Program program(folder.Path());
  program.vision.LoadEngineAndOpenCameras(true);
  program.recognitionOn = false;
  ASSERT_TRUE(program.vision.AddObjectFromFile(TestImage("box.png"), "box", 0, kCentimeters));
  program.recognitionOn = true;
  int nested = 0;
  program.progress.onPump = [&] {
    if (nested++ > 0) return;
    EXPECT_TRUE(program.vision.Recognition().EngineBusy());
    program.vision.Recognition().TrainRecognizer(false, true);  // an event handled meanwhile
    CFeatureList features;
    std::string error;
    EXPECT_FALSE(program.vision.Recognition().GetObjectFeatures(0, &features, &error));
  };
  const std::size_t windowsBefore = program.progress.windows.size();
  program.vision.Recognition().TrainRecognizer(false, false);
  EXPECT_EQ(program.progress.windows.size(), windowsBefore + 1);  // no nested training window
  EXPECT_FALSE(program.vision.Recognition().EngineBusy());
  EXPECT_EQ(program.vision.Library().UntrainedCount(), 0);
}

// Trains the given test images as objects (the first oldest) in the program's folder.
void TrainObjects(Program& program, const std::vector<std::string>& names) {
  program.vision.LoadEngineAndOpenCameras(true);
  for (const std::string& name : names) {
    CDib24Bitmap image;
    ASSERT_TRUE(LoadImageFile(&image, TestImage(name), true, nullptr));
    const std::string stored = "objects\\" + name + ".bmp";
    ASSERT_TRUE(SaveImageFile(image, kImageBmp, program.vision.Library().ResolvePath(stored), 75, 0, true, nullptr));
    ASSERT_TRUE(program.vision.AddObjectFromFile(stored, name, 0, kCentimeters));
  }
  ASSERT_EQ(program.vision.Library().UntrainedCount(), 0);
}

// The name the engine's first match for `image` gives, as the detection list shows it; empty
// when nothing is recognised.
std::string RecognisedName(Program& program, const CDib24Bitmap& image) {
  const std::vector<int> tags = program.Recognise(image);
  if (tags.empty()) return {};
  const CObjectLibrary& library = program.vision.Library();
  const CObjectLibraryEntry* entry = library.GetEntry(library.Count() - 1 - tags.front());
  return entry != nullptr ? entry->m_name : "<tag " + std::to_string(tags.front()) + ">";
}

CDib24Bitmap Image(const std::string& name) {
  CDib24Bitmap image;
  EXPECT_TRUE(LoadImageFile(&image, TestImage(name), true, nullptr));
  return image;
}

// An object whose image is missing at start keeps its place: every poster is still recognised
// under its own name, the start writes nothing, and the next Add keeps every entry.
TEST(Recognition, MissingImageNeitherShiftsNamesNorLosesTheEntry) {
  TempDir folder;
  const std::vector<std::string> names = {"graf1.png", "aero1.jpg", "box.png"};
  {
    Program program(folder.Path());
    TrainObjects(program, names);
  }
  ASSERT_EQ(::unlink(folder.File("objects/graf1.png.bmp").c_str()), 0);
  const std::string index = platform::testing::ReadFileText(folder.File("objects/orvolib.ini"));

  Program restarted(folder.Path());
  ASSERT_TRUE(restarted.vision.ReadLibraryIndex(folder.File("objects/orvolib.ini")));
  restarted.vision.LoadEngineAndOpenCameras(true);
  EXPECT_EQ(restarted.prompts.Texts(), std::vector<std::string>{"Could not read image file objects\\graf1.png.bmp."});
  ASSERT_EQ(restarted.vision.Library().Count(), 3);
  for (const std::string& name : names) EXPECT_EQ(RecognisedName(restarted, Image(name)), name);
  EXPECT_EQ(platform::testing::ReadFileText(folder.File("objects/orvolib.ini")), index);
  ASSERT_EQ(restarted.progress.windows.size(), 1u);  // loading only: nothing to train

  ASSERT_TRUE(restarted.vision.AddObjectFromFile(TestImage("Blender_Suzanne1.jpg"), "suzanne", 0, kCentimeters));
  const std::string after = platform::testing::ReadFileText(folder.File("objects/orvolib.ini"));
  for (const std::string& name : names) EXPECT_NE(after.find("=" + name + "|"), std::string::npos) << name;
  for (const std::string& name : names) EXPECT_EQ(RecognisedName(restarted, Image(name)), name);
}

// Behaviours that need recognition have the objects trained with the recognition button off.
TEST(Recognition, RequiredRecognitionTrainsWithTheButtonOff) {
  TempDir folder;
  Program program(folder.Path());
  program.recognitionOn = false;
  program.vision.LoadEngineAndOpenCameras(true);
  ASSERT_TRUE(program.vision.AddObjectFromFile(TestImage("box.png"), "box", 0, kCentimeters));
  EXPECT_EQ(program.vision.Library().UntrainedCount(), 1);
  program.vision.SetRecognitionRequired(true);
  EXPECT_EQ(program.vision.Library().UntrainedCount(), 0);
  EXPECT_EQ(RecognisedName(program, Image("box.png")), "box");
  ASSERT_TRUE(program.vision.AddObjectFromFile(TestImage("graf1.png"), "graf", 0, kCentimeters));
  EXPECT_EQ(program.vision.Library().UntrainedCount(), 0);
  program.vision.SetRecognitionRequired(false);
}

// Deleting an object while recognition is off leaves no model whose tag names another object.
TEST(Recognition, DeletedObjectIsNeverTakenForAnother) {
  TempDir folder;
  Program program(folder.Path());
  TrainObjects(program, {"box.png", "graf1.png"});
  program.recognitionOn = false;
  program.controls.SetSelection(kObjectLibraryCombo, 1);  // the box, the older one
  program.prompts.Answer(PromptAnswer::Yes);
  program.prompts.Answer(PromptAnswer::No);  // the image file stays
  ASSERT_TRUE(program.vision.OnDeleteObject());
  ASSERT_EQ(program.vision.Library().Count(), 1);
  EXPECT_EQ(RecognisedName(program, Image("box.png")), "");
  // Switched on again: the other object is trained again under its new tag.
  program.recognitionOn = true;
  program.vision.TrainUntrainedObjects();
  EXPECT_EQ(RecognisedName(program, Image("graf1.png")), "graf1.png");
  EXPECT_EQ(RecognisedName(program, Image("box.png")), "");
}

// The window closing while training pumps (a signal, the close box): training stops at once,
// the engine goes only after it, the vision thread is not started again and nothing is saved.
// The engine alone over a library, with a vision thread stand-in and saves counted.
struct EngineAlone {
  explicit EngineAlone(ProgressWindows* windows)
      : controls(MainWindowLayout()),
        library(controls, prompts, folder.Path() + "/"),
        recognition(RecognitionEnvironment{prompts, library, windows, &thread, ENGINE_FOLDER,
                                           folder.File("objects/orvolib.bin"), [] {}, [] { return true; },
                                           [this] { ++saves; }, [this] { ++saves; }, nullptr}) {
    ::mkdir(folder.File("objects").c_str(), 0755);
  }

  TempDir folder;
  RecordingControlHost controls;
  ScriptedPrompts prompts;
  FakeVisionThread thread;
  CObjectLibrary library;
  int saves = 0;
  CObjectRecognition recognition;
};

TEST(Recognition, UnloadAskedDuringTrainingWaitsForIt) {
  RecordingProgressWindows progress;
  EngineAlone engine(&progress);
  for (const std::string& name : kTrainingImages) {
    ASSERT_TRUE(engine.library.AddNewEntry(TestImage(name), name, false, 0, kCentimeters, 0, "", "", true));
  }
  ASSERT_TRUE(engine.recognition.LoadRecognizer());
  engine.thread.running = true;
  progress.onPump = [&] {
    if (progress.windows.back()->positions.size() == 2) engine.recognition.UnloadRecognizer();
  };
  engine.recognition.TrainRecognizer(false, false);
  EXPECT_FALSE(engine.recognition.IsLoaded());
  EXPECT_FALSE(engine.recognition.EngineBusy());
  EXPECT_EQ(engine.library.UntrainedCount(), 3);  // the first one only
  EXPECT_EQ(engine.saves, 0);
  EXPECT_FALSE(FileExists(engine.folder.File("objects/orvolib.bin")));
  EXPECT_EQ(engine.thread.journal, std::vector<std::string>{"stop"});
  EXPECT_TRUE(progress.windows.back()->destroyed);
}

// Cancel in the training window: what was trained stays trained and saved, the rest untrained.
TEST(Recognition, CancelledTrainingKeepsWhatWasDone) {
  TempDir folder;
  Program program(folder.Path());
  program.recognitionOn = false;
  program.vision.LoadEngineAndOpenCameras(true);
  for (const std::string& name : kTrainingImages) {
    ASSERT_TRUE(program.vision.AddObjectFromFile(TestImage(name), name, 0, kCentimeters));
  }
  program.recognitionOn = true;
  program.progress.onPump = [&] {
    if (program.progress.windows.back()->positions.size() == 3) program.progress.windows.back()->cancel = true;
  };
  program.vision.TrainUntrainedObjects();
  CObjectLibrary& library = program.vision.Library();
  EXPECT_EQ(library.UntrainedCount(), 2);
  EXPECT_TRUE(library.GetEntry(0)->m_bTrained);
  EXPECT_TRUE(library.GetEntry(1)->m_bTrained);
  EXPECT_EQ(RecognisedName(program, FullImage(library, 1)), library.GetEntry(1)->m_name);
  const std::string index = platform::testing::ReadFileText(folder.File("objects/orvolib.ini"));
  EXPECT_NE(index.find("Entry1=" + library.GetEntry(1)->m_name + "|" + TestImage(library.GetEntry(1)->m_name) + "|1|"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("Entry2=" + library.GetEntry(2)->m_name + "|" + TestImage(library.GetEntry(2)->m_name) + "|0|"),
            std::string::npos)
      << index;
}

// The camera thread reads the search parameters while it recognises: they change only while
// it is stopped, and not at all when they stay the same.
TEST(Recognition, SearchParametersChangeOnlyWhileTheVisionThreadIsStopped) {
  EngineAlone engine(nullptr);
  ASSERT_TRUE(engine.recognition.LoadRecognizer());
  engine.thread.running = true;
  engine.recognition.TrainRecognizer(false, false);  // the recognition button toggled: nothing changes
  EXPECT_TRUE(engine.thread.journal.empty());
  for (int i = 0; i < 100; ++i) {
    auto entry = std::make_unique<CObjectLibraryEntry>();
    entry->m_name = platform::FormatC(16, "o%d", i);
    engine.library.AddEntry(std::move(entry));
    engine.library.MarkTrained(engine.library.GetEntry(0), 0);
  }
  engine.recognition.TrainRecognizer(false, false);
  EXPECT_EQ(engine.thread.journal, (std::vector<std::string>{"stop", "start"}));
  EXPECT_EQ(engine.recognition.SetSearchParamsBySize(), 400);
  EXPECT_EQ(engine.thread.journal.size(), 2u);
}

// Only thumbnails stay in memory: training reads every image from its file, and an object
// whose file went meanwhile stays untrained (said in the log) while the others are trained.
TEST(Recognition, TrainingReadsEachImageFromItsFile) {
  TempDir folder;
  Program program(folder.Path());
  program.recognitionOn = false;
  program.vision.LoadEngineAndOpenCameras(true);
  for (const char* name : {"box.png", "graf1.png"}) {
    platform::testing::WriteFileText(folder.File(std::string("objects/") + name),
                                     platform::testing::ReadFileText(TestImage(name)));
    ASSERT_TRUE(program.vision.AddObjectFromFile(std::string("objects\\") + name, name, 0, kCentimeters));
  }
  CObjectLibrary& library = program.vision.Library();
  for (int i = 0; i < library.Count(); ++i) EXPECT_TRUE(library.GetEntry(i)->m_fullImage.IsEmpty());
  ASSERT_EQ(::unlink(folder.File("objects/box.png").c_str()), 0);
  LogSetFile(folder.File("orvo.log"));
  LogSetEnabled(true);
  program.recognitionOn = true;
  program.vision.TrainUntrainedObjects();
  LogSetEnabled(false);
  LogSetFile("");
  EXPECT_TRUE(library.GetEntry(0)->m_bTrained);  // graf1.png
  EXPECT_FALSE(library.GetEntry(1)->m_bTrained);
  EXPECT_EQ(RecognisedName(program, Image("graf1.png")), "graf1.png");
  EXPECT_NE(platform::testing::ReadFileText(folder.File("orvo.log")).find("objects\\box.png: object box.png stays untrained"),
            std::string::npos);
}

// Training for a snapshot runs while the vision thread waits in its message: that thread is
// neither stopped nor started meanwhile, also when the engine is emptied and loaded again
// before the first model (a thread started there would recognise, and free the engine's
// working memory, while the object is being trained). Training of its own stops the thread
// once and starts it once, after the last model.
TEST(Recognition, TrainingNeverStartsTheVisionThreadBeforeItEnds) {
  struct Case {
    const char* what;
    bool leaveRunning;
    bool oneAlreadyTrained;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      {"snapshot, engine reloaded first", true, false, {}},
      {"snapshot, added to the trained ones", true, true, {}},
      {"own training, engine reloaded first", false, false, {"stop", "start"}},
      {"own training, added to the trained ones", false, true, {"stop", "start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineAlone engine(nullptr);
    ASSERT_TRUE(engine.library.AddNewEntry(TestImage("graf1.png"), "Graf", false, 0, kCentimeters, 0, "", "", true));
    ASSERT_TRUE(engine.recognition.LoadRecognizer());
    if (c.oneAlreadyTrained) engine.recognition.TrainRecognizer(false, false);
    ASSERT_TRUE(engine.library.AddNewEntry(TestImage("box.png"), "Box", false, 0, kCentimeters, 0, "", "", true));
    engine.thread.running = true;
    int trainedAtStart = -1;
    engine.thread.onStart = [&] { trainedAtStart = engine.library.Count() - engine.library.UntrainedCount(); };
    engine.recognition.TrainRecognizer(c.leaveRunning, false);
    EXPECT_EQ(engine.thread.journal, c.journal);
    EXPECT_EQ(engine.library.UntrainedCount(), 0);
    EXPECT_EQ(trainedAtStart, c.journal.empty() ? -1 : 2);
    EXPECT_TRUE(engine.thread.running);
  }
}

// An image the engine cannot take is said so and stays untrained.
TEST(Recognition, ImageTooLargeForTheEngineIsReported) {
  TempDir folder;
  Program program(folder.Path());
  program.vision.LoadEngineAndOpenCameras(true);
  program.recognitionOn = false;
  auto entry = std::make_unique<CObjectLibraryEntry>();
  entry->m_name = "wide";
  entry->SetImage(CDib24Bitmap(kMaxTrainingImageSide + 1, 2), true);
  program.vision.Library().AddEntry(std::move(entry));
  program.recognitionOn = true;
  program.vision.TrainUntrainedObjects();
  EXPECT_FALSE(program.vision.Library().GetEntry(0)->m_bTrained);
  EXPECT_EQ(program.prompts.Texts(),
            std::vector<std::string>{
                "The image of object wide is larger than 8192 pixels on a side, so the object cannot be recognized."});
}

TEST(Recognition, DistanceEstimate) {
  TempDir folder;
  Program program(folder.Path());
  CObjectLibraryEntry entry;
  entry.SetImage(CDib24Bitmap(160, 120), false);  // the full image's width counts, not the thumbnail's
  ASSERT_LT(entry.m_image.Width(), 160);
  entry.m_distance = 100.0f;
  entry.m_trainedSize = 400;
  CObjectRecognition& recognition = program.vision.Recognition();
  recognition.SetVisionFrameWidth(320);
  EXPECT_FLOAT_EQ(recognition.EstimateObjectDistance(&entry, 100), 100.0f * 2.0f * 2.0f);
  EXPECT_EQ(recognition.EstimateObjectDistance(&entry, 0), 0.0f);
  entry.m_distance = 0.0f;
  EXPECT_EQ(recognition.EstimateObjectDistance(&entry, 100), 0.0f);
  EXPECT_EQ(recognition.EstimateObjectDistance(nullptr, 100), 0.0f);
}

}  // namespace
}  // namespace orvo::app
