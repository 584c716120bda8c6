// Labelling against a breadth-first oracle over the same neighbourhood, the cases that split
// connected regions under a plain equivalence overwrite, and the per-cluster statistics.
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vision/cluster_stats.h"
#include "vision/icluster.h"

namespace orvo::vision {
namespace {

using Mask = std::vector<std::uint8_t>;

Mask Parse(const std::vector<std::string>& rows) {
  Mask mask;
  for (const std::string& row : rows) {
    for (char c : row) mask.push_back(c == '#' ? 1 : 0);
  }
  return mask;
}

// p = (r, c) reaches an earlier q = (rq, cq) when q lies at most g rows up in the columns
// c - g - 1 .. c + g (in the same row: to the left, up to g + 1 columns away).
bool Linked(int r, int c, int rq, int cq, int g) {
  const int dr = r - rq;
  if (dr < 0 || dr > g) return false;
  if (dr == 0) return c - cq >= 1 && c - cq <= g + 1;
  return cq - c >= -g - 1 && cq - c <= g;
}

// Components by breadth-first search, numbered in the order of their first pixel.
std::vector<int> Oracle(int rows, int cols, const Mask& mask, int g, int* n) {
  std::vector<int> labels(mask.size(), 0);
  *n = 0;
  for (int start = 0; start < rows * cols; ++start) {
    if (!mask[start] || labels[start] != 0) continue;
    const int label = ++*n;
    std::queue<int> queue;
    queue.push(start);
    labels[start] = label;
    while (!queue.empty()) {
      const int p = queue.front();
      queue.pop();
      const int r = p / cols, c = p % cols;
      for (int rq = std::max(0, r - g); rq <= std::min(rows - 1, r + g); ++rq) {
        for (int cq = std::max(0, c - g - 1); cq <= std::min(cols - 1, c + g + 1); ++cq) {
          const int q = rq * cols + cq;
          if (!mask[q] || labels[q] != 0) continue;
          if (Linked(r, c, rq, cq, g) || Linked(rq, cq, r, c, g)) {
            labels[q] = label;
            queue.push(q);
          }
        }
      }
    }
  }
  return labels;
}

TEST(IclusterTest, MatchesTheBreadthFirstOracleOnRandomMasks) {
  for (int g : {0, 1, 2, 3}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      std::mt19937 random(seed * 17 + g);
      const int rows = 1 + random() % 30, cols = 1 + random() % 30;
      const int percent = 5 + random() % 50;
      Mask mask(static_cast<std::size_t>(rows) * cols);
      for (auto& m : mask) m = static_cast<int>(random() % 100) < percent ? 1 : 0;
      int n = -1, expectedN = -1;
      std::vector<int> labels(mask.size(), -5);
      ASSERT_EQ(icluster(rows, cols, mask.data(), g + 0.7, &n, labels.data()), 0);
      const std::vector<int> expected = Oracle(rows, cols, mask, g, &expectedN);
      ASSERT_EQ(n, expectedN) << "gap " << g << " seed " << seed;
      ASSERT_EQ(labels, expected) << "gap " << g << " seed " << seed;
    }
  }
}

TEST(IclusterTest, MergesThatMeetLateKeepOneLabel) {
  struct Case {
    std::vector<std::string> rows;
    int clusters;
  };
  const Case cases[] = {
      // A chain of merges in one row that a plain equivalence overwrite splits in two.
      {{"#..#..#", "..#..##"}, 1},
      // A U whose arms meet only at the bottom.
      {{"#...#", "#...#", "#...#", "#####"}, 1},
      // A W: three arms joined late, right to left.
      {{"#.#.#", "#.#.#", "#####"}, 1},
      {{"#", ".", "#"}, 2},  // two rows apart
      {{"#.#"}, 1},           // two columns apart in one row
      {{"#.", ".#"}, 1},      // diagonal
      {{"..", ".."}, 0},
  };
  for (const Case& c : cases) {
    const int rows = static_cast<int>(c.rows.size()), cols = static_cast<int>(c.rows[0].size());
    const Mask mask = Parse(c.rows);
    std::vector<int> labels(mask.size(), -1);
    int n = -1;
    ASSERT_EQ(icluster(rows, cols, mask.data(), 1.0, &n, labels.data()), 0);
    EXPECT_EQ(n, c.clusters) << c.rows[0];
    for (std::size_t i = 0; i < mask.size(); ++i) {
      EXPECT_EQ(labels[i] != 0, mask[i] != 0);
      if (mask[i] != 0) {
        EXPECT_LE(labels[i], n);
      }
    }
  }
}

TEST(IclusterTest, LevelFormAndScanOrderNumbering) {
  // Three blobs; the one whose first pixel comes first in the scan is 1.
  const std::vector<double> image = {0, 0, 0, 0, 0, 9, 9,
                                     3, 0, 0, 0, 0, 0, 0,
                                     3, 0, 0, 5, 5, 0, 0};
  std::vector<int> labels(image.size());
  int n = 0;
  ASSERT_EQ(icluster(3, 7, image.data(), 1.0, 1.0, &n, labels.data()), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(labels[5], 1);
  EXPECT_EQ(labels[7], 2);
  EXPECT_EQ(labels[17], 3);
  // The level is strict.
  ASSERT_EQ(icluster(3, 7, image.data(), 3.0, 1.0, &n, labels.data()), 0);
  EXPECT_EQ(n, 2);
}

TEST(ClusterStatsTest, ExtentMeanPeakAndScore) {
  const int rows = 8, cols = 10;
  std::vector<int> labels(rows * cols, 0);
  std::vector<double> image(rows * cols, 1.0);
  for (int r = 4; r <= 5; ++r) {
    for (int c = 6; c <= 7; ++c) labels[r * cols + c] = 1;
  }
  labels[1 * cols + 2] = 2;
  labels[3 * cols + 0] = 2;
  image[4 * cols + 7] = 4.0;
  image[5 * cols + 6] = 4.0;  // equal maximum later in the scan
  image[4 * cols + 6] = 4.0 * 4.0 / 1.0 / 4.0;

  int count[3], minRow[3], maxRow[3], minCol[3], maxCol[3];
  ASSERT_EQ(cluster_extent(rows, cols, labels.data(), 2, count, minRow, maxRow, minCol, maxCol), 0);
  EXPECT_EQ(count[1], 4);
  EXPECT_EQ(minRow[1], 4);
  EXPECT_EQ(maxCol[1], 7);
  EXPECT_EQ(count[2], 2);
  EXPECT_EQ(minCol[2], 0);
  EXPECT_EQ(maxCol[2], 2);
  EXPECT_EQ(maxRow[2], 3);

  double meanRow[3], meanCol[3];
  ASSERT_EQ(cluster_mean(rows, cols, labels.data(), 2, count, meanRow, meanCol), 0);
  EXPECT_EQ(meanRow[1], 4.5);
  EXPECT_EQ(meanCol[1], 6.5);
  EXPECT_EQ(meanRow[2], 2.0);

  double peak[3];
  int peakRow[3], peakCol[3];
  ASSERT_EQ(cluster_peak(rows, cols, image.data(), 2, labels.data(), peak, peakRow, peakCol), 0);
  EXPECT_EQ(peak[1], 4.0);
  EXPECT_EQ(peakRow[1], 4);  // the first of the equal maxima in the scan
  EXPECT_EQ(peakCol[1], 6);
  EXPECT_EQ(peak[0], -1e38);

  double score[3];
  ASSERT_EQ(icluster_score(rows, cols, image.data(), 2, labels.data(), score), 0);
  EXPECT_NEAR(score[1], std::pow(4.0 * 4.0 * 4.0 * 1.0, 0.25), 1e-9);
  EXPECT_NEAR(score[2], 1.0, 1e-9);
  EXPECT_TRUE(std::isnan(score[0]));
}

}  // namespace
}  // namespace orvo::vision
