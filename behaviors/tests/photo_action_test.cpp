// File names of photos and videos, and the photo action with the synthetic camera: the photo at
// the camera's own and at another resolution, the camera back at its own afterwards, the file
// read back by an independent reader (Pillow) equal to the camera's frame.
#include "behaviors/photo_action.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/camera/tests/camera_fixture.h"
#include "app/images/image_file.h"
#include "behaviors/record_file_names.h"
#include "behaviors/tests/file_log.h"

namespace orvo::behaviors {
namespace {

using app::testing::CameraFixture;
using app::testing::ScopedEnv;
using app::testing::SyntheticCameras;

// Checks how a record turns into a file path, and how the photo action turns that record into a
// saved or mailed picture. The name tests need no camera; the action tests share a fixture holding
// the synthetic camera, the records and the log, and drive the action directly through TakePhoto
// or through Begin and a pumped message. Saved pixels are compared along two separate routes:
// Pillow decodes the file, while a second capture of the same still pattern supplies the expected
// rows. Tests open the vision camera before expecting a photo to succeed.
constexpr const char* kFolder = "/home/robot/orvo/";

// One row: the record's settings and the name's origin in, the path and counter out. Counters
// start at 4, so sequenceAfter is 5 where the number went into the name and 4 where it did not.
struct NameCase {
  const char* what;
  RecordKind kind;
  int saveToFile;
  std::string fileName;
  int autoSequence;
  int format;  // photos
  bool fromPeer;
  std::string path;
  int sequenceAfter;
  bool logged;  // the peer's name was refused
};

// A peer's name containing a folder is refused as a whole, yet the sequence still applies:
// "/etc/cron.d/job" gives video4.avi and moves the counter to 5. A local relative folder is merely
// dropped, so "sub\clip.avi" becomes clip.avi without a log line. With saving off, both the given
// name and the sequence are ignored.
TEST(RecordFileNamesTest, NamesFromRecordAndDefault) {
  const std::string longName = std::string(200, 'n');
  // For photos the format decides the extension: 0 gives .bmp, 1 .tif, 2 .png and 3 .jpg. A
  // matching extension keeps its case (shot.PNG), another one is replaced (shot.bmp with format 3
  // becomes shot.jpg).
  const NameCase cases[] = {
      {"bare name, sequence 4", RecordKind::Video, 1, "clip", 1, 0, false, "/home/robot/orvo/clip4.avi", 5, false},
      {"full path, capital extension", RecordKind::Video, 1, "/media/usb/Clips/Yard.AVI", 0, 0, false,
       "/media/usb/Clips/Yard.avi", 4, false},
      {"save to file off", RecordKind::Video, 0, "clip", 1, 0, false, "/home/robot/orvo/video.avi", 4, false},
      {"stored backslashes, relative folder", RecordKind::Video, 1, "sub\\clip.avi", 0, 0, false,
       "/home/robot/orvo/clip.avi", 4, false},
      {"extension other than .avi", RecordKind::Video, 1, "clip.mp4", 0, 0, false, "/home/robot/orvo/clip.avi", 4,
       false},
      {"empty base name", RecordKind::Video, 1, "/tmp/.avi", 1, 0, false, "/tmp/video4.avi", 5, false},
      {"peer: full path", RecordKind::Video, 1, "/etc/cron.d/job", 1, 0, true, "/home/robot/orvo/video4.avi", 5, true},
      {"peer: parent folder", RecordKind::Video, 1, "..\\..\\x.avi", 0, 0, true, "/home/robot/orvo/video.avi", 4, true},
      {"peer: plain name", RecordKind::Video, 1, "yard", 1, 0, true, "/home/robot/orvo/yard4.avi", 5, false},
      {"never cut", RecordKind::Video, 1, "/tmp/" + longName + "/" + longName, 0, 0, false,
       "/tmp/" + longName + "/" + longName + ".avi", 4, false},
      {"photo, extension case kept", RecordKind::Photo, 1, "shot.PNG", 1, 2, false, "/home/robot/orvo/shot4.PNG", 5,
       false},
      {"photo, other extension", RecordKind::Photo, 1, "/srv/shot.bmp", 0, 3, false, "/srv/shot.jpg", 4, false},
      {"photo, empty name", RecordKind::Photo, 1, "", 1, 1, false, "/home/robot/orvo/photo4.tif", 5, false},
      {"photo, save to file off", RecordKind::Photo, 0, "shot", 1, 0, false, "/home/robot/orvo/photo.bmp", 4, false},
      {"photo, peer full path", RecordKind::Photo, 1, "/root/.ssh/authorized_keys", 0, 2, true,
       "/home/robot/orvo/photo.png", 4, true},
  };
  for (const NameCase& c : cases) {
    // A fresh log for each case, so the line count below concerns this name alone.
    testing::FileLog log;
    CBehavior record;
    record.RecordSaveToFile = c.saveToFile;
    record.RecordFileName = c.fileName;
    record.PhotoFormat = c.format;
    // Both kinds get the same settings and counter, so advancing the wrong kind's counter would
    // show up in the check of `other`.
    record.PhotoAutoSequence = record.VideoAutoSequence = c.autoSequence;
    record.PhotoSequence = record.VideoSequence = 4;
    EXPECT_EQ(MakeRecordFilePath(record, c.kind, kFolder, c.fromPeer), c.path) << c.what;
    const int after = c.kind == RecordKind::Photo ? record.PhotoSequence : record.VideoSequence;
    const int other = c.kind == RecordKind::Photo ? record.VideoSequence : record.PhotoSequence;
    EXPECT_EQ(after, c.sequenceAfter) << c.what;
    EXPECT_EQ(other, 4) << c.what;
    EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u) << c.what;
  }
}

TEST(RecordFileNamesTest, PathsTooLongForTheFileSystem) {
  platform::testing::TempDir dir;
  // 204 characters fit the usual limit of 255 bytes for a single name; the 304 of the next line do
  // not.
  EXPECT_TRUE(PathFitsFileSystem(dir.File(std::string(200, 'a') + ".avi")));
  EXPECT_FALSE(PathFitsFileSystem(dir.File(std::string(300, 'a') + ".avi")));
  // Each added folder name is short enough by itself, so only the total length, past Linux's
  // 4096-byte path limit, can make this one fail.
  std::string deep = dir.Path();
  while (deep.size() < 5000) deep += "/" + std::string(100, 'd');
  EXPECT_FALSE(PathFitsFileSystem(deep + "/clip.avi"));
}

// Pixels as Pillow reads them: rows top-down, R, G, B.
struct ReadBack {
  int width = 0;
  int height = 0;
  std::string rgb;
};

// The script writes a text line with width and height, then the raw pixels. If it fails, the size
// stays 0 x 0 or the pixels stay short, which the caller's comparisons catch. The path is put
// between single quotes for the shell, so it must not contain one.
ReadBack ReadWithPillow(const std::string& path) {
  // The flush matters: the size goes through Python's text layer and the pixels straight to the
  // buffer beneath it, so without it the pixels could arrive first.
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; "
      "im = Image.open(sys.argv[1]).convert('RGB'); "
      "sys.stdout.write('%d %d\\n' % im.size); sys.stdout.flush(); "
      "sys.stdout.buffer.write(im.tobytes())\" '" +
      path + "'";
  ReadBack image;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return image;
  // fscanf stops right behind the second number. The line feed left in the pipe would otherwise
  // become the first pixel byte and shift all the following ones.
  if (std::fscanf(pipe, "%d %d", &image.width, &image.height) == 2) {
    std::fgetc(pipe);  // the line feed
    char buffer[65536];
    // Appends by length, since pixel data may contain zero bytes; fread returns 0 at the end of
    // the pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) image.rgb.append(buffer, n);
  }
  ::pclose(pipe);
  return image;
}

// One frame of the camera at that size, as Pillow's rows.
std::string CameraFrameRgb(const std::string& device, int preset, int width, int height) {
  CVideoCapture capture;
  // Width and height go in by address, and the bitmap below is sized from what they hold after the
  // call. A failure here or in the capture returns an empty string.
  if (capture.getDevice(device.c_str(), static_cast<CVideoCapture::CaptureResolution>(preset), &width, &height, 10,
                        nullptr, 0, 0, 0, 0, 0) == 0) {
    return {};
  }
  app::CDib24Bitmap frame(width, height);
  if (capture.doCapture(2000, frame.Bits(), frame.Size()) == 0) return {};
  std::string rgb;
  for (int y = 0; y < height; ++y) {
    // The bitmap stores blue, green, red, so each pixel is turned round: for x = 1 the bytes are
    // taken in the order 5, 4, 3. Going through TopRow leaves any row padding out of the result.
    const std::uint8_t* row = frame.TopRow(y);
    for (int x = 0; x < width; ++x)
      rgb += {static_cast<char>(row[3 * x + 2]), static_cast<char>(row[3 * x + 1]), static_cast<char>(row[3 * x])};
  }
  return rgb;
}

class PhotoActionTest : public ::testing::Test {
 protected:
  // The preset is set before a test opens the camera; it is the "own" resolution of 320 x 240 that
  // the photos must restore.
  PhotoActionTest() {
    m_fixture.m_page.Set(0).resolutionPreset = CVideoCapture::CR_320X240;
    m_records[2].m_slot = 2;
  }
  // Closes the cameras while the other members still exist, as those are destroyed only after this
  // body.
  ~PhotoActionTest() override { m_cameras.CloseCameras(); }

  // The callbacks capture the fixture, so the action must not outlive it. Slots outside 0 to 3
  // give null, and the last, empty part leaves email not set up. The folder ends in a slash
  // because file names are appended to it.
  PhotoEnvironment Environment() {
    return PhotoEnvironment{m_fixture.m_dispatcher,
                            &m_cameras,
                            m_fixture.m_dir.Path() + "/",
                            [this](int slot) { return slot >= 0 && slot < 4 ? &m_records[slot] : nullptr; },
                            [this] { return m_current; },
                            [] { return false; },
                            {}};
  }

  // A still picture (no motion) in the camera's own pixel order, so that every frame is the same.
  ScopedEnv m_camera{"ORVO_SYNTHETIC_CAMERA",
                     "sizes=320x240,160x120,176x144;pattern=square;motion=0;format=bgr24;fps=30"};
  // Members are built in declaration order: the environment variable is in place before the
  // fixture, and the fixture before the cameras that use its environment.
  CameraFixture m_fixture{SyntheticCameras};
  app::CCameraVision m_cameras{m_fixture.Environment()};
  testing::FileLog m_log;
  CBehavior m_records[4];
  bool m_current = true;
};

TEST_F(PhotoActionTest, OwnAndOtherResolutions) {
  ASSERT_FALSE(SyntheticCameras().empty());
  const std::string device = SyntheticCameras().front().deviceName;
  CPhotoAction photo(Environment());
  struct Case {
    const char* what;
    // Width and height are given only with the custom preset; the other cases leave them 0.
    int resolution, width, height;  // of the photo
    int expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {"as the camera", 0, 0, 0, 320, 240},
      {"the camera's preset", CVideoCapture::CR_320X240, 0, 0, 320, 240},
      {"another preset", CVideoCapture::CR_160X120, 0, 0, 160, 120},
      {"a custom size", CVideoCapture::CR_CUSTOM, 176, 144, 176, 144},
  };
  m_cameras.OpenVisionCamera(false);
  ASSERT_TRUE(m_cameras.VisionThreadRunning());
  int n = 0;
  for (const Case& c : cases) {
    CBehavior record;
    record.RecordSaveToFile = 1;
    record.RecordFileName = "shot";
    record.PhotoFormat = app::kImagePng;
    // Numbers 10 to 13 give each case a file of its own, shot10.png to shot13.png.
    // PhotoAutoSequence stays at its default, which these numbered names rely on.
    record.PhotoSequence = 10 + n;
    record.PhotoResolution = c.resolution;
    record.PhotoHorizontalResolution = c.width;
    record.PhotoVerticalResolution = c.height;
    ASSERT_TRUE(photo.TakePhoto(record)) << c.what;
    const std::string path = m_fixture.m_dir.File("shot" + std::to_string(10 + n) + ".png");
    EXPECT_EQ(photo.LastPath(), path) << c.what;
    EXPECT_EQ(record.PhotoSequence, 11 + n) << c.what;
    EXPECT_TRUE(m_log.Has("Saving photo as " + path)) << c.what;
    // The camera is back at its own resolution, its thread running.
    EXPECT_TRUE(m_cameras.VisionThreadRunning()) << c.what;
    // The thread is stopped so that the frame is not being written while its width is read, then
    // started again for the next case.
    m_cameras.StopVisionThread();
    EXPECT_EQ(m_cameras.VisionFrame().Width(), 320) << c.what;
    m_cameras.StartVisionThread();

    const ReadBack image = ReadWithPillow(path);
    EXPECT_EQ(image.width, c.expectedWidth) << c.what;
    EXPECT_EQ(image.height, c.expectedHeight) << c.what;
    // Resolution 0 means "as the camera", so the comparison capture needs the actual preset in its
    // place.
    const int preset = c.resolution == 0 ? CVideoCapture::CR_320X240 : c.resolution;
    const std::string expected = CameraFrameRgb(device, preset, c.expectedWidth, c.expectedHeight);
    // Checked first because a failed capture gives an empty string, which would equal an equally
    // empty read-back. For 320 x 240 the size is 230400 bytes.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.expectedWidth * c.expectedHeight * 3)) << c.what;
    EXPECT_TRUE(image.rgb == expected) << c.what;
    ++n;
  }
}

// Through the posted message: the record in the set advances; failures are logged and give 0.
TEST_F(PhotoActionTest, TakenOnTheGuiThreadForTheSlot) {
  CPhotoAction photo(Environment());
  // A reference to the record that the slot lookup returns, so changes made by the message handler
  // are visible here.
  CBehavior& record = m_records[2];
  record.RecordSaveToFile = 1;
  record.RecordFileName = "front";
  record.PhotoFormat = app::kImageJpeg;
  record.PhotoSequence = 4;

  // No camera yet.
  ASSERT_TRUE(photo.Begin(2));
  // Begin has only posted the message; the photo is attempted when PumpMessages runs the handler
  // on this thread.
  EXPECT_FALSE(photo.Action().IsDone());
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_TRUE(photo.Action().IsDone());
  EXPECT_EQ(photo.Action().GetResult(), 0);
  EXPECT_TRUE(m_log.Has("No vision camera for taking photo"));

  m_cameras.OpenVisionCamera(false);
  ASSERT_TRUE(photo.Begin(2));
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_EQ(photo.Action().GetResult(), 1);
  // Still number 4: the attempt without a camera did not use one up.
  EXPECT_TRUE(std::filesystem::exists(m_fixture.m_dir.File("front4.jpg")));
  EXPECT_EQ(record.PhotoSequence, 5);

  // Stopped before the message came: nothing is taken.
  ASSERT_TRUE(photo.Begin(2));
  photo.Action().Stop();
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_EQ(record.PhotoSequence, 5);

  // Mail asked for while email is not set up: the photo is saved, the action fails.
  record.RecordSendEmail = 1;
  record.RecordEmailAddress = "owner@example.org";
  ASSERT_TRUE(photo.Begin(2));
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_EQ(photo.Action().GetResult(), 0);
  // The number follows on from front4, the stopped attempt having left it alone. The file exists
  // although the result is 0, since saving comes before mailing.
  EXPECT_TRUE(std::filesystem::exists(m_fixture.m_dir.File("front5.jpg")));
  EXPECT_TRUE(m_log.Has("Cannot send photo, outgoing email is not fully configured"));

  // A folder that cannot be written.
  record.RecordSendEmail = 0;
  // Mail is off again, so the failure can only come from the missing folder.
  record.RecordFileName = m_fixture.m_dir.File("missing/front");
  ASSERT_TRUE(photo.Begin(2));
  m_fixture.m_dispatcher.PumpMessages();
  EXPECT_EQ(photo.Action().GetResult(), 0);
  EXPECT_TRUE(m_log.Has("Could not save photo, error writing to file"));
  EXPECT_TRUE(m_cameras.VisionThreadRunning());
}

TEST_F(PhotoActionTest, MailedWhenEmailIsThere) {
  std::vector<std::string> mailed;
  bool ready = false;
  PhotoEnvironment environment = Environment();
  // Both callbacks capture by reference, so setting `ready` later changes the answer of the action
  // already built, and `mailed` shows whether a send was reached.
  environment.mail = {[&] { return ready; },
                      [&](const std::string& to, const std::string& subject, const std::string& attachment) {
                        mailed = {to, subject, attachment};
                        return true;
                      }};
  CPhotoAction photo(std::move(environment));
  m_cameras.OpenVisionCamera(false);
  CBehavior record;
  record.RecordSendEmail = 1;
  record.RecordEmailAddress = "owner@example.org";
  EXPECT_FALSE(photo.TakePhoto(record));  // email there but not ready for sending
  EXPECT_TRUE(mailed.empty());
  EXPECT_TRUE(m_log.Has("Cannot send photo, outgoing email is not fully configured"));
  ready = true;
  record.RecordEmailAddress.clear();
  EXPECT_FALSE(photo.TakePhoto(record));  // no address: no mail, no message
  EXPECT_TRUE(mailed.empty());
  record.RecordEmailAddress = "owner@example.org";
  EXPECT_TRUE(photo.TakePhoto(record));
  // Saving was not asked for in this record, yet the mail still needs a file: the default name
  // without a number is attached.
  EXPECT_EQ(mailed,
            (std::vector<std::string>{"owner@example.org", "Photo from Orvo", m_fixture.m_dir.File("photo.jpg")}));
  EXPECT_TRUE(m_log.Has("Sending photo to owner@example.org"));
}

}  // namespace
}  // namespace orvo::behaviors
