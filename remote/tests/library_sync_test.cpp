// The object library exchange: the controlling PC's picture cache against a robot written in
// Python from the protocol alone, the robot's answers against a Python controller, the cache's
// refusals, and the library's wait dialogs with a scripted dialog service.

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/camera/detection_event.h"
#include "app/images/image_file.h"
#include "app/main_window/main_window_layout.h"
#include "app/password_digest.h"
#include "app/tests/recording_control_host.h"
#include "app/tests/recording_packet_sink.h"
#include "app/tests/scripted_prompts.h"
#include "platform/number_text.h"
#include "platform/tests/temp_dir.h"
#include "remote/image_cache.h"
#include "remote/remote_control.h"
#include "remote/tests/library_test_support.h"
#include "remote/tests/python_process.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace app;
using namespace testing;
namespace fs = std::filesystem;

// The three identities differ in their last digit alone and use lower-case hex, the form
// IsLibraryGuid accepts. Each names its own folder under imgcache.
constexpr const char* kGuid1 = "0a1b2c3d-0000-4000-8000-00000000000a";
constexpr const char* kGuid2 = "0a1b2c3d-0000-4000-8000-00000000000b";
constexpr const char* kGuid3 = "0a1b2c3d-0000-4000-8000-00000000000c";

// The result ends with a slash because callers append file names to it directly.
std::string ProgramFolderOf(const RemoteHarness& harness) {
  const std::string folder = harness.Dir().File("program");
  ::mkdir(folder.c_str(), 0755);
  return folder + "/";
}

// Byte 0 of a pixel follows the column, byte 1 the row and byte 2 their sum, so a picture with
// swapped rows, columns or channels no longer matches. At 32 x 24 the largest values are 186, 184
// and 162; larger pictures such as 320 x 240 wrap at 256.
CDib24Bitmap Gradient(int width, int height) {
  CDib24Bitmap image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.TopRow(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 6);
      p[1] = static_cast<std::uint8_t>(y * 8);
      p[2] = static_cast<std::uint8_t>((x + y) * 3);
    }
  }
  return image;
}

// Every file under `folder`, relative to it.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  // The order is whatever the directory walk gives, so callers should look at each path by itself.
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_directory()) files.push_back(fs::relative(item.path(), folder).string());
  }
  return files;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      out += platform::FormatC(8, "\\u%04x", static_cast<unsigned>(c));
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// One object picture as the robot lists it. Raising `time` between two sessions is how a test
// makes the robot report a changed picture.
struct Picture {
  std::string name;
  unsigned time = 1;
  bool silent = false;  // the robot does not answer its thumbnail request
};

std::string IndexText(const std::vector<Picture>& pictures) {
  std::string text = "[ImageLibrary]\r\nEntryCount=" + std::to_string(pictures.size()) + "\r\nNextID=9\r\nNewestFirst=1\r\n";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // A line break would split the entry's line in two, so such a name is left out of the index
    // text. EntryCount still counts it and the numbering keeps its gap, while ConfigJson still
    // lists it among the pictures.
    if (pictures[i].name.find('\n') != std::string::npos) continue;
    text += "Entry" + std::to_string(i) + "=Object" + std::to_string(i) + "|" + pictures[i].name +
            "|1||0.000|centimeters|0|\r\n";
  }
  return text;
}

// What the robot serves during one login; the position in the vector is the session number that
// RunSession waits for.
struct Session {
  std::string guid;
  std::vector<Picture> pictures;
  std::vector<std::pair<std::uint32_t, std::string>> raw;  // hostile packets: type, hex data
  bool withoutIndex = false;  // a robot that never saved its library has no index file to send
};

std::string ConfigJson(const std::vector<Session>& sessions) {
  std::string json = "{\"sessions\": [";
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    const Session& session = sessions[s];
    // A JSON null stands for having no index file, which differs from an index with EntryCount=0.
    json += (s ? ", " : "") + std::string("{\"guid\": ") + Json(session.guid) + ", \"index\": " +
            (session.withoutIndex ? std::string("null") : Json(IndexText(session.pictures))) + ", \"pictures\": [";
    for (std::size_t p = 0; p < session.pictures.size(); ++p) {
      const Picture& picture = session.pictures[p];
      // The last colour value is 30 plus the position, so pictures of one session differ: the
      // first has 30, the second 31.
      json += (p ? ", " : "") + std::string("{\"name\": ") + Json(picture.name) +
              ", \"time\": " + std::to_string(picture.time) + ", \"size\": 100, \"bgr\": [10, 20, " +
              std::to_string(30 + p) + "], \"silent\": " + (picture.silent ? "true" : "false") + "}";
    }
    json += "], \"raw\": [";
    for (std::size_t r = 0; r < session.raw.size(); ++r) {
      json += (r ? ", " : "") + std::string("[") + std::to_string(session.raw[r].first) + ", " +
              Json(session.raw[r].second) + "]";
    }
    json += "]}";
  }
  return json + "]}";
}

// Two lower-case digits per byte, high half first: the bytes 10 and 255 give "0aff". The robot's
// configuration is text, so raw packet data travels in this form.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Lowest byte first: 1000 is 0x3e8 and becomes e8 03 00 00.
std::vector<std::uint8_t> Le32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (const std::uint32_t v : values) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

// The real controlling side runs in this process and the robot is a Python child. A test writes
// the robot's sessions to a file, starts the child, takes the port from its first output line and
// then calls RunSession once per session, in order.
class ControllerCacheTest : public ::testing::Test {
 protected:
  ControllerCacheTest() { control.AttachLibraryHost(&host); }

  // Logs in to the Python robot for its next session and waits until the listing and every
  // answer to the thumbnail requests it caused have been handled.
  void RunSession(int number) {
    // Logging in again while a session is open moves the robot on to its next session.
    control.ConnectRemoteControl(true);
    const std::string listed = "listing sent " + std::to_string(number);
    ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged(listed); })) << listed;
    // This packet serves as a marker. It is sent once the listing has been seen, behind the
    // thumbnail requests on the same connection, so the "done" it brings back means those requests
    // have been dealt with, even when a silent picture got no answer.
    control.Client().Send(RP_SETTINGS_CANCEL);  // the robot answers "done" after the requests
    const std::string done = "done " + std::to_string(number);
    ASSERT_TRUE(harness.PumpUntil([&] { return harness.Logged(done); })) << done;
  }
  std::string CacheFolder(const char* guid) const { return programFolder + "imgcache/" + guid + "/"; }
  std::string CacheIndex(const char* guid) const {
    return platform::testing::ReadFileText(CacheFolder(guid) + "index");
  }
  // Returns 0 for a name the cache has no entry for. PictureFile takes 0 as "no file", so a lost
  // entry fails an EXPECT_TRUE instead of testing for a file called 0.bmp.
  std::uint32_t FileNumber(const std::string& name) {
    const auto& entries = control.Library().Cache().Entries();
    const auto found = entries.find(name);
    return found == entries.end() ? 0 : found->second.fileNumber;
  }
  bool PictureFile(const char* guid, std::uint32_t number) const {
    struct stat info {};
    return number != 0 && ::stat((CacheFolder(guid) + std::to_string(number) + ".bmp").c_str(), &info) == 0;
  }

  // Here the library host is declared before `control`, so it outlives it and needs no detaching.
  // `programFolder` needs the harness, and both `host` and `control` need `programFolder`.
  RemoteHarness harness;
  std::string programFolder = ProgramFolderOf(harness);
  app::testing::ScriptedPrompts prompts;
  NoDialogs dialogs;
  TestSettings settings;
  LibraryHost host{programFolder, prompts};
  CRemoteControl control{RemoteControlEnvironment{harness.Dispatcher(), prompts, dialogs, &settings, programFolder,
                                                  nullptr, {}, nullptr}};
};

TEST_F(ControllerCacheTest, TheCacheFetchesOnlyNewOrChangedPicturesAndKeepsOneFolderPerRobot) {
  const std::string a = "objects\\a.bmp", b = "objects\\b.bmp", e = "objects\\e.bmp", f = "objects\\f.bmp";
  // A cache index left with a name twice: the first line wins.
  fs::create_directories(CacheFolder(kGuid3));
  // 999 stands in the second line alone, so its absence from the index after session 6 shows that
  // the second line was not taken over.
  platform::testing::WriteFileText(CacheFolder(kGuid3) + "index",
                                   "100 0 1 0 0 objects\\a.bmp\n999 0 9 0 0 objects\\a.bmp\n");
  const std::vector<Session> sessions = {
      {kGuid1, {{a}, {b}}, {}},                     // 0: first login: both thumbnails
      {kGuid1, {{a}, {b}}, {}},                     // 1: unchanged: none
      {kGuid1, {{a, 2}, {b}}, {}},                  // 2: a's time changed: a again
      {kGuid1, {{b}}, {}},                          // 3: a deleted on the robot
      {kGuid1, {{b}, {e}, {f, 1, true}}, {}},       // 4: f never comes: the index stays dirty
      {kGuid2, {{a}}, {}},                          // 5: another robot: the first index is written
      {kGuid3, {{a}}, {}},                          // 6: the index with a name twice
      {kGuid3, {}, {}, true},                       // 7: the robot's library was never saved
  };
  const std::string config = harness.Dir().File("robot.json");
  platform::testing::WriteFileText(config, ConfigJson(sessions));
  PythonProcess robot(LIBRARY_PEER_SCRIPT, {"robot", config});
  settings.type = kRCTypeClient;
  // The robot prints its port as its first line. ReadLine blocks until then, so the first login
  // cannot start before the port is known.
  settings.port = static_cast<unsigned>(std::stoi(robot.ReadLine()));

  RunSession(0);
  // A picture fetched again is stored under a new number, so the old one has to be noted now to
  // check later that its file is gone.
  const std::uint32_t oldA = FileNumber(a);
  EXPECT_TRUE(PictureFile(kGuid1, oldA));
  EXPECT_TRUE(PictureFile(kGuid1, FileNumber(b)));
  ASSERT_EQ(host.library.Count(), 2);
  // The width is the 64 that LibraryHost::ThumbnailSize asks for, not the picture's own size on
  // the robot.
  EXPECT_EQ(host.library.GetEntry(0)->m_image.Width(), 64);
  EXPECT_TRUE(host.library.GetEntry(0)->m_bThumbnailOnly);
  EXPECT_NE(CacheIndex(kGuid1).find(" 1 objects\\a.bmp\n"), std::string::npos) << CacheIndex(kGuid1);

  RunSession(1);
  RunSession(2);
  EXPECT_FALSE(PictureFile(kGuid1, oldA)) << "the changed picture's old file is deleted";
  EXPECT_TRUE(PictureFile(kGuid1, FileNumber(a)));
  // Noted before session 3 because afterwards FileNumber(a) would give 0, and PictureFile would
  // return false whether or not the file was left behind.
  const std::uint32_t newA = FileNumber(a);

  RunSession(3);
  EXPECT_FALSE(PictureFile(kGuid1, newA)) << "a picture of an object the robot no longer has is deleted";
  EXPECT_EQ(CacheIndex(kGuid1).find("a.bmp"), std::string::npos);

  RunSession(4);
  // The thumbnail of e arrives and is stored at once, while f stays silent. The file and the entry
  // therefore exist before the index mentions them.
  const std::uint32_t numberE = FileNumber(e);
  EXPECT_TRUE(PictureFile(kGuid1, numberE));
  const std::string lineE = std::to_string(numberE) + " 1 objects\\e.bmp";
  EXPECT_EQ(CacheIndex(kGuid1).find(lineE), std::string::npos) << "written only when every picture came";

  // Logging in to a robot with another identity closes the first cache, and closing writes the
  // index that f had held back.
  RunSession(5);
  EXPECT_NE(CacheIndex(kGuid1).find(lineE), std::string::npos) << "closing the first robot's cache writes it";
  EXPECT_EQ(control.Library().Cache().Guid(), kGuid2);
  EXPECT_TRUE(PictureFile(kGuid2, FileNumber(a)));

  RunSession(6);
  const std::string index3 = CacheIndex(kGuid3);
  EXPECT_EQ(index3.find("999"), std::string::npos) << index3;
  // The first and the last occurrence being at the same place means the name does not appear
  // twice.
  EXPECT_EQ(index3.find("a.bmp"), index3.rfind("a.bmp")) << index3;
  ASSERT_EQ(host.library.Count(), 1);

  // No index listed: the robot's library is empty, and this PC works on that, not on the last.
  RunSession(7);
  EXPECT_EQ(host.library.Count(), 0);
  EXPECT_TRUE(host.library.ImagesElsewhere());
  EXPECT_EQ(platform::testing::ReadFileText(CacheFolder(kGuid3) + "library.ini"), "");

  // The robot ends after this. Its end is awaited by pumping, because Rest() below blocks until
  // the child closes its output and nothing would be pumped meanwhile.
  control.Shutdown();
  ASSERT_TRUE(harness.PumpUntil([&] { return robot.Ended(); }));
  EXPECT_EQ(robot.ExitCode(), 0);
  // The requests as the robot saw them, grouped by session. A THUMB line belongs to the last
  // SESSION line before it; -1 would collect lines that come before the first one.
  std::map<int, std::vector<std::string>> thumbs;
  int current = -1;
  std::string rest = robot.Rest();
  for (std::size_t start = 0, end; start < rest.size(); start = end + 1) {
    end = rest.find('\n', start);
    // A last line without a newline still counts: it ends at the end of the text, and the next
    // start lies beyond it, which stops the loop.
    if (end == std::string::npos) end = rest.size();
    const std::string line = rest.substr(start, end - start);
    if (line.rfind("SESSION ", 0) == 0) current = std::stoi(line.substr(8));
    // Cutting the six characters of the keyword leaves width, height and name, as in "64 48
    // objects\a.bmp".
    if (line.rfind("THUMB ", 0) == 0) thumbs[current].push_back(line.substr(6));
  }
  EXPECT_EQ(thumbs[0], (std::vector<std::string>{"64 48 " + a, "64 48 " + b}));
  // Indexing the map creates an empty list for a session without THUMB lines, so a session with no
  // request can be tested directly.
  EXPECT_TRUE(thumbs[1].empty()) << "a second login to an unchanged robot asks for no thumbnail";
  EXPECT_EQ(thumbs[2], (std::vector<std::string>{"64 48 " + a}));
  EXPECT_TRUE(thumbs[3].empty());
  // f was asked for as well, so the unwritten index in session 4 came from the silent answer and
  // not from a request left out.
  EXPECT_EQ(thumbs[4], (std::vector<std::string>{"64 48 " + e, "64 48 " + f}));
}

// The first three sessions give identities that are not in the GUID form and must leave the cache
// closed. The fourth has a valid identity, so its bad names and raw packets get as far as the open
// cache and the library.
TEST_F(ControllerCacheTest, HostileListingsWriteNothingOutsideTheCacheAndCrashNothing) {
  const std::string a = "objects\\a.bmp";
  std::vector<std::uint8_t> lyingThumb = EncodeText(a);
  // 1000 x 1000 pixels of three bytes would need 3,000,000 bytes; the packet carries 12. Believing
  // the size would mean reading far past its end.
  const auto sizes = Le32s({1000, 1000});
  lyingThumb.insert(lyingThumb.end(), sizes.begin(), sizes.end());
  lyingThumb.resize(lyingThumb.size() + 12);  // far fewer pixels than claimed
  std::vector<std::uint8_t> evilThumb = EncodeText("x\ny");
  // The size is 1 x 1 and the four zero bytes after it are enough for one pixel, which leaves the
  // line break in the name as the thing to refuse.
  const auto one = Le32s({1, 1, 0});
  evilThumb.insert(evilThumb.end(), one.begin(), one.end());
  // A thumbnail far larger than the list asked for (64 x 48), and a name no library saves.
  std::vector<std::uint8_t> hugeThumb = EncodeText(a);
  const auto hugeSize = Le32s({320, 240});
  hugeThumb.insert(hugeThumb.end(), hugeSize.begin(), hugeSize.end());
  // 320 pixels of three bytes make 960 bytes a row, and 240 rows follow. Unlike the thumbnail with
  // 12 bytes, this one carries all the pixels it claims, so its size is the point being tested.
  hugeThumb.resize(hugeThumb.size() + 960 * 240, 0x80);
  // The folder part and the extension add 12 characters, so the whole name is longer than
  // kMaxPictureName by that much.
  const std::string longName = "objects\\" + std::string(kMaxPictureName, 'p') + ".bmp";
  // In the fourth session the text after the line break has the shape of a cache index line.
  // Written to the index unchecked, it would be read back as an entry for forged.bmp.
  const std::vector<Session> sessions = {
      {"../x", {{a}}, {}},
      {"0A1B2C3D-0000-4000-8000-00000000000A", {{a}}, {}},
      {std::string(kGuid1) + "/..", {{a}}, {}},
      {kGuid1,
       {{a}, {"objects\\evil\n1 1 1 1 0 forged.bmp"}, {longName}},
       {{RP_THUMBNAIL, Hex(lyingThumb)},
        {RP_THUMBNAIL, Hex(evilThumb)},
        {RP_THUMBNAIL, Hex(hugeThumb)},
        {RP_LIBRARY_IMAGE_INFO, Hex(Le32s({1, 2, 3}))},  // a name without its NUL
        {RP_IMAGE, Hex(Le32s({0xffffffffu}))},
        {RP_OBJECT_SNAPSHOT, Hex(Le32s({0, 5, 5}))},     // not asked for
        {RP_SAVE_SNAPSHOT_RESULT, Hex(Le32s({0}))}}},   // nothing pending
  };
  const std::string config = harness.Dir().File("robot.json");
  platform::testing::WriteFileText(config, ConfigJson(sessions));
  PythonProcess robot(LIBRARY_PEER_SCRIPT, {"robot", config});
  settings.type = kRCTypeClient;
  settings.port = static_cast<unsigned>(std::stoi(robot.ReadLine()));

  // The login itself still completes with a refused identity, as RunSession's waits show; it is
  // the cache that stays closed.
  for (int session = 0; session < 3; ++session) {
    RunSession(session);
    EXPECT_FALSE(control.Library().Cache().IsOpen()) << session;
  }
  EXPECT_TRUE(harness.Logged("invalid robot library identity"));
  RunSession(3);
  EXPECT_TRUE(control.Library().Cache().IsOpen());
  EXPECT_EQ(control.Library().Cache().Entries().size(), 1u)
      << "neither the name with a line break nor the long one has an entry";
  EXPECT_EQ(CacheIndex(kGuid1).find("forged"), std::string::npos);
  // The huge thumbnail is kept at the list's size, in the library and in the cache.
  int withA = 0;
  // Counting the entries named a makes sure the size checks below really ran, and that the extra
  // thumbnails for the same name added no second entry.
  for (int i = 0; i < host.library.Count(); ++i) {
    const CObjectLibraryEntry* entry = host.library.GetEntry(i);
    if (entry->m_imageFile != a) continue;
    ++withA;
    EXPECT_EQ(entry->m_image.Width(), 64);
    EXPECT_EQ(entry->m_image.Height(), 48);
  }
  EXPECT_EQ(withA, 1);
  CDib24Bitmap cached;
  // Read back from disk, because the entry in memory could have been reduced while the stored file
  // kept its 320 x 240.
  ASSERT_TRUE(LoadImageFile(&cached, control.Library().Cache().PicturePath(FileNumber(a)), true, nullptr));
  EXPECT_EQ(cached.Width(), 64);
  EXPECT_EQ(cached.Height(), 48);
  EXPECT_TRUE(prompts.Texts().empty()) << "an unasked snapshot opens nothing";
  EXPECT_EQ(host.dialogs.shown, 0);

  control.Shutdown();
  ASSERT_TRUE(harness.PumpUntil([&] { return robot.Ended(); }));
  EXPECT_EQ(robot.ExitCode(), 0);
  EXPECT_EQ(robot.Rest().find("evil"), std::string::npos) << "no request for a name with a line break";
  EXPECT_EQ(robot.Rest().find("ppp"), std::string::npos) << "no request for a name no library saves";
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // path begins with the valid robot's folder. A file from one of the first three sessions would
  // lie elsewhere and fail here.
  for (const std::string& file : FilesUnder(programFolder)) {
    EXPECT_EQ(file.rfind(std::string("imgcache/") + kGuid1 + "/", 0), 0u) << file;
  }
}

// The roles are turned round: the robot is the real code with a real library on disk, and the
// controller is the Python script, whose exit code reports its own checks.
TEST(RobotLibrary, ARobotAnswersAControllerFromTheProtocolAloneWithinItsChecks) {
  RemoteHarness harness;
  const std::string programFolder = ProgramFolderOf(harness);
  app::testing::ScriptedPrompts prompts;
  NoDialogs dialogs;
  TestSettings settings;
  settings.type = kRCTypeServer;
  LibraryHost host(programFolder, prompts);
  CRemoteControl control(RemoteControlEnvironment{harness.Dispatcher(), prompts, dialogs, &settings, programFolder,
                                                  nullptr, {}, nullptr});
  control.AttachLibraryHost(&host);
  fs::create_directories(programFolder + "objects");
  const std::string picture = "objects\\a.bmp";
  ASSERT_TRUE(SaveImageFile(Gradient(320, 240), kImageBmp, programFolder + "objects/a.bmp", 0, 0, true, nullptr));
  ASSERT_TRUE(host.library.AddNewEntry(picture, "Mine", false, 0, kCentimeters, 0, "", "", true));
  host.indexPath = programFolder + "objects/orvolib.ini";
  // Written beforehand so that the robot has an index file to hand to the controller.
  ASSERT_TRUE(host.library.WriteIndex(host.indexPath));
  const CDib24Bitmap frame = Gradient(32, 24);
  // The frame is delivered from inside TakeSnapshot. OnSnapshotTaken must return true even then,
  // so the request has to be pending before the host is asked for a picture.
  host.snapshot = [&] { EXPECT_TRUE(control.Library().OnSnapshotTaken(frame)); };

  control.ConnectRemoteControl(false);
  ASSERT_TRUE(control.Server().WaitListening(std::chrono::seconds(20)));
  // The script gets the port and the password digest to log in with, the picture's library name,
  // the path of the same picture on disk, and the program folder.
  PythonProcess peer(LIBRARY_PEER_SCRIPT,
                     {"controller", std::to_string(control.Server().ListeningPort()), settings.digest, picture,
                      programFolder + "objects/a.bmp", programFolder});
  ASSERT_TRUE(harness.PumpUntil([&] { return peer.Ended(); }, std::chrono::seconds(120)));
  EXPECT_EQ(peer.ExitCode(), 0) << peer.Rest();
  // LibraryHost starts with an empty identity, so a valid one here was made and stored during the
  // exchange.
  EXPECT_TRUE(IsLibraryGuid(host.guid)) << host.guid;
  EXPECT_TRUE(harness.Logged("Refused a library index from the remote system"));
  // The 2 is the Training value, which LibraryHost records as a number. A single call means the
  // refused index caused no reload.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reload 2"})) << "only the index naming its own files";
  EXPECT_NE(platform::testing::ReadFileText(host.indexPath).find("Snap|snap.bmp"), std::string::npos);
  EXPECT_EQ(platform::testing::ReadFileText(host.indexPath).find("/etc/"), std::string::npos);
}

// A number is taken off together with the space after it: "64 48 a b" gives 64 and leaves "48 a
// b". A first word with a sign, an empty one or one of ten digits gives -1 and is still removed,
// although 1234567890 would fit a 32-bit int. "nothing", which has no space, gives 0 and stays
// whole.
TEST(RobotLibrary, LeadingNumbersAreReadAsTheRequestGivesThem) {
  struct Row {
    std::string text;
    int value;
    std::string rest;
  };
  const Row rows[] = {{"64 48 a b", 64, "48 a b"}, {"nothing", 0, "nothing"}, {"-1 x", -1, "x"},
                      {"+5 x", -1, "x"},         {" x", -1, "x"},          {"0012 x", 12, "x"},
                      {"1234567890 x", -1, "x"}};
  for (const Row& row : rows) {
    std::string text = row.text;
    EXPECT_EQ(PopLeadingInt(text), row.value) << row.text;
    EXPECT_EQ(text, row.rest) << row.text;
  }
}

// A controlling PC keeps only thumbnails of the robot's pictures; an object with a distance that
// the robot reports seeing has its full picture fetched once, whose width sizes the distance.
TEST(ControllerDistances, AnObjectSeenWithADistanceHasItsFullPictureFetchedOnce) {
  RemoteHarness harness;
  const std::string programFolder = ProgramFolderOf(harness);
  app::testing::ScriptedPrompts prompts;
  LibraryHost host{programFolder, prompts};
  // Cup has a distance of 100.000 and Ball one of 0.000; otherwise the entries differ just in
  // their names.
  const std::string index = harness.Dir().File("library.ini");
  platform::testing::WriteFileText(
      index, "[ImageLibrary]\r\nEntryCount=2\r\nNextID=9\r\nNewestFirst=1\r\n"
             "Entry0=Cup|objects\\cup.bmp|1||100.000|centimeters|50000|\r\n"
             "Entry1=Ball|objects\\ball.bmp|1||0.000|centimeters|50000|\r\n");
  host.LoadRemoteLibrary(index);
  ASSERT_EQ(host.library.Count(), 2);
  // The test holds the robot's end as a bare socket and reads and writes packets on it by hand, so
  // it sees exactly what the controlling side sends.
  auto [robot, mine] = LoopbackPair();
  SocketConnection client(harness.Dispatcher());
  client.Open(std::move(mine));
  // CLibrarySync takes both connections; this one is never opened, since the exchange here runs
  // over the client.
  SocketConnection unusedServer(harness.Dispatcher());
  CLibrarySync sync(programFolder, unusedServer, client, prompts);
  sync.AttachHost(&host);

  // Both objects seen (entry = count - tag - 1): only the one with a distance needs its picture.
  const std::vector<DetectionEvent> events = {DetectionEvent::Object(1, 20, 40), DetectionEvent::Object(0, 20, 40)};
  // With two entries, tag 1 means entry 2 - 1 - 1 = 0, which is Cup, and tag 0 means entry 1,
  // which is Ball.
  const CRemotePacket detections(RP_DETECTIONS, EncodeDetections(events));
  sync.OnRemoteDetections(detections);
  // The same detections again, before the picture has arrived: the request already sent must keep
  // a second one from going out.
  sync.OnRemoteDetections(detections);
  const auto request = ReadPacket(robot.Get());
  ASSERT_TRUE(request);
  EXPECT_EQ(request->first, RP_IMAGE_REQUEST);
  EXPECT_EQ(DecodeText(request->second), "objects\\cup.bmp");
  // A poll result of 0 after 100 ms means nothing more is waiting to be read, neither a second
  // request for Cup nor one for Ball.
  pollfd more{robot.Get(), POLLIN, 0};
  EXPECT_EQ(::poll(&more, 1, 100), 0) << "asked once";

  // The sink records the encoded picture instead of sending it, and the recorded data is then
  // written to the socket as the robot's packet.
  app::testing::RecordingPacketSink picture;
  ASSERT_TRUE(Gradient(200, 100).SendNamed(picture, RP_IMAGE, "objects\\cup.bmp"));
  WriteBytes(robot.Get(), PacketBytes(RP_IMAGE, picture.packets.at(0).data));
  ASSERT_TRUE(harness.PumpUntil([&] { return client.GetReceiveQueueCount() == 1; }));
  // No CRemoteControl runs here to pass packets on, so the test takes the packet from the queue
  // and hands it over itself.
  EXPECT_TRUE(sync.HandleClientPacket(*client.PopReceived()));
  EXPECT_EQ(host.library.GetEntry(0)->m_imageWidth, 200);
  // Ball's full picture was not fetched, so its width is still unknown and stays 0.
  EXPECT_EQ(host.library.GetEntry(1)->m_imageWidth, 0);
}

// The strings fail for different reasons: empty, a path, upper case, one character short, one too
// long, an underscore for a hyphen, a slash at the right length, and a letter outside hex. The
// identity becomes part of a path, so a slash or dots must not get through.
TEST(ImageCache, OnlyTheGuidFormNamesAFolder) {
  for (const char* bad : {"", "../x", "0A1B2C3D-0000-4000-8000-00000000000A", "0a1b2c3d-0000-4000-8000-00000000000",
                          "0a1b2c3d-0000-4000-8000-00000000000aa", "0a1b2c3d_0000-4000-8000-00000000000a",
                          "0a1b2c3d-0000-4000-8000-0000000000/a", "0a1b2c3d-0000-4000-8000-00000000000g"}) {
    EXPECT_FALSE(IsLibraryGuid(bad)) << bad;
  }
  EXPECT_TRUE(IsLibraryGuid(kGuid1));
  EXPECT_TRUE(IsLibraryGuid(MakeLibraryGuid()));
  EXPECT_NE(MakeLibraryGuid(), MakeLibraryGuid());
}

}  // namespace
}  // namespace orvo::remote
