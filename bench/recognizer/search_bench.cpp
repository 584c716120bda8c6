// Best-bin-first search: time per query and recall of the true nearest neighbour against brute
// force, at 100, 200 and 400 leaf checks, on real descriptors.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_images.h"
#include "engine_constants.h"
#include "engine_images.h"
#include "engine_state.h"
#include "entry_points.h"
#include "extract.h"
#include "kdtree.h"
#include "pool.h"

namespace orvo::bench {
namespace {

using recognizer::Engine;
using recognizer::kDescriptorLength;

using Descriptor = std::vector<std::uint8_t>;

// The descriptors are copied into vectors that own their bytes before either pool is freed. The
// feature list lives in POOL_IMAGE, so the walk over it has to end before the first
// RecognizerFreePool call.
std::vector<Descriptor> DescriptorsOf(const GreyImage& g) {
  RecognizerImage* image = ToEngine(g, POOL_CALLER);
  std::vector<Descriptor> out;
  for (RecognizerFeature* f = recognizer::ExtractKeypoints(*image, true, POOL_IMAGE); f; f = f->next) {
    out.emplace_back(f->descriptor, f->descriptor + kDescriptorLength);
  }
  RecognizerFreePool(POOL_IMAGE);
  RecognizerFreePool(POOL_CALLER);
  return out;
}

// Turns the image a quarter anticlockwise: pixel (r, c) goes to row cols - 1 - c, column r, and
// the result is in.rows wide. In an image of 2 rows by 3 columns, the top right pixel, index 2,
// lands at (3 - 1 - 2) * 2 + 0 = 0, the top left.
GreyImage QuarterTurn(const GreyImage& in) {
  GreyImage out{in.cols, in.rows, std::vector<std::uint8_t>(in.pixels.size())};
  for (int r = 0; r < in.rows; ++r) {
    for (int c = 0; c < in.cols; ++c) out.pixels[(in.cols - 1 - c) * in.rows + r] = in.pixels[r * in.cols + c];
  }
  return out;
}

// The three vectors run in parallel, one entry per query. The library features and their tree are
// not held here but in the engine's shared state, where both benchmarks read them.
struct SearchFixture {
  std::vector<Descriptor> queries;
  std::vector<unsigned> exactNearest;
  std::vector<bool> distinctive;  // the exact neighbour would vote: close, and clear of the second
  int libraryCount = 0;

  SearchFixture() {
    recognizer::testing::ResetEngine();
    RecognizerSetSearchParams(400, 0.1f);
    std::vector<Descriptor> library;
    for (const char* file : {"images/aero1.jpg", "images/graf1.png", "images/Blender_Suzanne1.jpg",
                             "images/box.png", "images/box_in_scene.png"}) {
      const GreyImage g = LoadGrey(file);
      for (const GreyImage& variant : {g, QuarterTurn(g), Reduce(g, 2)}) {
        // Extraction frees its own pools for each variant, so descriptors are gathered in ordinary
        // memory first and the engine's library is filled only after the last image.
        for (Descriptor& d : DescriptorsOf(variant)) library.push_back(std::move(d));
      }
    }
    for (const char* file : {"images/aero3.jpg", "images/graf3.png", "images/Blender_Suzanne2.jpg"}) {
      std::vector<Descriptor> d = DescriptorsOf(LoadGrey(file));
      // Takes at most 700 queries from an image, spread over a longer list: with 2100 descriptors
      // the indices are 0, 3, 6 and so on up to 2097.
      for (size_t i = 0; i < d.size() && i < 700; ++i) queries.push_back(d[i * d.size() / 700]);
    }
    for (const Descriptor& d : library) {
      // Features and descriptor bytes are allocated from POOL_LIBRARY because the engine's list
      // must outlive the local vector, which is gone when the constructor returns. Each feature is
      // put at the head, so the list runs in reverse order of the vector.
      auto* f = recognizer::PoolNew<RecognizerFeature>(POOL_LIBRARY);
      f->descriptor = recognizer::PoolNew<std::uint8_t>(POOL_LIBRARY, kDescriptorLength);
      std::copy(d.begin(), d.end(), f->descriptor);
      f->viewHead = f;
      f->next = Engine().libraryFeatures;
      Engine().libraryFeatures = f;
    }
    libraryCount = static_cast<int>(library.size());
    // BuildTree is handed no list, so the features must already be linked into the engine here.
    recognizer::BuildTree();
    for (const Descriptor& q : queries) {
      // Both start at the largest unsigned value, so the first real distance replaces best. A
      // library descriptor exactly as near as the best one fails the first test and becomes
      // second, which leaves best equal to second and the query not distinctive.
      unsigned best = ~0u;
      unsigned second = ~0u;
      for (const Descriptor& d : library) {
        const unsigned distance = recognizer::DescriptorDistance(q.data(), d.data());
        if (distance < best) {
          second = best;
          best = distance;
        } else if (distance < second) {
          second = distance;
        }
      }
      exactNearest.push_back(best);
      // The first limit is 104857.6. With best 80000 and second 100000 the query counts, as 80000
      // is below 81000; with second 98000 it does not, as the limit falls to 79380.
      distinctive.push_back(best <= 0.4 * 262144 && best < 0.81 * second);
    }
  }
};

// Built on the first call and shared by later runs. Both benchmarks call it ahead of their timed
// loop, so its cost stays out of the results.
SearchFixture& Fixture() {
  static SearchFixture fixture;
  return fixture;
}

void BM_SearchTwoNearest(benchmark::State& state) {
  SearchFixture& f = Fixture();
  const int checks = static_cast<int>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    // The index wraps around, so long runs cycle through the queries instead of timing one search
    // over and over.
    benchmark::DoNotOptimize(
        recognizer::SearchTwoNearest(Engine().treeRoot, f.queries[i++ % f.queries.size()].data(), checks));
  }
  int correct = 0;
  int distinctive = 0;
  int distinctiveCorrect = 0;
  for (size_t q = 0; q < f.queries.size(); ++q) {
    // Recall is measured in a second, untimed pass that visits each query once. It compares
    // distances, not features, so another descriptor at the same distance as the true nearest
    // counts as found.
    const bool found = recognizer::SearchTwoNearest(Engine().treeRoot, f.queries[q].data(), checks)
                           .nearestDistance == f.exactNearest[q];
    correct += found;
    distinctive += f.distinctive[q];
    distinctiveCorrect += found && f.distinctive[q];
  }
  // recall: the true nearest neighbour found, over all queries; recall_votes: over the queries
  // whose true neighbour would vote (the matches recognition lives on).
  state.counters["recall"] = static_cast<double>(correct) / f.queries.size();
  state.counters["recall_votes"] = static_cast<double>(distinctiveCorrect) / distinctive;
  state.counters["voting_queries"] = distinctive;
  state.counters["library"] = f.libraryCount;
  state.counters["queries"] = static_cast<double>(f.queries.size());
}
BENCHMARK(BM_SearchTwoNearest)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_BruteForceNearest(benchmark::State& state) {
  SearchFixture& f = Fixture();
  size_t i = 0;
  for (auto _ : state) {
    const std::uint8_t* q = f.queries[i++ % f.queries.size()].data();
    unsigned best = ~0u;
    // Walks the same features the tree was built from, in list order, and keeps only the nearest
    // distance, whereas the tree search looks for two neighbours.
    for (RecognizerFeature* k = Engine().libraryFeatures; k; k = k->next) {
      best = std::min(best, recognizer::DescriptorDistance(q, k->descriptor));
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["library"] = f.libraryCount;
}
BENCHMARK(BM_BruteForceNearest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::bench
