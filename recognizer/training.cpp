/*
 * Adds one image to the model library, either as a further view of a known model or as a new one.
 * TrainImage drives it: the image is cropped by the gradient of a shrunken copy, its keypoints are
 * extracted and matched, and ChooseBest puts the closest match in front. Matching comes before the
 * new keypoints enter the library list, so the image is not matched against itself. The lists,
 * counters and models sit in the shared engine state; view lists and tree are refreshed last, once
 * the new keypoints are linked in.
 */
#include "training.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "det_math.h"
#include "engine_state.h"
#include "extract.h"
#include "image.h"
#include "kdtree.h"
#include "library.h"
#include "matching.h"
#include "pool.h"

namespace orvo::recognizer {
namespace {

constexpr int kMidGrey = 16384;
constexpr int kMaxCandidates = 99;
constexpr double kMergeResidual = 0.04;

struct Margins {
  int left;
  int right;
  int top;
  int bottom;
};

// Margins of the small gradient image: columns from the left before the first textured one,
// columns right of the last, likewise rows; a side with no texture counts the whole extent.
Margins TextureMargins(const RecognizerImage& g) {
  // With no texture these values stay, so left + right is 2 * cols and CropToTexture rejects the
  // image.
  Margins m{g.cols, g.cols, g.rows, g.rows};
  int first = -1;
  int last = -1;
  int firstRow = -1;
  int lastRow = -1;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.cols; ++c) {
      if (g.pixels[r][c] < kTextureThreshold) continue;
      if (first < 0 || c < first) first = c;
      if (c > last) last = c;
      // Rows are scanned in rising order, so the first hit fixes the top and the latest hit the
      // bottom; columns restart in each row and need a minimum and a maximum.
      if (firstRow < 0) firstRow = r;
      lastRow = r;
    }
  }
  if (first >= 0) {
    m.left = first;
    m.right = g.cols - 1 - last;
    m.top = firstRow;
    m.bottom = g.rows - 1 - lastRow;
  }
  return m;
}

// The image shrunk by 3 and turned into gradient magnitudes; null when too small for that.
RecognizerImage* SmallGradientImage(const RecognizerImage& image) {
  const int rows = image.rows / 3;
  const int cols = image.cols / 3;
  // The gradient needs a neighbour below and one to the right, so a single row or column would
  // leave nothing.
  if (rows < 2 || cols < 2) return nullptr;
  RecognizerImage* small = CreateImage(rows, cols, POOL_IMAGE);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      int sum = 0;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) sum += image.pixels[3 * r + i][3 * c + j];
      }
      // Adding 4 before dividing by 9 rounds to nearest: a sum of 13 gives 1, a sum of 14 gives 2.
      small->pixels[r][c] = static_cast<std::int16_t>((sum + 4) / 9);
    }
  }
  // Works in place because a pixel reads itself, the one below and the one to its right, and the
  // last two are overwritten later in this order.
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < cols; ++c) {
      const long long p = small->pixels[r][c];
      const long long down = p - small->pixels[r + 1][c];
      const long long right = small->pixels[r][c + 1] - p;
      const auto m = static_cast<long long>(std::sqrt(static_cast<double>(down * down + right * right)));
      // Two full-scale differences give about 46340, which would not fit 16 bits.
      small->pixels[r][c] = static_cast<std::int16_t>(std::min(m, 32767LL));
    }
  }
  // The last row and column still hold block means, not gradients, so they are cut off.
  small->rows = rows - 1;
  small->cols = cols - 1;
  return small;
}

// Step 4: the candidates (matches with at least half the largest pair count, first 99) relinked
// with the one of smallest residual in front.
RecognizerMatch* ChooseBest(RecognizerMatch* list) {
  int most = 0;
  for (RecognizerMatch* m = list; m != nullptr; m = m->next) most = std::max(most, m->pairCount);
  RecognizerMatch* candidates[kMaxCandidates];
  int n = 0;
  for (RecognizerMatch* m = list; m != nullptr && n < kMaxCandidates; m = m->next) {
    // Doubling avoids halving an odd count: with most = 15, 8 pairs qualify and 7 do not. The
    // pointers are collected first because relinking overwrites next.
    if (2 * m->pairCount >= most) candidates[n++] = m;
  }
  if (n == 0) return nullptr;
  int best = 0;
  for (int i = 1; i < n; ++i) {
    if (candidates[i]->residual < candidates[best]->residual) best = i;
  }
  RecognizerMatch* head = candidates[best];
  RecognizerMatch* tail = head;
  for (int i = 0; i < n; ++i) {
    if (i == best) continue;
    tail->next = candidates[i];
    tail = candidates[i];
  }
  tail->next = nullptr;
  return head;
}

// Maps the image's keypoints into the frame of the model they are merged into.
void MergeIntoModel(RecognizerFeature* features, int count, const RecognizerMatch& match) {
  // Inverts the pose by subtracting the shift, turning by -angle and dividing by the scale. With
  // m0 = 0, m1 = 2 and shift (10, 20), the image point (10, 24) becomes the model point (2, 0).
  const double s = std::sqrt(static_cast<double>(match.m0) * match.m0 +
                             static_cast<double>(match.m1) * match.m1);
  const double phi = -DetAtan2(match.m1, match.m0);
  const double c = DetCos(phi) / s;
  const double n = DetSin(phi) / s;
  RecognizerFeature* f = features;
  for (int i = 0; i < count; ++i, f = f->next) {
    const double dr = f->row - match.tx;
    const double dc = f->col - match.ty;
    f->row = static_cast<float>(c * dr - n * dc);
    f->col = static_cast<float>(n * dr + c * dc);
    f->scale = static_cast<float>(f->scale * (1.0 / s));
    f->orientation = static_cast<float>(f->orientation + phi);
    f->model = match.model;
  }
}

RecognizerModel* NewModel(const RecognizerImage& image) {
  EngineState& engine = Engine();
  auto* model = PoolNew<RecognizerModel>(POOL_LIBRARY);
  model->id = engine.nextModelId++;
  model->tag = image.tag;
  model->rows = image.rows;
  model->cols = image.cols;
  model->next = engine.models;
  engine.models = model;
  return model;
}

}  // namespace

std::optional<CropBox> CropToTexture(RecognizerImage& image) {
  const RecognizerImage* g = SmallGradientImage(image);
  if (g == nullptr) return std::nullopt;
  const Margins m = TextureMargins(*g);
  // With some texture left + right is at most cols - 1, so this holds just when none was found.
  if (m.left + m.right >= g->cols || m.top + m.bottom >= g->rows) return std::nullopt;

  // Keeps one extra block at the left and top. For 300 columns the gradient image has 99; margins
  // of 10 and 9 keep columns 27 to 272. The bottom margin gives back up to nine rows.
  const int firstCol = std::max(3 * m.left - 3, 0);
  const int firstRow = std::max(3 * m.top - 3, 0);
  const int cols = image.cols - firstCol - std::max(3 * m.right, 0);
  const int rows = image.rows - firstRow - std::max(3 * m.bottom - 9, 0);
  if (rows < 1 || cols < 1) return std::nullopt;
  // The stride comes from the old width, and image.rows and image.cols change after the loop, so
  // the whole old area is overwritten, row padding included.
  const int stride = ImageRowStride(image.cols);
  for (int r = 0; r < image.rows; ++r) {
    std::int16_t* dst = image.pixels[r];
    if (r < rows) {
      const std::int16_t* src = image.pixels[r + firstRow] + firstCol;
      std::copy(src, src + cols, dst);  // moving left and up: never reads what it wrote
      std::fill(dst + cols, dst + stride, static_cast<std::int16_t>(kMidGrey));
    } else {
      std::fill(dst, dst + stride, static_cast<std::int16_t>(kMidGrey));
    }
  }
  image.rows = rows;
  image.cols = cols;
  return CropBox{firstRow, firstCol, rows, cols};
}

RecognizerMatch* TrainImage(RecognizerImage& image, bool doubling) {
  EngineState& engine = Engine();
  engine.imageFeatures = nullptr;
  engine.imageFeatureCount = 0;
  PoolFree(POOL_IMAGE);
  engine.libraryReady = true;
  if (!CropToTexture(image)) return nullptr;

  RecognizerFeature* features = ExtractKeypoints(image, doubling, POOL_LIBRARY);
  const int count = engine.imageFeatureCount;
  RecognizerMatch* best = nullptr;
  // With an empty library best stays null, and the image becomes a new model.
  if (engine.libraryFeatureCount > 0 && features != nullptr) {
    best = ChooseBest(MatchImage(features, image.rows, MatchMode::Training));
  }

  const RecognizerModel* bestModel = best ? best->model : nullptr;
  // The limit grows with the model's size in the image: a 200 by 300 model at pose scale 0.5
  // allows a residual of 6.
  if (best != nullptr &&
      best->residual <= kMergeResidual * bestModel->poseScale *
                            std::max(bestModel->rows, bestModel->cols)) {
    MergeIntoModel(features, count, *best);
  } else {
    RecognizerModel* model = NewModel(image);
    RecognizerFeature* f = features;
    for (int i = 0; i < count; ++i, f = f->next) f->model = model;
  }

  // Keypoints that paired with library keypoints become further views of them.
  for (RecognizerMatch* m = best; m != nullptr; m = m->next) {
    for (RecognizerPair* p = m->pairs; p != nullptr; p = p->next) {
      RecognizerFeature* k = p->imageFeature;
      // A keypoint moves only while it is alone in its own list, so the first match that pairs it
      // decides; the best match comes first.
      if (k->viewHead == k && k->viewNext == nullptr) k->viewHead = p->modelFeature->viewHead;
    }
  }
  // The image's keypoints go in front of the library list.
  if (count > 0) {
    RecognizerFeature* last = features;
    for (int i = 1; i < count; ++i) last = last->next;
    last->next = engine.libraryFeatures;
    engine.libraryFeatures = features;
    // last->next is now the old head of the library, so this loop stops after the new keypoints
    // and counts them for their models.
    for (RecognizerFeature* f = features; f != last->next; f = f->next) ++f->model->featureCount;
    engine.libraryFeatureCount += count;
  }
  RelinkViewLists();
  BuildTree();
  return best;
}

}  // namespace orvo::recognizer
