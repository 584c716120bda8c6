#pragma once
// Drawing keypoints and match outlines as lines through the caller's callback.
//
// A keypoint (row r, column c, orientation t, scale s) is a square of side 10 s turned by t:
// with a = -5 s (cos t + sin t) and b = 5 s (cos t - sin t) its corners (r + a, c + b),
// (r - b, c + a), (r - a, c - b), (r + b, c - a) are joined in that order and back; then one line
// from the middle M of the first side to the keypoint (flag 0) or to the point 0.7 of the way
// from the keypoint to M (flag 1, a pair added while verifying a match). A match's outline is
// the model rectangle's corners (0, 0), (0, cols), (rows, cols), (rows, 0) mapped by its pose.
// Lines go out as (x = column, y = row), truncated toward zero; kind 0 outline, 1 keypoint.

#include "orvolib.h"

namespace orvo::recognizer {

struct LineSink {
  RecognizerLineCallback callback;
  void* user;
  void Line(double r0, double c0, double r1, double c1, int kind) const;
};

void DrawKeypoint(const RecognizerFeature& feature, int flag, const LineSink& sink);

// Draws one match; returns the number of lines drawn.
int DrawMatch(const RecognizerMatch& match, bool outlineOnly, const LineSink& sink);

}  // namespace orvo::recognizer
