/*
 * Turns one input image into a list of levels, carrying b1 from each pass to the next; the images
 * come from the caller's pool and none is freed here.
 */
#include "pyramid.h"

#include "blur.h"
#include "gradients.h"
#include "image.h"
#include "image_ops.h"

namespace orvo::recognizer {

Pyramid BuildPyramid(const RecognizerImage& input, bool vectorPath, int pool) {
  Pyramid pyramid;
  RecognizerImage* b1 = CreateImage(input.rows, input.cols, pool);
  BlurImage(input, *b1, vectorPath);
  while (b1 != nullptr && b1->rows > kMinLevelSize && b1->cols > kMinLevelSize &&
         pyramid.levelCount < kMaxLevels) {
    RecognizerImage* b2 = CreateImage(b1->rows, b1->cols, pool);
    BlurImage(*b1, *b2, vectorPath);
    RecognizerImage* dog = SubtractImages(*b1, *b2, pool);
    RecognizerImage* next = ResampleTwoThirds(*b2, pool);
    const int level = pyramid.levelCount++;
    pyramid.levels[level] = {b1, b2, dog};
    // Has to follow the subtraction and the resampling, which read the blurred pixels this call
    // overwrites.
    if (level > 0) ComputeGradients(*b1, *b2, vectorPath);
    b1 = next;
  }
  return pyramid;
}

}  // namespace orvo::recognizer
