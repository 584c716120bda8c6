/*
 * Turns keypoints and match poses into line segments for the caller. DrawMatch maps the model
 * rectangle through the pose, sends its four sides, then hands the pairs' image keypoints to
 * DrawKeypoint. Both end in LineSink::Line, where row and column are swapped into x and y and
 * truncated, so all geometry before it stays in double precision.
 */
#include "drawing.h"

#include <cmath>

#include "safe_convert.h"

namespace orvo::recognizer {

void LineSink::Line(double r0, double c0, double r1, double c1, int kind) const {
  // With a null callback nothing is drawn, yet DrawMatch still counts the lines.
  if (callback == nullptr) return;
  callback(user, TruncToInt(c0), TruncToInt(r0), TruncToInt(c1), TruncToInt(r1), kind);
}

void DrawKeypoint(const RecognizerFeature& feature, int flag, const LineSink& sink) {
  const double r = feature.row;
  const double c = feature.col;
  const double s = feature.scale;
  const double t = feature.orientation;
  // For t = 0 and s = 1, a is -5 and b is 5: the first side runs from (r - 5, c + 5) to (r - 5, c
  // - 5), and its middle is (r - 5, c).
  const double a = -5.0 * s * (std::cos(t) + std::sin(t));
  const double b = 5.0 * s * (std::cos(t) - std::sin(t));
  const double corners[4][2] = {{r + a, c + b}, {r - b, c + a}, {r - a, c - b}, {r + b, c - a}};
  for (int k = 0; k < 4; ++k) {
    const double* p = corners[k];
    const double* q = corners[(k + 1) % 4];
    sink.Line(p[0], p[1], q[0], q[1], 1);
  }
  const double midRow = (corners[0][0] + corners[1][0]) / 2.0;
  const double midCol = (corners[0][1] + corners[1][1]) / 2.0;
  if (flag == 0) {
    sink.Line(midRow, midCol, r, c, 1);
  } else {
    // With the middle at r - 5 this line stops at r - 3.5, so a gap to the keypoint tells these
    // pairs apart.
    sink.Line(midRow, midCol, r + 0.7 * (midRow - r), c + 0.7 * (midCol - c), 1);
  }
}

int DrawMatch(const RecognizerMatch& match, bool outlineOnly, const LineSink& sink) {
  const RecognizerModel* model = match.model;
  // Without a model the rectangle shrinks to the point (tx, ty); its four lines are still sent and
  // counted.
  const double rows = model ? model->rows : 0;
  const double cols = model ? model->cols : 0;
  const double corners[4][2] = {{0, 0}, {0, cols}, {rows, cols}, {rows, 0}};
  double mapped[4][2];
  for (int k = 0; k < 4; ++k) {
    const double row = corners[k][0];
    const double col = corners[k][1];
    // m0 and m1 hold rotation and scale together: m0 = 0, m1 = 1 takes (row, col) to (tx - col, ty
    // + row).
    mapped[k][0] = match.m0 * row - match.m1 * col + match.tx;
    mapped[k][1] = match.m1 * row + match.m0 * col + match.ty;
  }
  int lines = 0;
  for (int k = 0; k < 4; ++k) {
    const double* p = mapped[k];
    const double* q = mapped[(k + 1) % 4];
    sink.Line(p[0], p[1], q[0], q[1], 0);
    ++lines;
  }
  if (outlineOnly) return lines;
  for (const RecognizerPair* pair = match.pairs; pair != nullptr; pair = pair->next) {
    if (pair->imageFeature == nullptr) continue;
    DrawKeypoint(*pair->imageFeature, pair->flag, sink);
    // Four sides and one pointer line; keep this equal to what DrawKeypoint sends.
    lines += 5;
  }
  return lines;
}

}  // namespace orvo::recognizer
