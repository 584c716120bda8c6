#pragma once
// Test helpers: engine images made from fixture files and from each other.

#include <string>

#include <gtest/gtest.h>

#include "image_files.h"
#include "orvolib.h"

namespace orvo::recognizer::testing {

// Puts the engine back to its start-up state: every pool freed, library empty, defaults.
void ResetEngine();

// Base of the engine's test fixtures: every test starts and ends with an empty engine.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
};

// Grey value of an RGB pixel as the program computes it: 38 R + 75 G + 15 B (grey * 128).
int EngineGrey(const std::uint8_t* rgb);

// The fixture as an engine image in `pool` (top row first); null when the file cannot be read.
RecognizerImage* LoadEngineImage(const std::string& relativePath, int pool);

// A copy of the rows x cols block of `in` at (row, col), in `pool`.
RecognizerImage* CopyBlock(const RecognizerImage& in, int row, int col, int rows, int cols,
                           int pool);

// An engine image in `pool` filled with `value`.
RecognizerImage* ConstantImage(int rows, int cols, int value, int pool);

// The image turned by exactly 90 degrees counterclockwise: source (r, c) lands at
// (cols - 1 - c, r) of a cols x rows image.
RecognizerImage* RotateQuarterTurn(const RecognizerImage& in, int pool);

// A similarity warp with bilinear sampling: the output pixel (r, c) samples the source at
// the model point mapped back from the image, where model -> image is
//   row' = m0 row - m1 col + tx,  col' = m1 row + m0 col + ty   (the engine's pose form).
// Pixels that fall outside the source are mid grey.
RecognizerImage* WarpSimilarity(const RecognizerImage& in, int outRows, int outCols, double m0,
                                double m1, double tx, double ty, int pool);

}  // namespace orvo::recognizer::testing
