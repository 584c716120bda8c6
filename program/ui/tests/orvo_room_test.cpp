// The real program `orvo` on an X server of its own with the simulated room of this process
// (its motor boards on a pseudo-terminal, its cameras on a socket): a snapshot named Box in
// Capture Object is saved, trained and recognised in the next frames; with the box poster in
// the library, the vision pane follows the robot as it turns and the recognition outline lies
// on the poster's corners. The test presses buttons and types with xdotool and reads the
// window's pixels from screenshots; it waits only for conditions, each with a generous limit.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/colors/color_menu.h"
#include "app/main_window/skin_geometry.h"
#include "program/ui/tests/program_fixture.h"
#include "program/ui/tests/x_server.h"
#include "platform/tests/temp_dir.h"
#include "sim/motor_board_simulator.h"
#include "sim/world/camera_model.h"
#include "sim/world/world_options.h"
#include "sim/world/world_service.h"
#include "testsupport/image_files.h"

namespace orvo::app::ui {
namespace {

using platform::testing::ReadFileText;
using platform::testing::WriteFileText;
using testing::Capture;
using testing::ChildProcess;
using testing::CommandOutput;
using testing::FileExists;
using testing::Screenshot;
using testing::WaitUntil;
using testing::XServer;
using namespace std::chrono_literals;

// Generous: a sanitizer build on a loaded machine starts, trains and recognises slowly.
constexpr auto kLimit = 120s;
constexpr auto kEndLimit = 60s;

// The vision camera's frame as the program takes it (resolution preset 3).
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

// Controls of the main window and of the object dialog, in their windows' coordinates.
constexpr int kSnapshotX = 547 + 23, kSnapshotY = 144 + 10;
constexpr int kDistanceEditX = 110 + 40, kDistanceEditY = 106 + 11;
constexpr Rect kDetectionList{15, 325, 233, 75};
constexpr int kMoveCheckX = 621 + 6, kMoveCheckY = 115 + 6;
constexpr int kRotateTowardX = 704 + 7, kRotateTowardY = 121 + 7;
constexpr Rect kMoveColorButton{820, 118, 105, 20};
// The colour menu opens under the button, its first column (the camera item alone) standing out
// to the left of the button, so the colour columns start at the button's left edge.
constexpr int kColorMenuLeft = kMoveColorButton.x - kColorMenuOffsetX;
constexpr int kCameraItemX = kColorMenuLeft + 9, kCameraItemY = 118 + 20 + 9;

// The pure blue of the recognition outline.
bool IsOutlineBlue(const unsigned char* p) { return p[0] < 40 && p[1] < 40 && p[2] > 215; }

struct Point {
  double x = 0;
  double y = 0;
};

// The outline's pixels in the vision pane, in frame coordinates.
std::vector<Point> OutlinePixels(const Screenshot& shot) {
  std::vector<Point> found;
  if (shot.pixels.empty()) return found;
  const double sx = static_cast<double>(kFrameWidth) / kVisionView.width;
  const double sy = static_cast<double>(kFrameHeight) / kVisionView.height;
  for (int y = kVisionView.y; y < kVisionView.Bottom(); ++y) {
    for (int x = kVisionView.x; x < kVisionView.Right(); ++x) {
      if (IsOutlineBlue(shot.At(x, y))) found.push_back({(x - kVisionView.x + 0.5) * sx, (y - kVisionView.y + 0.5) * sy});
    }
  }
  return found;
}

// The pixels of a rectangle of the window (less a 2-pixel border) that fulfil `test`.
int CountPixels(const Screenshot& shot, const Rect& rect, const std::function<bool(const unsigned char*)>& test) {
  int count = 0;
  if (shot.pixels.empty()) return count;
  for (int y = rect.y + 2; y < rect.Bottom() - 2; ++y) {
    for (int x = rect.x + 2; x < rect.Right() - 2; ++x) count += test(shot.At(x, y)) ? 1 : 0;
  }
  return count;
}

// Text in a list box.
int DarkPixels(const Screenshot& shot, const Rect& rect) {
  return CountPixels(shot, rect, [](const unsigned char* p) { return p[0] + p[1] + p[2] < 3 * 100; });
}

// The room's brownish floor in the vision pane (the window's own colours are bluish or grey).
int FloorPixels(const Screenshot& shot) {
  return CountPixels(shot, kVisionView, [](const unsigned char* p) {
    return p[0] > 100 && p[0] < 200 && p[0] > p[2] + 15 && p[1] > p[2] + 5;
  });
}

// The mean absolute difference of the vision pane's pixels between two screenshots.
double PaneDifference(const Screenshot& a, const Screenshot& b) {
  if (a.pixels.empty() || b.pixels.empty()) return 0;
  double sum = 0;
  for (int y = kVisionView.y; y < kVisionView.Bottom(); ++y) {
    for (int x = kVisionView.x; x < kVisionView.Right(); ++x) {
      for (int c = 0; c < 3; ++c) sum += std::abs(int{a.At(x, y)[c]} - int{b.At(x, y)[c]});
    }
  }
  return sum / (3.0 * kVisionView.width * kVisionView.height);
}

class OrvoRoomTest : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (CommandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing (scripts/install-deps)";
    std::string error;
    sim::world::WorldCommandLine room;
    room.worldFile = ORVO_DEFAULT_WORLD;
    room.socketPath = m_runtime.File("camera.sock");
    m_world = sim::world::StartWorld(room, m_simulator->Bus(), error);
    ASSERT_NE(m_world, nullptr) << error;
    ::mkdir(m_home.File("objects").c_str(), 0755);
    // Both cameras on the room, as scripts/run sets a fresh program folder; centimetres preferred.
    WriteFileText(m_home.File("orvo.ini"),
                  "[orvo]\r\nCameraUseSpecifc=1\r\nCameraName=Simulated Camera (vision)\r\n"
                  "CameraResolutionPreset=3\r\nObstacleCameraUseSpecifc=1\r\n"
                  "ObstacleCameraName=Simulated Camera (obstacle)\r\nObstacleCameraResolutionPreset=3\r\n"
                  "PreferredDistanceUnits=3\r\n");
  }

  void TearDown() override {
    if (m_program) {
      m_program->Signal(SIGTERM);
      const std::optional<int> status = m_program->WaitFor(kEndLimit);
      ASSERT_TRUE(status) << "the program did not end";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    m_program.reset();
    m_world.reset();
  }

  // Starts the program and waits for its main window, which it returns ("0x...").
  std::string StartProgram() {
    auto environment = testing::ProgramEnvironment(s_server->Display(), m_simulator->PortPath(), m_home.Path(),
                                                   m_runtime.Path());
    environment["ORVO_SIM_CAMERA"] = m_world->SocketPath();
    m_program = std::make_unique<ChildProcess>(std::vector<std::string>{ORVO_PROGRAM}, environment);
    return WaitForWindow("Orvodesk - [Untitled]");
  }

  // A mapped top-level window of that name ("0x..."); empty when none came within the limit.
  std::string WaitForWindow(const std::string& name) {
    return testing::WaitForWindow(*s_server, *m_program, name, kLimit);
  }

  std::string Xdo(const std::string& arguments) const { return testing::Xdotool(*s_server, arguments); }
  void Click(const std::string& window, int x, int y) const { testing::Click(*s_server, window, x, y); }

  Screenshot Shot(const std::string& window) const { return Capture(*s_server, window); }

  // The colour menu, a popup window of the program's, where it opens under the move colour
  // button (the window search of xdotool does not list popups).
  bool MenuShown() const {
    const std::string at = "+" + std::to_string(kColorMenuLeft) + "+" + std::to_string(kMoveColorButton.Bottom());
    std::istringstream tree(CommandOutput("DISPLAY=" + s_server->Display() + " xwininfo -root -tree 2>/dev/null"));
    for (std::string line; std::getline(tree, line);) {
      if (line.find("(\"orvo\" \"orvo\")") != std::string::npos && line.find(at + " ") != std::string::npos) return true;
    }
    return false;
  }

  // Where the box poster's corners appear in the vision camera's frame with the robot at `pose`.
  std::vector<Point> PosterCorners(const sim::world::Pose& pose) {
    const sim::world::PinholeCamera camera(sim::world::VisionCameraMount(), kFrameWidth, kFrameHeight);
    // The box poster of the default room: on the north wall (y = 250), centred on x = 0, 60 cm
    // wide, 25 cm above the floor, as high as box.png's 324 x 223 make it.
    const double bottom = 25, top = 25 + 60.0 * 223 / 324;
    std::vector<Point> corners;
    for (const double x : {-30.0, 30.0}) {
      for (const double z : {bottom, top}) {
        if (auto p = camera.Project(pose, x, 250, z)) corners.push_back({p->x, p->y});
      }
    }
    return corners;
  }

  std::unique_ptr<sim::world::WorldService> m_world;
  std::unique_ptr<ChildProcess> m_program;
};

TEST_F(OrvoRoomTest, SnapshotNamedBoxIsSavedTrainedAndRecognised) {
  const std::string window = StartProgram();
  ASSERT_FALSE(window.empty());
  // The vision pane shows the room before the snapshot is taken.
  ASSERT_TRUE(WaitUntil([&] { return FloorPixels(Shot(window)) > 1000; })) << "no picture in the vision pane";
  EXPECT_EQ(DarkPixels(Shot(window), kDetectionList), 0);

  Click(window, kSnapshotX, kSnapshotY);
  const std::string dialog = WaitForWindow("Capture Object");
  ASSERT_FALSE(dialog.empty()) << "no Capture Object dialog";
  // The name edit has the focus and shows the proposed name: replaced by Box.
  Xdo("windowfocus --sync " + dialog);
  Xdo("key --clearmodifiers ctrl+a");
  Xdo("type --delay 20 Box");
  Click(dialog, kDistanceEditX, kDistanceEditY);
  Xdo("type --delay 20 350");
  Xdo("key Return");

  // Saved as objects\Box.bmp, then trained while the camera thread waited: the index says so.
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFileText(m_home.File("objects/orvolib.ini"))
               .find("Entry0=Box|objects\\Box.bmp|1|sounds\\Box.wav|350.000|Centimeters|") != std::string::npos;
  })) << ReadFileText(m_home.File("objects/orvolib.ini"));
  EXPECT_TRUE(FileExists(m_home.File("objects/Box.bmp")));
  EXPECT_EQ(ReadFileText(m_home.File("objects/Box.bmp")).substr(0, 2), "BM");
  // The unit chosen in the dialog was saved with the object.
  EXPECT_NE(ReadFileText(m_home.File("orvo.ini")).find("PreferredDistanceUnits=3"), std::string::npos);

  // The next frames find the object: a line in the detection list and its outline in the pane.
  Screenshot shot;
  EXPECT_TRUE(WaitUntil([&] {
    shot = Shot(window);
    return DarkPixels(shot, kDetectionList) > 20 && !OutlinePixels(shot).empty();
  })) << "detection list " << DarkPixels(shot, kDetectionList) << " dark pixels, outline "
      << OutlinePixels(shot).size() << " pixels";
}

TEST_F(OrvoRoomTest, VisionPaneFollowsTheTurnAndTheOutlineLiesOnThePostersCorners) {
  // The box poster in the library, trained at the start.
  WriteFileText(m_home.File("objects/box.png"), ReadFileText(ORVO_TESTDATA_DIR "/images/box.png"));
  WriteFileText(m_home.File("objects/orvolib.ini"),
                "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
                "Entry0=Box|objects\\box.png|0|sounds\\Box.wav|130.000|Centimeters|0|Box\r\n");
  // 130 cm in front of the north wall, facing it.
  const double north = std::numbers::pi / 2;
  m_world->Simulation().Place({0, 120, north});
  const std::string window = StartProgram();
  ASSERT_FALSE(window.empty());

  Screenshot previous;
  // Straight on, then turned 6 degrees to the left and to the right: the poster moves across
  // the pane and the outline follows it.
  for (const double degrees : {0.0, 6.0, -6.0}) {
    SCOPED_TRACE("turned " + std::to_string(degrees) + " degrees");
    const sim::world::Pose pose{0, 120, north + degrees * std::numbers::pi / 180};
    m_world->Simulation().Place(pose);
    const std::vector<Point> corners = PosterCorners(pose);
    ASSERT_EQ(corners.size(), 4u);
    double left = kFrameWidth, right = 0, top = kFrameHeight, bottom = 0;
    for (const Point& c : corners) {
      left = std::min(left, c.x), right = std::max(right, c.x);
      top = std::min(top, c.y), bottom = std::max(bottom, c.y);
    }
    // Every corner has outline pixels near it, and every outline pixel lies on the poster.
    constexpr double kNear = 8;  // frame pixels
    std::vector<Point> outline;
    const auto onPoster = [&] {
      outline = OutlinePixels(Shot(window));
      if (outline.empty()) return false;
      for (const Point& p : outline) {
        if (p.x < left - kNear || p.x > right + kNear || p.y < top - kNear || p.y > bottom + kNear) return false;
      }
      return std::all_of(corners.begin(), corners.end(), [&](const Point& c) {
        return std::any_of(outline.begin(), outline.end(),
                           [&](const Point& p) { return std::hypot(p.x - c.x, p.y - c.y) <= kNear; });
      });
    };
    EXPECT_TRUE(WaitUntil(onPoster)) << "poster at x " << left << " to " << right << ", y " << top << " to "
                                     << bottom << "; " << outline.size() << " outline pixels";
    const Screenshot shot = Shot(window);
    if (!previous.pixels.empty()) {
      EXPECT_GT(PaneDifference(previous, shot), 2.0) << "the pane did not change";
    }
    previous = shot;
  }
}

// The behaviours are changed here: the end by SIGTERM also ends the save question.
TEST_F(OrvoRoomTest, MoveColourPickedFromTheCameraIsTheColourClickedInTheSnapshot) {
  const std::string window = StartProgram();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitUntil([&] { return FloorPixels(Shot(window)) > 1000; })) << "no picture in the vision pane";
  // The move action toward a colour: its colour button is enabled.
  Click(window, kMoveCheckX, kMoveCheckY);
  Click(window, kRotateTowardX, kRotateTowardY);
  Click(window, kMoveColorButton.x + kMoveColorButton.width / 2, kMoveColorButton.y + kMoveColorButton.height / 2);
  // The menu is a popup without a name of its own: its camera item is clicked where it lies.
  ASSERT_TRUE(WaitUntil([&] { return MenuShown(); })) << "no colour menu";
  Click(window, kCameraItemX, kCameraItemY);
  const std::string chooser = WaitForWindow("Choose Color");
  ASSERT_FALSE(chooser.empty()) << "no Choose Color window";
  const Screenshot pane = Shot(window);
  // The wall above the box poster, in the snapshot (the robot has not moved since the pane's picture).
  constexpr int kFrameX = 160, kFrameY = 50;
  Click(chooser, kFrameX, kFrameY);
  ASSERT_TRUE(WaitUntil([&] { return Xdo("search --onlyvisible --name '^Choose Color$'").empty(); }));

  // The swatch shows the colour of that point as the pane shows it (stretched, so nearly).
  const int paneX = kVisionView.x + kFrameX * kVisionView.width / kFrameWidth;
  const int paneY = kVisionView.y + kFrameY * kVisionView.height / kFrameHeight;
  const unsigned char* expected = pane.At(paneX, paneY);
  Screenshot shot;
  const auto swatchMatches = [&] {
    shot = Shot(window);
    const unsigned char* p = shot.At(kMoveColorButton.x + 40, kMoveColorButton.y + kMoveColorButton.height / 2);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int{p[c]} - int{expected[c]}) > 12) return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitUntil(swatchMatches, 20s))
      << "pane " << int{expected[0]} << "," << int{expected[1]} << "," << int{expected[2]};
}

}  // namespace
}  // namespace orvo::app::ui

namespace orvo::app::ui {
namespace {

// A behaviour "see Box -> take a photo" run in the room: the photo in the program folder is the
// room's picture of the poster at the robot's pose.
TEST_F(OrvoRoomTest, SeeingTheBoxPosterTakesItsPhoto) {
  WriteFileText(m_home.File("objects/box.png"), ReadFileText(ORVO_TESTDATA_DIR "/images/box.png"));
  WriteFileText(m_home.File("objects/orvolib.ini"),
                "[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
                "Entry0=Box|objects\\box.png|0|sounds\\Box.wav|130.000|Centimeters|0|Box\r\n");
  WriteFileText(m_home.File("look.rbt"),
                "[Behaviors]\nVersion=7\n[Behavior 1]\nName=Box photo\nConditionSight=1\nSightType=1\n"
                "SightObjectName=Box\nActionRecord=1\nRecordType=0\nRecordSaveToFile=1\n"
                "RecordFileName=boxphoto\nPhotoFormat=2\n");
  const sim::world::Pose pose{0, 120, std::numbers::pi / 2};
  m_world->Simulation().Place(pose);
  auto environment = testing::ProgramEnvironment(s_server->Display(), m_simulator->PortPath(), m_home.Path(),
                                                 m_runtime.Path());
  environment["ORVO_SIM_CAMERA"] = m_world->SocketPath();
  m_program = std::make_unique<ChildProcess>(std::vector<std::string>{ORVO_PROGRAM, m_home.File("look.rbt")},
                                             environment);
  const std::string window = WaitForWindow("Orvodesk - look.rbt");
  ASSERT_FALSE(window.empty());
  Click(window, 954 + 32, 114 + 17);  // Run

  const std::string photo = m_home.File("boxphoto1.png");
  ASSERT_TRUE(WaitUntil([&] { return FileExists(photo) && testsupport::LoadRgb(photo).has_value(); }))
      << ReadFileText(m_home.File("orvo.log"));
  const auto taken = testsupport::LoadRgb(photo);
  ASSERT_EQ(taken->width, kFrameWidth);
  ASSERT_EQ(taken->height, kFrameHeight);
  // The room's own picture from that pose, and one facing the other way, for contrast.
  const sim::world::PinholeCamera camera(sim::world::VisionCameraMount(), kFrameWidth, kFrameHeight);
  const auto difference = [&](const sim::world::Pose& at) {
    sim::world::RgbImage expected(kFrameWidth, kFrameHeight);
    m_world->Simulation().Render(camera, at, at, 0, expected);
    double sum = 0;
    for (std::size_t i = 0; i < expected.rgb.size(); ++i) sum += std::abs(int(expected.rgb[i]) - int(taken->rgb[i]));
    return sum / static_cast<double>(expected.rgb.size());
  };
  const double same = difference(pose);
  const double away = difference({0, 120, -std::numbers::pi / 2});
  EXPECT_LT(same, 4.0) << "mean difference from the room's picture";
  EXPECT_GT(away, 4 * same + 10) << "the photo does not tell the poster from the other wall";
}

}  // namespace
}  // namespace orvo::app::ui
