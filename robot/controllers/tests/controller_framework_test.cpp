// The controller framework: creation by name, the name and parameter tables, the
// velocity-to-wheel conversion and the parameter texts.
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"
#include "robot/config_file.h"
#include "robot/controllers/controller_set.h"
#include "robot/controllers/motion_controller.h"
#include "robot/controllers/parameter_text.h"
#include "robot/controllers/wheel_speeds.h"

namespace orvo::robot {
namespace {

// Collects names from index 0 up to the first null, so it relies on GetParameterName returning
// null past its last name; a list with a gap would come back cut short.
std::vector<std::string> ParameterNames(const MotionController& controller) {
  std::vector<std::string> names;
  for (int i = 0; const char* name = controller.GetParameterName(i); ++i) names.emplace_back(name);
  return names;
}

// Gives each test a fresh ControllerSet on a config path in a temporary folder. m_folder has to
// stay declared before m_set, whose initializer asks it for the path. TearDown runs before the
// members are destroyed, so the config files are dropped while the set still exists.
class ControllerSetTest : public ::testing::Test {
 protected:
  void TearDown() override { ConfigFile::DeleteAll(); }

  platform::testing::TempDir m_folder;
  ControllerSet m_set{m_folder.File("config.txt")};
};

// Lookup is exact: another case, a trailing blank or an empty name gives null. A second call for
// the same name must return the same object, since callers hold on to the pointer and the
// controller keeps its tuning.
TEST_F(ControllerSetTest, MadeByExactNameOnceAndKept) {
  MotionController* rotate = m_set.GetByName("rotate");
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(rotate->Name(), "rotate");
  EXPECT_EQ(m_set.GetByName("rotate"), rotate);
  EXPECT_EQ(m_set.GetByName("Rotate"), nullptr);
  EXPECT_EQ(m_set.GetByName("rotate "), nullptr);
  EXPECT_EQ(m_set.GetByName(""), nullptr);
  ASSERT_NE(m_set.GetByName("move_vw"), nullptr);
  ASSERT_NE(m_set.GetByName("goto_xy"), nullptr);
  // Every name of the table makes its controller.
  for (const char* name : kControllerNames) {
    const MotionController* made = m_set.GetByName(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->Name(), name);
  }
  // `rotate` points to a destroyed controller from here on. The check below asks only for a
  // non-null result, because a new controller may well get the old address.
  m_set.DeleteAll();
  EXPECT_NE(m_set.GetByName("rotate"), nullptr);
}

// Implements Step and Start and nothing else, so tests can see what MotionController itself does
// for parameter names, parameter setting and reports.
class NamedOnly final : public MotionController {
 public:
  using MotionController::MotionController;
  bool Step(RobotState*) override { return false; }
  void Start(RobotState*) override {}
};

TEST_F(ControllerSetTest, InstallTakesOnlyTableNamesAndReplaces) {
  auto bump = std::make_unique<NamedOnly>("bump");
  // The address is noted before std::move empties the unique_ptr; comparing it later proves that
  // the set keeps this very object.
  MotionController* installed = bump.get();
  EXPECT_TRUE(m_set.Install(std::move(bump)));
  EXPECT_EQ(m_set.GetByName("bump"), installed);
  EXPECT_FALSE(m_set.Install(std::make_unique<NamedOnly>("elsewhere")));
  // Makes the built-in controller first, so that the Install below has to replace an existing one
  // rather than fill an empty place.
  m_set.GetByName("rotate");
  auto rotate = std::make_unique<NamedOnly>("rotate");
  installed = rotate.get();
  EXPECT_TRUE(m_set.Install(std::move(rotate)));
  EXPECT_EQ(m_set.GetByName("rotate"), installed);
  EXPECT_FALSE(m_set.Install(nullptr));
}

// Pins the order of the name table, because an index means a fixed controller. The last name is at
// 11, so 12 and -1 are the nearest indices outside on either side.
TEST(ControllerNames, ByIndex) {
  EXPECT_STREQ(MotionController::GetNameByIndex(0), "follow_object");
  EXPECT_STREQ(MotionController::GetNameByIndex(4), "move_vw");
  EXPECT_STREQ(MotionController::GetNameByIndex(5), "goto_xy");
  EXPECT_STREQ(MotionController::GetNameByIndex(6), "rotate");
  EXPECT_STREQ(MotionController::GetNameByIndex(11), "bump");
  EXPECT_EQ(MotionController::GetNameByIndex(12), nullptr);
  EXPECT_EQ(MotionController::GetNameByIndex(-1), nullptr);
}

// Compares whole lists, so a name added, dropped or moved fails here.
TEST_F(ControllerSetTest, ParameterNameTables) {
  EXPECT_EQ(ParameterNames(*m_set.GetByName("move_vw")),
            (std::vector<std::string>{"v,w", "v,w,av,aw"}));
  EXPECT_EQ(ParameterNames(*m_set.GetByName("goto_xy")),
            (std::vector<std::string>{"maxVelocity", "accelFactor", "speedFactor", "turnFactor",
                                      "target(x,y)"}));
  EXPECT_EQ(ParameterNames(*m_set.GetByName("rotate")),
            (std::vector<std::string>{"maxVelocity", "accelFactor", "speedFactor", "turnFactor",
                                      "rotation"}));
  // Both lists hold five names, which makes 5 the first index past the end.
  for (const char* name : {"goto_xy", "rotate"}) {
    EXPECT_EQ(m_set.GetByName(name)->GetParameterName(5), nullptr);
    EXPECT_EQ(m_set.GetByName(name)->GetParameterName(-1), nullptr);
  }
  NamedOnly plain("obstacle");
  EXPECT_EQ(plain.GetParameterName(0), nullptr);
  EXPECT_EQ(plain.SetParameter("anything", "1"), 0);
  std::string report = "kept";
  // The null state is fine here because the default report neither reads it nor adds to the text.
  plain.Report(nullptr, &report);
  EXPECT_EQ(report, "kept");
}

// ---- the conversion ----------------------------------------------------------------------------

TEST(VWToWheels, Conversions) {
  struct Case {
    const char* what;
    double v, w, linearAccel, angularAccel, curVelL, curVelR;
    bool result;
    double vL, vR, aL, aR;  // when the result is true
  };
  // The wheel base is 38 cm, so a turn of w adds and takes 19 * w at the wheels. In "drive and
  // turn" that gives 10 - 9.5 = 0.5 and 10 + 9.5 = 19.5; the drive needs 10 / 10 = 1 s and the
  // turn 0.5 / 1 = 0.5 s, so both wheels get 1 s and their accelerations equal their velocity
  // changes.
  const Case cases[] = {
      {"start straight", 20, 0, 70, 70, 0, 0, true, 20, 20, 70, 70},
      // The turn needs 1 rad/s at 0.5 rad/s^2: 2 s, for 19 cm/s on each wheel.
      {"start turning", 0, 1.0, 70, 0.5, 0, 0, true, -19, 19, 9.5, 9.5},
      // Both changes at once: the longer one sets the time for both wheels.
      {"drive and turn", 10, 0.5, 10, 1.0, 0, 0, true, 0.5, 19.5, 0.5, 19.5},
      {"slow down", 0, 0, 70, 70, 35, 35, true, 0, 0, 70, 70},
      {"nothing to change", 20, 0, 70, 70, 20, 20, false, 0, 0, 0, 0},
      {"a change at no linear acceleration", 20, 0, 0, 70, 0, 0, false, 0, 0, 0, 0},
      {"a change at no angular acceleration", 0, 0.2, 70, 0, 0, 0, false, 0, 0, 0, 0},
      {"no acceleration, no change", 20, 0, 0, 0, 20, 20, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects -1, so an output that still holds it was not written.
    double vL = -1, vR = -1, aL = -1, aR = -1;
    ASSERT_EQ(VWToWheels(c.v, c.w, c.linearAccel, c.angularAccel, c.curVelL, c.curVelR, 38.0,
                         &vL, &vR, &aL, &aR),
              c.result);
    if (!c.result) {
      EXPECT_EQ(vL, -1);  // untouched
      EXPECT_EQ(aR, -1);
      continue;
    }
    EXPECT_DOUBLE_EQ(vL, c.vL);
    EXPECT_DOUBLE_EQ(vR, c.vR);
    EXPECT_DOUBLE_EQ(aL, c.aL);
    EXPECT_DOUBLE_EQ(aR, c.aR);
  }
}

// Covers the two ways in which the conversion yields nothing: the wheels already run as wanted, or
// the change has no acceleration to be made with. SteerWheels has to tell them apart, since
// holding the speed is right only in the first.
TEST(SteerWheels, HoldsWheelsThatAlreadyRunAtTheWantedVelocities) {
  RobotState state;
  state.wheelBase = 38.0;
  state.curVelL = state.curVelR = 20.0;
  // Nothing to change: the wheels keep their velocities instead of the preset stop.
  SteerWheels(20.0, 0.0, 70.0, 70.0, &state);
  EXPECT_EQ(state.vL, 20.0);
  EXPECT_EQ(state.vR, 20.0);
  // A change that would need an acceleration of 0 leaves the preset.
  state.vL = state.vR = 0.0;
  // Going from 20 to 10 cm/s with a linear acceleration of 0 can't be done, so the zeros set above
  // must survive.
  SteerWheels(10.0, 0.0, 0.0, 70.0, &state);
  EXPECT_EQ(state.vL, 0.0);
  // Otherwise the conversion.
  SteerWheels(10.0, 0.0, 70.0, 70.0, &state);
  EXPECT_EQ(state.vL, 10.0);
  EXPECT_EQ(state.aL, 70.0);
}

// The upper end belongs to the range, so pi stays pi. An angle of 4 rad becomes 4 - 6.283 =
// -2.283, the same heading reached the other way round.
TEST(WrapOnce, IntoTheHalfOpenCircle) {
  EXPECT_DOUBLE_EQ(WrapOnce(0.5), 0.5);
  EXPECT_DOUBLE_EQ(WrapOnce(std::numbers::pi), std::numbers::pi);
  EXPECT_NEAR(WrapOnce(4.0), 4.0 - 2 * std::numbers::pi, 1e-12);
  EXPECT_NEAR(WrapOnce(-4.0), -4.0 + 2 * std::numbers::pi, 1e-12);
}

// ---- parameter texts ---------------------------------------------------------------------------

TEST(ParameterText, Numbers) {
  struct Case {
    const char* text;
    std::size_t count;
    bool ok;
    std::vector<double> values;
  };
  // `count` is how many numbers the caller asks for, so "10,20" passes for two and fails for one.
  // "1,2," fails although it holds two numbers, because the comma at its end opens a third, empty
  // piece.
  const Case cases[] = {
      {"20", 1, true, {20}},
      {" -3.5 ", 1, true, {-3.5}},
      {"+0.3", 1, true, {0.3}},
      {"1e2", 1, true, {100}},
      {"10,20", 2, true, {10, 20}},
      {" 10 , -20 ", 2, true, {10, -20}},
      {"1,2,3,4", 4, true, {1, 2, 3, 4}},
      {"10,20", 1, false, {}},
      {"10", 2, false, {}},
      {"", 1, false, {}},
      {"abc", 1, false, {}},
      {"12abc", 1, false, {}},
      {"1,,2", 2, false, {}},
      {"nan", 1, false, {}},
      {"inf", 1, false, {}},
      {"1,2,", 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The 7s show whether a refused text left the output alone, even when some of its numbers were
    // readable.
    std::vector<double> out(c.count, 7.0);
    EXPECT_EQ(ParseParameterNumbers(c.text, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.values);
    } else {
      EXPECT_EQ(out, std::vector<double>(c.count, 7.0));
    }
  }
  double one[1];
  EXPECT_FALSE(ParseParameterNumbers(nullptr, one));
}

}  // namespace
}  // namespace orvo::robot
