// The descriptor's vector kernels against the portable one: the same raw sums, bit for bit, for
// every orientation and for keypoints anywhere, borders included.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "descriptor.h"
#include "engine_constants.h"
#include "engine_images.h"
#include "pyramid.h"

namespace orvo::recognizer {
namespace {

class DescriptorKernelsTest : public testing::EngineTest {
 protected:
  // Random magnitudes (a third of them zero, a few negative, some near saturation) and
  // orientation bins.
  PyramidLevel RandomLevel(int rows, int cols, std::mt19937& random) {
    RecognizerImage* mag = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
    RecognizerImage* bins = testing::ConstantImage(rows, cols, 0, POOL_IMAGE);
    std::uniform_int_distribution<int> kind(0, 8);
    std::uniform_int_distribution<int> small(1, 400);
    std::uniform_int_distribution<int> large(20000, 32767);
    std::uniform_int_distribution<int> bin(0, kOrientationBins - 1);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const int k = kind(random);
        mag->pixels[r][c] = static_cast<std::int16_t>(
            k < 3 ? 0 : (k == 3 ? -small(random) : (k == 4 ? large(random) : small(random))));
        bins->pixels[r][c] = static_cast<std::int16_t>(bin(random));
      }
    }
    return PyramidLevel{mag, bins, nullptr};
  }

  // Every kernel the processor offers gives the portable kernel's bits at (row, col).
  static void ExpectSameSums(const PyramidLevel& level, int row, int col, int orientationBin) {
    double expected[kDescriptorLength];
    AccumulateDescriptor(level, row, col, orientationBin, DescriptorKernel::Portable, expected);
    for (DescriptorKernel kernel : {DescriptorKernel::Avx2, DescriptorKernel::Avx512}) {
      if (!DescriptorKernelAvailable(kernel)) continue;
      double values[kDescriptorLength];
      std::memset(values, 0xff, sizeof values);  // every element must be written
      AccumulateDescriptor(level, row, col, orientationBin, kernel, values);
      ASSERT_EQ(std::memcmp(values, expected, sizeof values), 0)
          << "kernel " << static_cast<int>(kernel) << " at (" << row << ", " << col
          << ") orientation " << orientationBin << " of a " << level.magnitude->rows << " x "
          << level.magnitude->cols << " level";
    }
  }
};

TEST_F(DescriptorKernelsTest, VectorKernelsGiveThePortableSumsBitForBit) {
  if (!DescriptorKernelAvailable(DescriptorKernel::Avx2)) {
    GTEST_SKIP() << "this processor has no vector descriptor kernel";
  }
  std::mt19937 random(37);
  // Levels smaller and larger than the 23 x 23 window, so that keypoints meet one border, two
  // opposite borders, or none.
  const int sizes[][2] = {{12, 9}, {23, 23}, {30, 41}, {64, 48}};
  for (const auto& size : sizes) {
    const PyramidLevel level = RandomLevel(size[0], size[1], random);
    for (int row = 0; row < size[0]; ++row) {
      for (int col = 0; col < size[1]; ++col) {
        ExpectSameSums(level, row, col, (row * 7 + col * 3) % kOrientationBins);
        if (HasFatalFailure()) return;
      }
    }
    // Every orientation at a corner, beside a border and in the middle.
    const int places[][2] = {{0, 0}, {size[0] - 1, size[1] / 2}, {size[0] / 2, size[1] / 2}};
    for (const auto& place : places) {
      for (int bin = 0; bin < kOrientationBins; ++bin) {
        ExpectSameSums(level, place[0], place[1], bin);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(DescriptorKernelsTest, ComputeDescriptorQuantisesThePortableSums) {
  std::mt19937 random(38);
  const PyramidLevel level = RandomLevel(40, 40, random);
  for (int bin = 0; bin < kOrientationBins; ++bin) {
    double values[kDescriptorLength];
    AccumulateDescriptor(level, 20, 20, bin, DescriptorKernel::Portable, values);
    std::uint8_t expected[kDescriptorLength];
    QuantizeDescriptor(values, 512.0, expected);
    std::uint8_t out[kDescriptorLength];
    ComputeDescriptor(level, 20, 20, bin, 512.0, out);
    ASSERT_EQ(std::memcmp(out, expected, sizeof out), 0) << "orientation " << bin;
  }
}

}  // namespace
}  // namespace orvo::recognizer
