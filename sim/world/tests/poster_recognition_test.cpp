// The recognition engine, loaded as the program loads liborvolib.so, finds a poster of the room
// trained from its image file, from near and far and at an angle, with its outline on the
// rendered poster.
#include <dlfcn.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "image_files.h"
#include "orvolib.h"
#include "picture_analysis.h"
#include "sim/world/world_file.h"
#include "sim/world/world_renderer.h"

namespace orvo::sim::world {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// box.png, 40 cm wide, centred at the vision camera's height on the north wall above x = 0.
const char* const kRoom = R"(
[wall north]
from = 400, 300
to = -400, 300
height = 250
[wall south]
from = -400, -300
to = 400, -300
[poster box]
image = box.png
wall = north
along = 400
bottom = 26.2
width = 40
)";

class Engine {
 public:
  Engine() : m_handle(dlopen(ORVOLIB_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (!m_handle) return;
    unsigned count = 0;
    m_table = reinterpret_cast<OrvolibExportsFn>(dlsym(m_handle, "orvolib_exports"))(&count);
    m_count = count;
  }
  ~Engine() {
    if (!m_handle) return;
    Entry<RecognizerFreePoolFn>(ORD_RECOGNIZER_FREE_POOL)(POOL_CALLER);
    Entry<RecognizerFreePoolFn>(ORD_RECOGNIZER_FREE_POOL)(POOL_LIBRARY);
    dlclose(m_handle);
  }
  bool Loaded() const { return m_table != nullptr; }

  template <typename Fn>
  Fn Entry(unsigned ordinal) const {
    return reinterpret_cast<Fn>(OrvolibEntryPoint(m_table, m_count, ordinal));
  }

  // An engine image of the picture: grey levels as the program computes them (x 128).
  RecognizerImage* Image(const RgbImage& picture, int pool) const {
    RecognizerImage* image =
        Entry<RecognizerCreateImageFn>(ORD_RECOGNIZER_CREATE_IMAGE)(picture.height, picture.width, pool);
    for (int r = 0; image && r < picture.height; ++r) {
      for (int c = 0; c < picture.width; ++c) {
        const std::uint8_t* p = picture.Pixel(c, r);
        image->pixels[r][c] = static_cast<std::int16_t>(38 * p[0] + 75 * p[1] + 15 * p[2]);
      }
    }
    return image;
  }

 private:
  void* m_handle;
  void* const* m_table = nullptr;
  unsigned m_count = 0;
};

struct Line {
  int x0, y0, x1, y1;
};

TEST(PosterRecognition, ARenderedPosterIsRecognisedNearAndFarAndAtAnAngle) {
  std::string error;
  const auto world = ParseWorld(kRoom, std::string(ORVO_TESTDATA_DIR) + "/images", error);
  ASSERT_TRUE(world) << error;
  const WorldRenderer renderer(*world);
  const Poster& poster = world->posters[0];

  Engine engine;
  ASSERT_TRUE(engine.Loaded()) << dlerror();
  engine.Entry<RecognizerSetSearchParamsFn>(ORD_RECOGNIZER_SET_SEARCH_PARAMS)(400, 0.1f);
  auto pixels = testsupport::LoadRgb(testsupport::TestDataPath("images/box.png"));
  ASSERT_TRUE(pixels);
  RgbImage file;
  file.width = pixels->width;
  file.height = pixels->height;
  file.rgb = pixels->rgb;
  RecognizerImage* training = engine.Image(file, POOL_LIBRARY);
  ASSERT_NE(training, nullptr);
  training->tag = 5;
  engine.Entry<RecognizerAddModelFn>(ORD_RECOGNIZER_ADD_MODEL)(training, 1);
  const RecognizerModel* model = engine.Entry<RecognizerGetModelListFn>(ORD_RECOGNIZER_GET_MODEL_LIST)();
  ASSERT_NE(model, nullptr);
  // Training kept the whole picture, so the model's outline is the poster's.
  ASSERT_EQ(model->cols, file.width);
  ASSERT_EQ(model->rows, file.height);

  const PinholeCamera camera(VisionCameraMount(), 640, 480);
  for (const double distance : {50.0, 100.0, 200.0, 300.0}) {
    for (const double angle : {0.0, 25.0, 45.0}) {
      SCOPED_TRACE(std::to_string(int(distance)) + " cm, " + std::to_string(int(angle)) + " deg");
      // The camera `distance` from the poster's centre, `angle` off its normal, looking at it.
      const double cx = -distance * std::sin(angle * kDeg);
      const double cy = 300 - distance * std::cos(angle * kDeg);
      const double heading = std::atan2(300 - cy, 0 - cx);
      const Pose robot{cx - camera.Mount().forward * std::cos(heading),
                       cy - camera.Mount().forward * std::sin(heading), heading};
      RgbImage picture;
      renderer.Render(camera, robot, 0, RenderEffects{}, picture);
      RecognizerImage* image = engine.Image(picture, POOL_CALLER);
      const RecognizerMatch* match =
          engine.Entry<RecognizerRecognizeFn>(ORD_RECOGNIZER_RECOGNIZE)(image, 0);
      ASSERT_NE(match, nullptr);
      EXPECT_EQ(match->model->tag, 5);

      std::vector<Line> lines;
      engine.Entry<RecognizerDrawMatchesFn>(ORD_RECOGNIZER_DRAW_MATCHES)(
          0, const_cast<RecognizerMatch*>(match), 1,
          [](void* user, int x0, int y0, int x1, int y1, int kind) {
            if (kind == 0) static_cast<std::vector<Line>*>(user)->push_back({x0, y0, x1, y1});
          },
          &lines);
      const auto corners = testing::ProjectedCorners(camera, robot, *world, poster);
      ASSERT_TRUE(corners);
      const double size = std::hypot((*corners)[2].x - (*corners)[0].x, (*corners)[2].y - (*corners)[0].y);
      ASSERT_EQ(lines.size(), 4u);
      for (int k = 0; k < 4; ++k) {
        double nearest = 1e9;
        for (const Line& line : lines) {
          nearest = std::min(nearest, std::hypot(line.x0 - (*corners)[k].x, line.y0 - (*corners)[k].y));
        }
        // The engine's pose is a similarity (scale, turn, shift): seen straight on it fits the
        // poster to a few pixels; an oblique view's perspective it can only approximate, by a
        // share of the poster's size that grows with the angle.
        EXPECT_LT(nearest, 3.5 + 0.3 * size * std::sin(angle * kDeg)) << "corner " << k;
      }
      engine.Entry<RecognizerFreePoolFn>(ORD_RECOGNIZER_FREE_POOL)(POOL_CALLER);
    }
  }
}

}  // namespace
}  // namespace orvo::sim::world
