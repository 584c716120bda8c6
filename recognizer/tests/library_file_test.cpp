// The recognition library file: layout, round trip, and refusal of damaged files.

#include "library_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_constants.h"
#include "engine_images.h"
#include "engine_state.h"
#include "entry_points.h"

namespace orvo::recognizer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream closes when the function returns, so a load that follows reads the complete file. Any
// longer content from before is cut off first.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so a comparison with expected bytes fails instead
// of throwing.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the low byte first, whatever the byte order of the machine. The unsigned cast makes
// negative values well defined: -1 becomes four bytes of 0xFF. The vector is not grown, so at + 3
// must lie inside it.
void PutInt(Bytes& b, size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// Stores the bit pattern, not a converted number: 1.5f is 0x3FC00000 and is written as 00 00 C0
// 3F.
void PutFloat(Bytes& b, size_t at, float v) {
  std::int32_t i;
  std::memcpy(&i, &v, 4);
  PutInt(b, at, i);
}

// A small valid file written by hand: models 5 and 9 (in that order), three keypoints: 0 of
// model 9 heading its list, 1 of model 5 in 0's list, 2 of model 5 with no list (-1).
Bytes HandMadeLibrary(bool vectorFlag) {
  // The 32 fixed bytes are a 28-byte header and the 4-byte keypoint count, which comes after the
  // model records. A model takes 16 bytes and a keypoint 28 + 128 = 156, so this file has 532.
  Bytes b(32 + 16 * 2 + 156 * 3, 0);
  std::memcpy(b.data(), kLibrarySignature, 16);
  PutInt(b, 16, vectorFlag ? 1 : 0);
  PutInt(b, 20, 128);
  PutInt(b, 24, 2);
  // Each record holds id, rows, columns and tag. The ids are neither consecutive nor zero-based,
  // so a test can tell whether the loader renumbers them.
  const std::int32_t models[2][4] = {{5, 40, 50, 100}, {9, 60, 70, 200}};
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 4; ++k) PutInt(b, 28 + 16 * i + 4 * k, models[i][k]);
  }
  PutInt(b, 60, 3);
  // Each entry holds the keypoint's own index, its model's id as written in the file, and the
  // index of its view-list head.
  const std::int32_t keys[3][3] = {{0, 9, 0}, {1, 5, 0}, {2, 5, -1}};
  for (int j = 0; j < 3; ++j) {
    const size_t at = 64 + 156 * j;
    for (int k = 0; k < 3; ++k) PutInt(b, at + 4 * k, keys[j][k]);
    PutFloat(b, at + 12, 10.0f + j);
    PutFloat(b, at + 16, 20.0f + j);
    PutFloat(b, at + 20, 1.5f);
    PutFloat(b, at + 24, 0.25f);
    // Each keypoint gets its own descriptor, and the largest value, 2 * 40 + 6 = 86, fits a byte.
    for (int k = 0; k < 128; ++k) b[at + 28 + k] = static_cast<std::uint8_t>(j * 40 + k % 7);
  }
  return b;
}

// Gives each test an engine reset before and after it and a directory of its own for the library
// file. The tests either train a small library and save it, or write the hand-made bytes, and then
// load them and inspect the engine's global state. A load needs an empty engine, so tests that
// train first free the library pool before they read the file back.
class LibraryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetEngine();
    // Process id and test name together keep tests that run at the same time out of each other's
    // files.
    dir_ = ::testing::TempDir() + "/orvolib-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(dir_.c_str(), 0700);
    path_ = dir_ + "/orvolib.bin";
  }
  void TearDown() override {
    testing::ResetEngine();
    std::remove(path_.c_str());
    // The directory can only be removed once it is empty, so a temporary file left by a failed
    // save has to go as well.
    std::remove((path_ + ".tmp").c_str());
    ::rmdir(dir_.c_str());
  }

  // This is the state a refused load must leave behind: no models, no keypoints, no search tree
  // and no ready flag. An empty library also loads into this state.
  static bool EngineIsEmpty() {
    return RecognizerGetModelList() == nullptr && RecognizerGetFeatureList() == nullptr &&
           Engine().libraryFeatureCount == 0 && !Engine().libraryReady &&
           Engine().treeRoot == nullptr;
  }

  // Gives two models from three images: the second box picture joins the first as another view,
  // which creates view lists that span images. The part of the aero picture is copied into the
  // library pool, so freeing the caller's pool at the end releases only the full picture.
  void TrainTwoObjects() {
    RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_LIBRARY);
    box->tag = 11;
    RecognizerAddModel(box, 1);
    RecognizerImage* aero = testing::LoadEngineImage("images/aero1.jpg", POOL_CALLER);
    RecognizerImage* part = testing::CopyBlock(*aero, 100, 150, 220, 260, POOL_LIBRARY);
    part->tag = 12;
    RecognizerAddModel(part, 1);
    RecognizerAddModel(testing::LoadEngineImage("images/box.png", POOL_LIBRARY), 1);  // a view
    RecognizerFreePool(POOL_CALLER);
  }

  std::string dir_;
  std::string path_;
};

TEST_F(LibraryFileTest, EmptyLibraryIsThirtyTwoBytes) {
  ASSERT_EQ(RecognizerSaveLibrary(path_.c_str()), 1);
  const Bytes bytes = ReadFile(path_);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(std::memcmp(bytes.data(), kLibrarySignature, 16), 0);
  // The descriptor length is a four-byte integer, and 128 fits in its low byte.
  EXPECT_EQ(bytes[20], 128);
  // Loading a library without keypoints succeeds, yet the engine is not marked ready and has no
  // tree.
  EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 1);
  EXPECT_TRUE(EngineIsEmpty());
}

// The file read back by an independent parser (Python's struct module) matches the engine.
TEST_F(LibraryFileTest, LayoutReadByAnIndependentParser) {
  TrainTwoObjects();
  ASSERT_EQ(RecognizerSaveLibrary(path_.c_str()), 1);
  const std::string command =
      "python3 '" ORVO_LIBRARY_LAYOUT_SCRIPT "' '" + path_ + "'";
  // The deleter closes the pipe and waits for the child process on each way out, including an
  // early return from a failed ASSERT.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  std::istringstream in(text);

  std::string word;
  int flag;
  int length;
  int models;
  in >> word >> flag >> word >> length >> word >> models;
  EXPECT_EQ(flag, Engine().vectorPath ? 1 : 0);
  EXPECT_EQ(length, 128);
  ASSERT_EQ(models, 2);
  for (const RecognizerModel* m = RecognizerGetModelList(); m; m = m->next) {  // newest first
    int id, rows, cols, tag;
    in >> word >> id >> rows >> cols >> tag;
    EXPECT_EQ(word, "model");
    EXPECT_EQ(id, m->id);
    EXPECT_EQ(rows, m->rows);
    EXPECT_EQ(cols, m->cols);
    EXPECT_EQ(tag, m->tag);
  }
  int count;
  in >> word >> count;
  ASSERT_EQ(count, Engine().libraryFeatureCount);
  std::vector<const RecognizerFeature*> oldestFirst;
  for (const RecognizerFeature* f = RecognizerGetFeatureList(); f; f = f->next) {
    // The engine's list runs from the newest keypoint to the oldest while the file numbers them
    // from the oldest, so inserting at the front makes position j match file index j.
    oldestFirst.insert(oldestFirst.begin(), f);
  }
  int heads = 0;
  for (int j = 0; j < count; ++j) {
    int index, model, head, sum;
    double row, col, scale, orientation;
    in >> word >> index >> model >> head >> row >> col >> scale >> orientation >> sum;
    const RecognizerFeature* f = oldestFirst[static_cast<size_t>(j)];
    ASSERT_EQ(index, j);
    EXPECT_EQ(model, f->model->id);
    // After a save, a keypoint's stamp is expected to equal its index in the file, which is how a
    // head pointer becomes a number.
    EXPECT_EQ(head, f->viewHead->stamp);
    // A head never comes after its members, so a reader can resolve each head from keypoints it
    // has already read.
    EXPECT_LE(head, j);
    heads += head == j;
    EXPECT_FLOAT_EQ(row, f->row);
    EXPECT_FLOAT_EQ(col, f->col);
    EXPECT_FLOAT_EQ(scale, f->scale);
    EXPECT_FLOAT_EQ(orientation, f->orientation);
    int expectedSum = 0;
    for (int k = 0; k < kDescriptorLength; ++k) expectedSum += f->descriptor[k];
    EXPECT_EQ(sum, expectedSum);
  }
  EXPECT_LT(heads, count);  // the merged view joined view lists
}

// Holds copies of a match's values, so results can be compared after the pool is freed. The
// defaulted comparison is exact even for the floats, so a reloaded library must reproduce them
// without any tolerance.
struct Recognition {
  int model;
  int pairs;
  float residual, m0, m1, tx, ty;
  bool operator==(const Recognition&) const = default;
};

// The values are copied out before the caller's pool is released, and the model is kept as an id
// because its pointer changes when the library is reloaded.
std::vector<Recognition> RecognitionsOf(const char* file) {
  RecognizerImage* image = testing::LoadEngineImage(file, POOL_CALLER);
  std::vector<Recognition> out;
  for (const RecognizerMatch* m = RecognizerRecognize(image, 0); m; m = m->next) {
    out.push_back({m->model->id, m->pairCount, m->residual, m->m0, m->m1, m->tx, m->ty});
  }
  RecognizerFreePool(POOL_CALLER);
  return out;
}

TEST_F(LibraryFileTest, SaveResetLoadGivesIdenticalRecognitions) {
  TrainTwoObjects();
  const auto before = RecognitionsOf("images/box_in_scene.png");
  const auto beforeAero = RecognitionsOf("images/aero3.jpg");
  ASSERT_FALSE(before.empty());
  const int features = Engine().libraryFeatureCount;
  ASSERT_EQ(RecognizerSaveLibrary(path_.c_str()), 1);

  // Freeing the library pool also empties the engine, which the load below requires.
  RecognizerFreePool(POOL_LIBRARY);
  ASSERT_TRUE(EngineIsEmpty());
  ASSERT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 1);
  EXPECT_TRUE(Engine().libraryReady);
  EXPECT_EQ(Engine().libraryFeatureCount, features);
  EXPECT_EQ(Engine().nextModelId, 2);
  // Model ids take part in this comparison and survive the round trip: the save writes id 1 before
  // id 0, and the loader numbers in reverse file order, so both get their old ids back.
  EXPECT_EQ(RecognitionsOf("images/box_in_scene.png"), before);
  EXPECT_EQ(RecognitionsOf("images/aero3.jpg"), beforeAero);

  // Saving the loaded library writes the same keypoints again.
  const std::string again = dir_ + "/again.bin";
  ASSERT_EQ(RecognizerSaveLibrary(again.c_str()), 1);
  const Bytes first = ReadFile(path_);
  const Bytes second = ReadFile(again);
  ASSERT_EQ(first.size(), second.size());
  // Comparison starts behind the model records, because loading reverses the order of the model
  // list and a second save therefore writes the records the other way round. The keypoints keep
  // their order and their model ids, so they must match byte for byte.
  const size_t keypointsAt = 32 + 16 * 2;
  EXPECT_TRUE(std::equal(first.begin() + keypointsAt, first.end(), second.begin() + keypointsAt));
  // TearDown knows only the usual file names, and a leftover file would keep the directory from
  // being removed.
  std::remove(again.c_str());
}

TEST_F(LibraryFileTest, ModelsReadBackAreNumberedInReverseFileOrder) {
  WriteFile(path_, HandMadeLibrary(Engine().vectorPath));
  ASSERT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 1);
  const RecognizerModel* first = RecognizerGetModelList();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->tag, 200);  // the second record, read last, heads the list with id 0
  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(first->next->tag, 100);
  EXPECT_EQ(first->next->id, 1);
  // The file stores no count per model; the loader gets it from the keypoints, one of which names
  // model 9 and two model 5.
  EXPECT_EQ(first->featureCount, 1);
  EXPECT_EQ(first->next->featureCount, 2);
  EXPECT_EQ(Engine().nextModelId, 2);
  // Keypoints: newest first in the list; 1 joined 0's view list; 2 heads its own.
  const RecognizerFeature* k2 = RecognizerGetFeatureList();
  const RecognizerFeature* k1 = k2->next;
  const RecognizerFeature* k0 = k1->next;
  EXPECT_EQ(k0->viewHead, k0);
  EXPECT_EQ(k0->viewNext, k1);
  EXPECT_EQ(k1->viewHead, k0);
  // A head of -1 in the file becomes a pointer to the keypoint itself, just as for keypoint 0,
  // which names its own index.
  EXPECT_EQ(k2->viewHead, k2);
  EXPECT_FLOAT_EQ(k1->row, 11.0f);
  EXPECT_EQ(k0->model, first);
}

TEST_F(LibraryFileTest, ProgressReportsTheFileAsItIsRead) {
  WriteFile(path_, HandMadeLibrary(Engine().vectorPath));
  std::vector<std::pair<int, int>> calls;
  // The lambda captures nothing, so it converts to a plain function pointer, and the vector
  // reaches it through the user argument.
  auto progress = [](void* user, int done, int total) {
    static_cast<std::vector<std::pair<int, int>>*>(user)->push_back({done, total});
  };
  ASSERT_EQ(RecognizerLoadLibrary(path_.c_str(), progress, &calls), 1);
  const int size = 32 + 32 + 3 * 156;
  // After the initial 0, each position lies 4 bytes before the end of a record: the first model
  // ends at 44 and reports 40, the last keypoint ends at 532 and reports 528. The first keypoint
  // step is 160, not 156, because the keypoint count lies in between. The total itself is never
  // reported.
  const std::vector<std::pair<int, int>> expected = {
      {0, size}, {40, size}, {56, size}, {56 + 160, size}, {56 + 160 + 156, size},
      {56 + 160 + 312, size}};
  EXPECT_EQ(calls, expected);
}

TEST_F(LibraryFileTest, UnopenableFileFailsWithoutCallingBack) {
  int calls = 0;
  auto progress = [](void* user, int, int) { ++*static_cast<int*>(user); };
  EXPECT_EQ(RecognizerLoadLibrary((dir_ + "/missing.bin").c_str(), progress, &calls), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(RecognizerLoadLibrary(nullptr, progress, &calls), 0);
  // Saving does not create missing directories; it just returns 0, as it does for a null or empty
  // path.
  EXPECT_EQ(RecognizerSaveLibrary((dir_ + "/no/such/dir/orvolib.bin").c_str()), 0);
  EXPECT_EQ(RecognizerSaveLibrary(nullptr), 0);
  EXPECT_EQ(RecognizerSaveLibrary(""), 0);
}

TEST_F(LibraryFileTest, SavingReplacesTheOldFileWhole) {
  WriteFile(path_, Bytes(5000, 0xAB));
  TrainTwoObjects();
  ASSERT_EQ(RecognizerSaveLibrary(path_.c_str()), 1);
  // Comparing the whole file shows that none of the 5000 old bytes remain, either in front of or
  // behind the new content.
  EXPECT_EQ(ReadFile(path_), EncodeLibrary());
  EXPECT_NE(::access((path_ + ".tmp").c_str(), F_OK), 0);  // nothing left behind
}

// The order matters: the refused load leaves the engine empty, and the second load could not
// succeed otherwise.
TEST_F(LibraryFileTest, VectorFlagRules) {
  // Built with the vector formulas, loaded where they are off: refused.
  Engine().vectorPath = false;
  WriteFile(path_, HandMadeLibrary(true));
  EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 0);
  EXPECT_TRUE(EngineIsEmpty());
  // Built without them, loaded where they are on: accepted, and they go off.
  Engine().vectorPath = true;
  WriteFile(path_, HandMadeLibrary(false));
  EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 1);
  // The switch belongs to the whole engine, and it is the load that turns it off to suit the file.
  EXPECT_FALSE(Engine().vectorPath);
}

TEST_F(LibraryFileTest, LoadingIntoAFilledEngineIsRefused) {
  WriteFile(path_, HandMadeLibrary(Engine().vectorPath));
  ASSERT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 1);
  const RecognizerModel* models = RecognizerGetModelList();
  EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 0);
  // The same list head and a count of 3, not 6, show that the refused load neither replaced the
  // library nor added to it.
  EXPECT_EQ(RecognizerGetModelList(), models);
  EXPECT_EQ(Engine().libraryFeatureCount, 3);
}

// Damaged files are refused before anything is read out of bounds or put into the engine.
TEST_F(LibraryFileTest, DamagedFilesAreRefused) {
  // The flag is taken from the running engine, so the vector rule cannot be what refuses the
  // damaged copies.
  const Bytes good = HandMadeLibrary(Engine().vectorPath);
  // One damage overwrites four bytes at a byte offset, which may cross field borders: the
  // signature case changes bytes 3 to 6.
  struct Damage {
    const char* what;
    size_t at;
    std::int32_t value;
  };
  // Model records start at 28 and 44, and keypoint j at 64 + 156 * j, with its model at +4, head
  // at +8, row at +12, column at +16, scale at +20 and orientation at +24. Keypoint 2 pointing at
  // keypoint 1 is refused because 1 itself belongs to the list of 0.
  const Damage damages[] = {
      {"signature", 3, 0x12345678},
      {"vector flag 2", 16, 2},
      {"vector flag -1", 16, -1},
      {"descriptor length", 20, 64},
      {"model count too large", 24, 3},
      {"model count huge", 24, 0x7FFFFFFF},
      {"model count negative", 24, -1},
      {"duplicate model id", 44, 5},
      {"model with no rows", 32, 0},
      {"model of absurd size", 36, 1 << 20},
      {"keypoint count too small", 60, 2},
      {"keypoint count huge", 60, 0x7FFFFFFF},
      {"keypoint count negative", 60, -5},
      {"keypoint index not its position", 64 + 156, 7},
      {"keypoint of an unknown model", 64 + 4, 6},
      {"head beyond the keypoints", 64 + 156 + 8, 3},
      {"head below -1", 64 + 156 + 8, -2},
      {"head that is newer", 64 + 8, 1},
      {"head that is not a head", 64 + 2 * 156 + 8, 1},
      {"zero scale", 64 + 20, 0},
      {"NaN row", 64 + 12, 0x7FC00000},
      {"infinite orientation", 64 + 24, 0x7F800000},
      {"orientation of 1e15", 64 + 24, 0x58635FA9},       // 1.0e15f
      {"orientation beyond a turn", 64 + 24, 0x40E00000},  // 7.0f
      {"row of 1e30", 64 + 12, 0x7149F2CA},                // 1.0e30f
      {"column of -1e30", 64 + 16, static_cast<std::int32_t>(0xF149F2CAu)},
      {"scale of 1e30", 64 + 20, 0x7149F2CA},
      {"scale of 1e-30", 64 + 20, 0x0DA24260},
      {"negative scale", 64 + 20, static_cast<std::int32_t>(0xBFC00000u)},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Each case starts from a fresh copy, so damages do not add up and a refusal belongs to one
    // change alone.
    Bytes bad = good;
    PutInt(bad, d.at, d.value);
    WriteFile(path_, bad);
    EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 0);
    // An engine left partly filled would also make the following loads fail for the wrong reason,
    // so emptiness is checked after each refusal.
    EXPECT_TRUE(EngineIsEmpty());
  }
  // Tries each shorter length from 0 to 531, so the cut falls inside each field and on each record
  // border.
  for (size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE(::testing::Message() << "truncated to " << size);
    WriteFile(path_, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
    ASSERT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 0);
    ASSERT_TRUE(EngineIsEmpty());
  }
  // One extra byte is refused too: the file size has to match the counts exactly.
  Bytes longer = good;
  longer.push_back(0);
  WriteFile(path_, longer);
  EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 0);
  // The undamaged file loads.
  WriteFile(path_, good);
  // Loading at last shows that the refusals came from the damage, not from the base file or from
  // state left by earlier attempts.
  EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 1);
}

// A library the engine saved itself, with one keypoint's orientation damaged to 1e15: once such
// a file loaded, voting turned the angle difference into range one turn at a time and never
// returned. The loader refuses it, and the undamaged file still recognises its object.
TEST_F(LibraryFileTest, HugeOrientationIsRefusedAndRecognitionReturns) {
  RecognizerImage* box = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  ASSERT_NE(box, nullptr);
  RecognizerAddModel(testing::CopyBlock(*box, 100, 100, 48, 48, POOL_LIBRARY), 1);
  RecognizerFreePool(POOL_CALLER);
  // With at least one keypoint in the file, the offsets patched below are sure to lie inside it.
  ASSERT_GT(Engine().libraryFeatureCount, 0);
  ASSERT_EQ(RecognizerSaveLibrary(path_.c_str()), 1);
  const Bytes saved = ReadFile(path_);
  RecognizerFreePool(POOL_LIBRARY);

  const size_t firstKeypoint = 28 + 16 + 4;  // header, one model record, keypoint count
  Bytes bad = saved;
  // Orientation sits 24 bytes into the keypoint record, here at byte 72 of the file.
  PutFloat(bad, firstKeypoint + 24, 1e15f);
  WriteFile(path_, bad);
  EXPECT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 0);
  EXPECT_TRUE(EngineIsEmpty());

  WriteFile(path_, saved);
  ASSERT_EQ(RecognizerLoadLibrary(path_.c_str(), nullptr, nullptr), 1);
  RecognizerImage* scene = testing::LoadEngineImage("images/box.png", POOL_CALLER);
  ASSERT_NE(scene, nullptr);
  // The result is left unread, since the point is that the call comes back.
  RecognizerRecognize(testing::CopyBlock(*scene, 100, 100, 48, 48, POOL_CALLER), 0);
  RecognizerFreePool(POOL_CALLER);
}

}  // namespace
}  // namespace orvo::recognizer
