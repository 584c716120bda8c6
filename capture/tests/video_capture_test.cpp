// libvidgrab.so as the program sees it: the exported class only, cameras from the environment,
// real time (kept short).

#include "capture/tests/recording_check.h"
#include "capture/video_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

namespace fs = std::filesystem;

static_assert(!std::is_copy_assignable_v<CVideoCapture>, "copying would share the graph");
static_assert(!std::is_copy_constructible_v<CVideoCapture>, "copying would share the graph");

const std::string kClip = std::string(ORVO_TESTDATA_DIR) + "/video/tree.avi";

// Stand-in cameras as the environment enables them; unset again at the end of the test.
class Cameras {
 public:
  // A null value unsets the variable, so a setting inherited from the shell cannot leak into a
  // test. Each test declares this object before its CVideoCapture, so the variables are in place
  // when the capture object is built and stay set until it has been destroyed.
  Cameras(const char* synthetic, const char* clip) {
    set("ORVO_SYNTHETIC_CAMERA", synthetic);
    set("ORVO_CLIP_CAMERA", clip);
  }
  ~Cameras() {
    ::unsetenv("ORVO_SYNTHETIC_CAMERA");
    ::unsetenv("ORVO_CLIP_CAMERA");
  }

 private:
  static void set(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
};

struct Device {
  std::string friendlyName, displayName;
};

// Collects the listing through the C callback. The lambda captures nothing, which lets it convert
// to a plain function pointer, so its state travels through the user pointer. Names are copied
// into strings because they are valid only during the call. The count is checked after adding, so
// stopAfter = 1 keeps one device and then returns 0.
std::vector<Device> devices(CVideoCapture& capture, int stopAfter = 1000) {
  struct Listing {
    std::vector<Device> found;
    int stopAfter;
  } listing{{}, stopAfter};
  capture.enumCaptureDevices(
      [](void* user, const char* friendly, const char* display) {
        auto* l = static_cast<Listing*>(user);
        l->found.push_back({friendly, display ? display : ""});
        return int(l->found.size()) < l->stopAfter ? 1 : 0;
      },
      &listing);
  return listing.found;
}

// Returns the command's standard output. A pipe that cannot be opened gives an empty string and
// the exit status is not looked at, so callers have to check that there is output.
std::string runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  ::pclose(pipe);
  return output;
}

TEST(VideoCaptureLibrary, ExportsOnlyTheCaptureClass) {
  // Reads the dynamic symbol table, which is what a program linking to the library can see, and
  // demangles it so that names can be compared as written in the source.
  const std::string symbols =
      runCommand("nm -D --defined-only '" VIDGRAB_LIBRARY_PATH "' | c++filt");
  ASSERT_FALSE(symbols.empty());
  // A set, because constructors and destructors can be exported in several variants that demangle
  // to the same name.
  std::set<std::string> methods;
  std::istringstream lines(symbols);
  std::string line;
  while (std::getline(lines, line)) {
    // "<address> <type> <name>"
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    ASSERT_GT(line.size(), space + 3) << line;
    // Skips the space, the one-letter type and the next space: in "0000 T CVideoCapture::stop()"
    // the space is at 4 and the name starts at 7. The class prefix is 15 characters long and the
    // parenthesis is at 19 of the name, so the 4 characters "stop" are inserted below.
    const std::string name = line.substr(space + 3);
    ASSERT_EQ(name.rfind("CVideoCapture::", 0), 0u) << "unexpected export: " << name;
    methods.insert(name.substr(15, name.find('(') - 15));
  }
  const std::set<std::string> expected = {
      "CVideoCapture",     "~CVideoCapture", "enumCaptureDevices", "enumVideoCompressors",
      "getDevice",         "doCapture",      "movePreviewWindow",  "resetDevice",
      "motionCapture",     "stop",           "checkEvent"};
  EXPECT_EQ(methods, expected);
}

TEST(VideoCaptureLibrary, StandInCamerasAreListedOnlyWhenEnabled) {
  {
    Cameras cameras(nullptr, nullptr);
    CVideoCapture capture;
    // The machine may have real cameras, so the loop checks whatever is listed instead of
    // expecting an empty list.
    for (const Device& device : devices(capture)) {
      EXPECT_EQ(device.displayName.rfind("/dev/", 0), 0u) << device.displayName;
    }
  }
  {
    Cameras cameras("1", kClip.c_str());
    CVideoCapture capture;
    const auto all = devices(capture);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].friendlyName, "Synthetic Camera");
    EXPECT_EQ(all[all.size() - 2].displayName, "synthetic:0");
    EXPECT_EQ(all.back().friendlyName, "Clip Camera (tree.avi)");
    EXPECT_EQ(all.back().displayName, "clip:" + kClip);
    EXPECT_EQ(devices(capture, 1).size(), 1u);  // a callback returning 0 ends the listing
  }
  {
    Cameras cameras("fps=zero", nullptr);  // faulty settings: not listed
    CVideoCapture capture;
    for (const Device& device : devices(capture)) EXPECT_NE(device.displayName, "synthetic:0");
  }
}

TEST(VideoCaptureLibrary, CompressorsAreListedWithTheirSettings) {
  CVideoCapture capture;
  struct Compressor {
    std::string name;
    long capabilities, keyFrameRate, pFrames;
    int quality;
  };
  // Filled through the user pointer; the name becomes a std::string since the library's pointer
  // does not outlive the callback.
  std::vector<Compressor> listed;
  capture.enumVideoCompressors(
      [](void* user, const char* name, long capabilities, long keyFrameRate, long pFrames,
         int quality) {
        static_cast<std::vector<Compressor>*>(user)->push_back(
            {name, capabilities, keyFrameRate, pFrames, quality});
        return 1;
      },
      &listed);
  ASSERT_FALSE(listed.empty());
  bool sawMpeg4 = false;
  for (const Compressor& c : listed) {
    EXPECT_NE(c.name, "Cinepak");
    if (c.name == "MPEG-4 Visual") {
      sawMpeg4 = true;
      EXPECT_EQ(c.capabilities, VIDEO_COMPRESSOR_CAN_QUALITY | VIDEO_COMPRESSOR_CAN_CRUNCH |
                                    VIDEO_COMPRESSOR_CAN_KEYFRAME);
      EXPECT_EQ(c.keyFrameRate, 15);
      EXPECT_EQ(c.pFrames, 0);
      EXPECT_EQ(c.quality, 75);
    }
  }
  EXPECT_TRUE(sawMpeg4);

  // Returning 0 from the first call must end the listing, so exactly one call is counted however
  // many compressors there are.
  int calls = 0;
  capture.enumVideoCompressors(
      [](void* user, const char*, long, long, long, int) {
        ++*static_cast<int*>(user);
        return 0;
      },
      &calls);
  EXPECT_EQ(calls, 1);
}

TEST(VideoCaptureLibrary, OpensTheSyntheticCameraAndGrabsFrames) {
  Cameras cameras("sizes=160x120,320x240;fps=60;motion=0", nullptr);
  CVideoCapture capture;
  // Neither offered size is 100x100. 160x120 is nearer (60 and 20 away, against 220 and 140), and
  // the call overwrites both variables with it.
  int width = 100, height = 100;
  ASSERT_EQ(capture.getDevice("synthetic:0", CVideoCapture::CR_CUSTOM, &width, &height, -1,
                              nullptr, 0, 0, 0, 0, 0),
            1);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);
  // A row takes 160 * 3 = 480 bytes, a multiple of 4, so the padded and packed layouts coincide at
  // 57600 bytes.
  std::vector<unsigned char> frame(160 * 120 * 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(capture.doCapture(2000, frame.data(), long(frame.size())), 1);
  }
  // Top-left of the picture: the last row, first pixel, red as B, G, R.
  const unsigned char* topLeft = frame.data() + 119 * 160 * 3;
  // The limits leave a few levels of slack instead of demanding exact 0 and 255, since converting
  // from a YUV camera format to BGR rounds.
  EXPECT_LE(topLeft[0], 6);
  EXPECT_LE(topLeft[1], 6);
  EXPECT_GE(topLeft[2], 249);
  // 100 bytes match neither row layout, so this call fails on the size and does not wait out its
  // 2000 ms.
  std::vector<unsigned char> wrong(100);
  EXPECT_EQ(capture.doCapture(2000, wrong.data(), long(wrong.size())), 0);

  // The same object is used again after the reset; the failed open that follows must leave no
  // event pending.
  capture.resetDevice();
  EXPECT_EQ(capture.getDevice("no-such-camera", CVideoCapture::CR_160X120, &width, &height, 10,
                              nullptr, 0, 0, 0, 0, 0),
            0);
  EXPECT_EQ(capture.checkEvent(), 0);
}

TEST(VideoCaptureLibrary, RecordsTheClipCameraInRealTime) {
  Cameras cameras(nullptr, kClip.c_str());
  const fs::path dir = fs::temp_directory_path() / "vidgrab-library-test";
  // Clears what an interrupted earlier run may have left; an old clip.avi would make the check
  // that a failed start leaves no file fail.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "clip.avi").string();
  const std::string display = "clip:" + kClip;

  CVideoCapture capture;
  int width = 0, height = 0;
  // The device and path are the same as in the successful call below, so the unknown compressor
  // name is what makes this one fail.
  EXPECT_EQ(capture.motionCapture(display.c_str(), path.c_str(), 1000,
                                  CVideoCapture::CR_DEVICE_DEFAULT, &width, &height, -1,
                                  "No Such Codec", 0, -1, -1, nullptr, 0, 0, 0, 0, 0, nullptr, 0),
            0);
  EXPECT_FALSE(fs::exists(path));

  ASSERT_EQ(capture.motionCapture(display.c_str(), path.c_str(), 600,
                                  CVideoCapture::CR_DEVICE_DEFAULT, &width, &height, -1,
                                  "MPEG-4 Visual", 0, 75, 5, nullptr, 0, 0, 0, 0, 0, nullptr, 0),
            1);
  int event = 0;
  // Allows about 10 s for a 0.6 s recording. A failure, reported as -1, also ends the loop, so the
  // check below sees it at once.
  for (int i = 0; i < 100 && event == 0; ++i) event = capture.checkEvent();  // 100 ms each
  EXPECT_EQ(event, 1);
  capture.resetDevice();

  const auto probed = vidgrab::test::probeWithFfprobe(path);
  ASSERT_TRUE(probed.ok) << probed.output;
  EXPECT_EQ(probed.codec, "mpeg4");
  EXPECT_EQ(probed.width, 320);
  EXPECT_EQ(probed.frames, 9);  // 0.6 s at 15 frames per second
  // A second, independent reader must find the same 9 frames, so the file does not merely suit one
  // demuxer.
  const auto demuxed = vidgrab::test::demuxWithGstreamer(path);
  EXPECT_EQ(demuxed.mediaType, "video/mpeg");
  EXPECT_EQ(demuxed.buffers, 9);
  fs::remove_all(dir);
}

}  // namespace
