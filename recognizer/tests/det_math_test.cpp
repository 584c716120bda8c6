#include "det_math.h"

#include "angle_range.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orvo::recognizer {
namespace {

// A few units in the last place of `v` (at least of 1).
double Ulps(double v, double n = 4) {
  return n * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(v));
}

// The engine's own elementary functions agree with the C library to a few units in the last
// place over the ranges it uses (angles up to a few turns, exponents of weights and logs of
// scale ratios).
TEST(DetMathTest, AgreesWithTheCLibrary) {
  for (double x = -20.0; x <= 20.0; x += 0.0137) {
    EXPECT_NEAR(DetSin(x), std::sin(x), Ulps(1)) << x;
    EXPECT_NEAR(DetCos(x), std::cos(x), Ulps(1)) << x;
    EXPECT_NEAR(DetExp(x), std::exp(x), Ulps(std::exp(x))) << x;
  }
  for (double y = -3.0; y <= 3.0; y += 0.173) {
    for (double x = -3.0; x <= 3.0; x += 0.191) {
      EXPECT_NEAR(DetAtan2(y, x), std::atan2(y, x), Ulps(4)) << y << "," << x;
    }
  }
  for (double x = 1e-6; x < 1e6; x *= 1.37) EXPECT_NEAR(DetLog2(x), std::log2(x), Ulps(std::log2(x))) << x;
}

TEST(DetMathTest, SpecialArguments) {
  EXPECT_EQ(DetAtan2(0.0, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(DetAtan2(0.0, -1.0), M_PI);
  EXPECT_DOUBLE_EQ(DetAtan2(1.0, 0.0), M_PI / 2);
  EXPECT_DOUBLE_EQ(DetAtan2(-1.0, 0.0), -M_PI / 2);
  EXPECT_EQ(DetLog2(1.0), 0.0);
  EXPECT_EQ(DetLog2(8.0), 3.0);
  EXPECT_EQ(DetExp(0.0), 1.0);
  EXPECT_TRUE(std::isnan(DetLog2(-1.0)));
  EXPECT_TRUE(std::isnan(DetSin(INFINITY)));
  EXPECT_EQ(DetExp(-1000.0), 0.0);
}

// Within two turns of the range an angle takes the very steps of a loop of 2 pi additions (the
// bits keypoints and votes were computed with); beyond, it is reduced at once, however far.
TEST(AngleRangeTest, OneTurnWithoutLooping) {
  auto looped = [](double a, TurnEnd end) {
    while (a < 0.0) a += kTwoPi;
    while (end == TurnEnd::Open ? a >= kTwoPi : a > kTwoPi) a -= kTwoPi;
    return a;
  };
  for (double a = -4.0 * kPi + 1e-9; a < 4.0 * kPi; a += 0.0173) {
    EXPECT_EQ(IntoOneTurn(a, TurnEnd::Open), looped(a, TurnEnd::Open)) << a;
    EXPECT_EQ(IntoOneTurn(a, TurnEnd::Closed), looped(a, TurnEnd::Closed)) << a;
  }
  EXPECT_EQ(IntoOneTurn(kTwoPi, TurnEnd::Open), 0.0);
  EXPECT_EQ(IntoOneTurn(kTwoPi, TurnEnd::Closed), kTwoPi);
  for (double a : {1e15, -1e15, 1e300, -1e300, 9007199254740993.0, 1e10 + 0.5}) {
    const double r = IntoOneTurn(a, TurnEnd::Open);
    EXPECT_GE(r, 0.0) << a;
    EXPECT_LT(r, kTwoPi) << a;
  }
  for (double a : {std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(IntoOneTurn(a, TurnEnd::Closed), 0.0);
  }
}

}  // namespace
}  // namespace orvo::recognizer
