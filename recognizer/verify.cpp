/*
 * Turns a cluster of keypoint pairs into a verified match or rejects it. VerifyCluster repeats a
 * cycle of fitting a pose, dropping pairs that disagree with it and adding image keypoints that
 * agree, until the list stops growing or the pass limit is reached; a probability test then
 * decides. The pair list is edited in place. The cycle also writes the pose scale and angle into
 * the model and a fresh engine stamp into paired keypoints, so these can change even when the
 * cluster is rejected.
 */
#include "verify.h"

#include <algorithm>
#include <cmath>

#include "det_math.h"
#include "engine_constants.h"
#include "engine_state.h"
#include "hough_votes.h"
#include "library.h"
#include "pool.h"

namespace orvo::recognizer {
namespace {

constexpr int kMaxFitPairs = 100;
constexpr int kMaxPasses = 4;
constexpr double kMaxOrientationError = kPi / 12.0;
constexpr double kProjectedRatioSquared = 0.95 * 0.95;
constexpr double kAcceptProbability = 0.95;
constexpr int kMinTrainingPairs = 15;

int CountPairs(const RecognizerPair* pairs) {
  int n = 0;
  for (; pairs != nullptr; pairs = pairs->next) ++n;
  return n;
}

// Solves the 4 x 4 system a x = b in place; false when singular.
bool Solve4(double a[4][4], double b[4], double x[4]) {
  double largest = 0.0;
  for (int i = 0; i < 4; ++i) largest = std::max(largest, std::fabs(a[i][i]));
  // The limit for a zero pivot is relative to the largest diagonal entry, because the entries grow
  // with the squared coordinates: 5e6 gives a limit of 5e-6.
  const double tiny = largest * 1e-12;
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    // Written as a negated comparison so that a NaN pivot counts as singular too.
    if (!(std::fabs(a[pivot][col]) > tiny)) return false;
    if (pivot != col) {
      // Swaps whole rows of four; the right side has to follow, or the equations would be mixed
      // up.
      std::swap(a[pivot], a[col]);
      std::swap(b[pivot], b[col]);
    }
    for (int r = col + 1; r < 4; ++r) {
      const double factor = a[r][col] / a[col][col];
      for (int c = col; c < 4; ++c) a[r][c] -= factor * a[col][c];
      b[r] -= factor * b[col];
    }
  }
  // Back substitution from the last row up, since row r needs the unknowns after it.
  for (int r = 3; r >= 0; --r) {
    double sum = b[r];
    for (int c = r + 1; c < 4; ++c) sum -= a[r][c] * x[c];
    x[r] = sum / a[r][r];
  }
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

double FoldAngle(double d) {  // |d| folded into [0, pi]
  // Taking whole turns off first lets unwrapped angles be compared: a difference of 350 degrees
  // folds to 10, and so does 370.
  d = std::fmod(std::fabs(d), kTwoPi);
  return d > kPi ? kTwoPi - d : d;
}

struct Box {
  double minRow = 1e10, minCol = 1e10, maxRow = 0.0, maxCol = 0.0;
  double Area() const { return (maxRow - minRow) * (maxCol - minCol); }
  bool StrictlyInside(double row, double col) const {
    return row > minRow && row < maxRow && col > minCol && col < maxCol;
  }
};

// Gives the upright box around the four mapped corners. A rotated model fills just part of it: a
// 100 by 100 model turned by 45 degrees at scale 1 spans a box of area 20000.
Box ProjectModel(const RecognizerModel& model, const Pose& pose) {
  const double corners[4][2] = {
      {0, 0}, {0, static_cast<double>(model.cols)}, {static_cast<double>(model.rows),
      static_cast<double>(model.cols)}, {static_cast<double>(model.rows), 0}};
  Box box;
  for (const auto& c : corners) {
    double r;
    double k;
    pose.Map(c[0], c[1], &r, &k);
    box.minRow = std::min(box.minRow, r);
    box.maxRow = std::max(box.maxRow, r);
    box.minCol = std::min(box.minCol, k);
    box.maxCol = std::max(box.maxCol, k);
  }
  return box;
}

// Removes the pairs that disagree with the pose; returns how many were removed.
int RemoveOutliers(RecognizerPair** pairs, const Pose& pose, double modelSize, double tolerance) {
  int removed = 0;
  // Pointing at the link instead of the pair lets the head be removed like the others. After a
  // removal the link stays put, so the pair that moved up is tested next.
  RecognizerPair** link = pairs;
  while (*link != nullptr) {
    RecognizerPair* p = *link;
    if (PairFitsPose(*p->imageFeature, *p->modelFeature, pose, modelSize, tolerance)) {
      link = &p->next;
    } else {
      *link = p->next;
      ++removed;
    }
  }
  return removed;
}

bool ViewListInPairs(const RecognizerPair* pairs, const RecognizerFeature* head) {
  for (; pairs != nullptr; pairs = pairs->next) {
    if (pairs->modelFeature->viewHead == head) return true;
  }
  return false;
}

// The library keypoint of `model` that `k`'s nearest neighbour stands for: the neighbour itself
// or the first member of its view list that belongs to the model.
RecognizerFeature* ModelKeypointFor(const RecognizerFeature& k, const RecognizerModel* model) {
  // The keypoint must have a nearest neighbour here, as it is dereferenced at once.
  RecognizerFeature* n = k.nearest;
  if (n->model == model) return n;
  for (RecognizerFeature* m = n->viewHead; m != nullptr; m = m->viewNext) {
    if (m->model == model) return m;
  }
  return nullptr;
}

struct Projection {
  bool failed = false;
  double expected = 0.0;  // keypoints the model is expected to cover
};

// Projects the model, counts the image keypoints inside, and adds the ones that match this
// model and fit the pose as new pairs (flag 1) at the front of the list.
Projection ExtendByProjection(RecognizerPair** pairs, const RecognizerModel& model, const Pose& pose,
                              const MatchParams& params, RecognizerFeature* imageFeatures) {
  Projection result;
  const Box box = ProjectModel(model, pose);
  const double area = box.Area();
  // The negated form makes a NaN area fail as well, and the area is a divisor below.
  if (!(area > 0.0) || !std::isfinite(area)) {
    result.failed = true;  // a degenerate pose covers nothing
    return result;
  }
  EngineState& engine = Engine();
  // A new stamp value makes marks from earlier calls stale without clearing them; keypoints
  // already paired carry it and are skipped below.
  const int stamp = ++engine.stamp;
  for (RecognizerPair* p = *pairs; p != nullptr; p = p->next) p->imageFeature->stamp = stamp;
  const double modelSize = std::max(model.rows, model.cols);
  int inBox = 0;
  int usedElsewhere = 0;
  for (RecognizerFeature* k = imageFeatures; k != nullptr; k = k->next) {
    if (!box.StrictlyInside(k->row, k->col)) continue;
    // Counted before the tests, so paired and unsuitable keypoints belong to the density used for
    // the expected count.
    ++inBox;
    if (k->stamp == stamp) continue;
    if (!PassesNeighbourTest(*k, kProjectedRatioSquared)) continue;
    RecognizerFeature* m = ModelKeypointFor(*k, &model);
    if (m == nullptr) continue;
    if (!PairFitsPose(*k, *m, pose, modelSize, params.locationTolerance)) continue;
    if (k->used) {
      ++usedElsewhere;
      continue;
    }
    // The list searched includes pairs added in this loop, so of several image keypoints that lead
    // to one view list the first gets the pair.
    if (ViewListInPairs(*pairs, m->viewHead)) continue;
    auto* pair = PoolNew<RecognizerPair>(POOL_IMAGE);
    pair->imageFeature = k;
    pair->modelFeature = m;
    pair->flag = 1;
    pair->next = *pairs;
    *pairs = pair;
  }
  // Each fitting keypoint that is already used demands five pairs: two of them need at least 10
  // pairs in the list.
  if (usedElsewhere >= 1 && CountPairs(*pairs) < 5 * usedElsewhere) result.failed = true;
  const double scale = pose.Scale();
  // Keypoint density in the box times the model's projected area. For the 45 degree example, 40
  // keypoints in the box give an expected 20.
  result.expected = model.rows * static_cast<double>(model.cols) * scale * scale * inBox / area;
  return result;
}

double Residual(const RecognizerPair* pairs, int n, const Pose& pose) {
  double sum = 0.0;
  for (const RecognizerPair* p = pairs; p != nullptr; p = p->next) {
    double r;
    double c;
    pose.Map(p->modelFeature->row, p->modelFeature->col, &r, &c);
    const double dr = r - p->imageFeature->row;
    const double dc = c - p->imageFeature->col;
    sum += dr * dr + dc * dc;
  }
  // Two equations per pair less four pose values leave 2 * (n - 2) degrees of freedom, hence the
  // divisor; n must exceed 2. A sum of 16 over 6 pairs gives 2.
  return std::sqrt(sum / (n - 2));
}

}  // namespace

double Pose::Scale() const { return std::sqrt(m0 * m0 + m1 * m1); }
double Pose::Angle() const { return DetAtan2(m1, m0); }

void Pose::Map(double row, double col, double* outRow, double* outCol) const {
  *outRow = m0 * row - m1 * col + tx;
  *outCol = m1 * row + m0 * col + ty;
}

bool FitPose(const RecognizerPair* pairs, Pose* pose) {
  double ata[4][4] = {};
  double atb[4] = {};
  int used = 0;
  // Pairs after the hundredth have no influence. ExtendByProjection adds at the front, so its
  // pairs are among the first to be fitted.
  for (const RecognizerPair* p = pairs; p != nullptr && used < kMaxFitPairs; p = p->next, ++used) {
    const double r = p->modelFeature->row;
    const double c = p->modelFeature->col;
    // The unknowns are m0, m1, tx and ty, and the two rows are Pose::Map written as linear
    // equations in them.
    const double rows[2][4] = {{r, -c, 1.0, 0.0}, {c, r, 0.0, 1.0}};
    const double rhs[2] = {p->imageFeature->row, p->imageFeature->col};
    for (int e = 0; e < 2; ++e) {
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) ata[i][j] += rows[e][i] * rows[e][j];
        atb[i] += rows[e][i] * rhs[e];
      }
    }
  }
  double x[4];
  // On failure the caller's pose keeps its old value.
  if (!Solve4(ata, atb, x)) return false;
  *pose = {x[0], x[1], x[2], x[3]};
  return true;
}

bool PairFitsPose(const RecognizerFeature& image, const RecognizerFeature& model, const Pose& pose,
                  double modelSize, double tolerance) {
  const double scale = pose.Scale();
  if (FoldAngle(model.orientation + pose.Angle() - image.orientation) > kMaxOrientationError) {
    return false;
  }
  // The model keypoint's size as it should appear, over the size seen. Scale 4 under a pose scale
  // of 0.5 gives 2; an image scale of 3 passes with 0.67, one of 5 fails with 0.4.
  const double ratio = model.scale * scale / image.scale;
  if (!(ratio >= 0.5 && ratio <= 2.0)) return false;
  double r;
  double c;
  pose.Map(model.row, model.col, &r, &c);
  const double dr = r - image.row;
  const double dc = c - image.col;
  // For model size 200, pose scale 0.5 and tolerance 0.1 the limit is 11 pixels; the added 1 keeps
  // some room for small models.
  return std::sqrt(dr * dr + dc * dc) <= modelSize * scale * tolerance + 1.0;
}

double FalseMatchProbability(int n, int N, double p) {
  // Tested before N, so more than 15 pairs get this value even when fewer keypoints were expected.
  if (n > 15) return 1e-10;
  if (N < n || n < 0) return 0.0;
  if (p <= 0.0) return n == 0 ? 1.0 : 0.0;
  if (p >= 1.0) return 1.0;
  // First term C(N, n) p^n (1-p)^(N-n), in logarithms; the next from the previous.
  double logTerm = 0.0;
  // The product of (N - i) / (i + 1) is the binomial coefficient: for N = 4 and n = 2 it is 4 *
  // 1.5 = 6. Summing logarithms keeps tiny powers of p from underflowing on the way.
  for (int i = 0; i < n; ++i) logTerm += DetLog2(static_cast<double>(N - i) / (i + 1));
  logTerm += n * DetLog2(p) + (N - n) * DetLog2(1.0 - p);
  double term = DetExp(logTerm * 0.69314718055994530942);
  double sum = 0.0;
  for (int j = n; j <= N; ++j) {
    sum += term;
    if (term < 0.01 * sum) break;
    // With N = 4, n = 2 and p = 0.5 the terms are 0.375, 0.25 and 0.0625, in sum 0.6875.
    term = term * (N - j) / (j + 1) * p / (1.0 - p);
  }
  return sum;
}

bool PassesProbabilityTest(const RecognizerPair* pairs, int n, double expected,
                           const RecognizerModel& model, const MatchParams& params) {
  if (params.training && n < kMinTrainingPairs) return false;
  double inverseLengths = 0.0;
  for (const RecognizerPair* p = pairs; p != nullptr; p = p->next) {
    // A model keypoint with four views adds a quarter. If no pair has further views q is 1; 15
    // pairs with four views each give 16 / 4.75, about 3.4, which raises the chance of an
    // accidental hit.
    inverseLengths += 1.0 / ViewListLength(p->modelFeature);
  }
  const double q = (n + 1) / (1.0 + inverseLengths);
  const int total = std::max(Engine().libraryFeatureCount, 1);
  const double tolerance = params.locationTolerance;
  const double p = std::min(1.0, q * model.featureCount / total) * (1.0 / 12.0) * tolerance *
                   tolerance * 4.0 * 0.5;
  // Clamped before the cast, since converting a double outside the int range is undefined.
  const double expectedCount =
      std::isfinite(expected) ? std::floor(std::clamp(expected, 0.0, 2147483647.0)) : 0.0;
  const double falseMatch = FalseMatchProbability(n, static_cast<int>(expectedCount), p);
  if (!(falseMatch > 0.0)) return false;  // fewer keypoints expected than paired: no number
  const double c = 0.01 / (0.99 * falseMatch);
  // Passing needs c above 19, that is a false match chance below about 0.00053.
  return c / (c + 1.0) > kAcceptProbability;
}

RecognizerMatch* VerifyCluster(RecognizerPair* pairs, const MatchParams& params,
                               RecognizerFeature* imageFeatures) {
  // The first pair names the model for the whole cluster, so the list must not be empty.
  RecognizerModel& model = *pairs->modelFeature->model;
  const double modelSize = std::max(model.rows, model.cols);
  Pose pose;
  Projection projection;
  for (int pass = 1;; ++pass) {
    // fit the pose
    if (!FitPose(pairs, &pose)) return nullptr;
    model.poseScale = static_cast<float>(pose.Scale());
    model.poseAngle = static_cast<float>(pose.Angle());
    // remove outliers
    const int removed = RemoveOutliers(&pairs, pose, modelSize, params.locationTolerance);
    const int remaining = CountPairs(pairs);
    // More pairs removed than kept means the pose did not describe the cluster: of 12 pairs,
    // losing 7 rejects it.
    if (remaining < params.minimum || removed > remaining) return nullptr;
    if (removed > 0) {
      // The first fit was still pulled by the outliers, so the pose is solved again before it is
      // used to look for more keypoints.
      if (!FitPose(pairs, &pose)) return nullptr;
      model.poseScale = static_cast<float>(pose.Scale());
      model.poseAngle = static_cast<float>(pose.Angle());
    }
    // project the model and add the keypoints that agree
    projection = ExtendByProjection(&pairs, model, pose, params, imageFeatures);
    if (projection.failed) return nullptr;
    // An unchanged count means nothing was added and another pass would bring nothing new.
    // Otherwise the next pass fits the pose to the longer list and tests the added pairs again.
    if (CountPairs(pairs) == remaining || pass >= kMaxPasses) break;
  }
  const int n = CountPairs(pairs);
  if (!PassesProbabilityTest(pairs, n, projection.expected, model, params)) return nullptr;

  // Allocated after the last test, so a rejected cluster leaves no match behind in the pool.
  auto* match = PoolNew<RecognizerMatch>(POOL_IMAGE);
  match->pairs = pairs;
  match->pairCount = n;
  match->residual = static_cast<float>(Residual(pairs, n, pose));
  match->model = pairs->modelFeature->model;
  match->m0 = static_cast<float>(pose.m0);
  match->m1 = static_cast<float>(pose.m1);
  match->tx = static_cast<float>(pose.tx);
  match->ty = static_cast<float>(pose.ty);
  return match;
}

}  // namespace orvo::recognizer
