/*
 * Finds how far the floor is free in a camera frame and turns that into a steering command. For
 * each enabled channel, ProcessFrame has an intensity image turned into a mask of strongly
 * textured pixels and a free range per column; the masks are then combined into votes, which
 * FreeRanges sums over a left, middle and right zone for DecideSteering. Working buffers live as
 * long as the frame size stays the same, and a failure releases them. Settings and the steering
 * result have separate locks, so changing a setting does not wait for a result to be read.
 */
#include "vision/obstacle_detector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "vision/local_stats.h"
#include "vision/mat_kernels.h"

namespace orvo::vision {
namespace {

// The order in which the profiles are drawn: later colours cover earlier ones.
constexpr std::array<int, ObstacleDetector::kChannels> kDrawOrder = {0, 5, 4, 1, 2, 3};

struct Decision {
  const char* word;
  double speed;  // [cm/s]
  double turn;   // [deg/s], positive to the left
};

}  // namespace

ObstacleDetector* ObstacleDetector::Instance() {
  static ObstacleDetector instance;
  return &instance;
}

ObstacleDetector::ObstacleDetector() {
  // Both arrays are indexed by channel. Channel 0 alone is on at the start, as after
  // UseIntensityMethod, but the other channels already have their tolerances for when they are
  // enabled.
  m_settings.enabled = {true, false, false, false, false, false};
  m_settings.tolerance = {5.0, 3.0, 3.0, 3.0, 5.0, 5.0};
}

ObstacleDetector::~ObstacleDetector() = default;

// ---- settings ------------------------------------------------------------------------------

void ObstacleDetector::UseColorMethod() {
  std::lock_guard lock(m_settingsLock);
  m_settings.enabled = {true, false, false, false, true, true};
}

void ObstacleDetector::UseIntensityMethod() {
  std::lock_guard lock(m_settingsLock);
  m_settings.enabled = {true, false, false, false, false, false};
}

void ObstacleDetector::SetTolerance(double tolerance) {
  std::lock_guard lock(m_settingsLock);
  // Replaces the differing start values of all channels with one number, which is why GetTolerance
  // can answer from channel 0 after this call.
  m_settings.tolerance.fill(tolerance);
}

double ObstacleDetector::GetTolerance() const {
  std::lock_guard lock(m_settingsLock);
  return m_settings.tolerance[0];
}

void ObstacleDetector::SetCalibration(double j0, double j1, double k0, double k1) {
  std::lock_guard lock(m_settingsLock);
  m_settings.calibration = {j0, j1, k0, k1};
}

void ObstacleDetector::GetCalibration(double* j0, double* j1, double* k0, double* k1) const {
  std::lock_guard lock(m_settingsLock);
  *j0 = m_settings.calibration.j0;
  *j1 = m_settings.calibration.j1;
  *k0 = m_settings.calibration.k0;
  *k1 = m_settings.calibration.k1;
}

// The flag is just stored for those who ask; ProcessFrame computes the steering result whether it
// is set or not.
void ObstacleDetector::SetAvoidanceEnabled(bool enabled) { m_avoidanceEnabled.store(enabled); }

bool ObstacleDetector::IsAvoidanceEnabled() const { return m_avoidanceEnabled.load(); }

// A copy taken under the lock gives the whole frame one consistent set of settings and leaves the
// lock free during the slow image work. A change made meanwhile counts from the next frame.
ObstacleDetector::Settings ObstacleDetector::Snapshot() const {
  std::lock_guard lock(m_settingsLock);
  return m_settings;
}

// ---- the steering result ---------------------------------------------------------------------

bool ObstacleDetector::GetSteering(double* speed, double* turn) const {
  std::lock_guard lock(m_mutex);
  *speed = m_speed;
  *turn = m_turn;
  // True for LEFT, RIGHT and SPIN alike, that is, whenever the robot should not simply go ahead.
  // Speed and turn are written in either case.
  return std::string_view(m_word) != "FORWARD";
}

std::string ObstacleDetector::GetSteeringWord() const {
  std::lock_guard lock(m_mutex);
  return m_word;
}

const int* ObstacleDetector::RangeProfile(int channel) const {
  // The result points into the live buffer of m_width entries: the next frame may overwrite it and
  // a frame of another size releases it. Null until the channel has been computed at the current
  // size.
  if (channel < 0 || channel >= kChannels || !m_profileValid[channel]) return nullptr;
  return m_profiles[channel].get();
}

// ---- per frame -------------------------------------------------------------------------------

void ObstacleDetector::ProcessFrame(const FrameView* frame, bool draw) {
  // Frames too small for the texture window are skipped: no box sum fits them.
  if (frame == nullptr || !frame->Valid() || frame->width < kWindow ||
      frame->height < kWindow) {
    return;
  }
  // Must come before the m_view test: Release clears the view, which makes the next line allocate
  // for the new size.
  if (m_width != 0 && (frame->width != m_width || frame->height != m_height)) Release();
  if (m_view == nullptr && !Allocate(frame->width, frame->height, frame->stride)) return;
  // The view object is reused and merely pointed at the new pixels. The stride is set again
  // because the size test above does not cover it.
  m_view->data = frame->bits;
  m_view->stride = frame->stride;

  const Settings settings = Snapshot();
  if (!ComputeRanges(settings, m_votes.get())) {
    // What failed to allocate is tried again with the next frame.
    Release();
    return;
  }
  double speed = 0.0, turn = 0.0;
  DecideSteering(settings.calibration, m_votes.get(), &speed, &turn);
  // Drawing comes last because it writes into the same pixels that the view reads; done earlier,
  // the coloured marks would be taken for texture.
  if (draw) DrawProfiles(settings, *frame);
}

bool ObstacleDetector::Allocate(int width, int height, int stride) {
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  m_width = width;
  m_height = height;
  m_view = std::make_unique<RgbImage>(width, height, stride);
  m_votes = alloc_buffer<double>(n, true, "ProcessFrame", "votes");
  if (!m_votes) {
    Release();
    return false;
  }
  return true;
}

// Leaves the steering word, speed and turn alone, so the last decision stays readable. The valid
// flags must be cleared along with the profiles, or RangeProfile would vouch for buffers that are
// gone.
void ObstacleDetector::Release() {
  m_width = m_height = 0;
  m_view.reset();
  m_votes.reset();
  for (auto& image : m_intensity) image.reset();
  for (auto& image : m_channelImage) image.reset();
  for (auto& profile : m_profiles) profile.reset();
  m_profileValid.fill(false);
  m_scratch.reset();
  m_rowSums.reset();
  m_squares.reset();
}

bool ObstacleDetector::ComputeRanges(const Settings& settings, double* votes) {
  const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  // m_scratch is allocated last and so marks the whole set as complete. Any new working buffer has
  // to be allocated before it, or a failure could go unnoticed on the next frame.
  if (!m_scratch) {
    // The working images, once per frame size.
    for (int i = 0; i < kChannels; ++i) {
      m_profiles[i] = alloc_buffer<int>(static_cast<std::size_t>(m_width), false,
                                        "ComputeRanges", "profile");
      m_channelImage[i] = alloc_buffer<double>(n, true, "ComputeRanges", "sigma");
      m_intensity[i] = alloc_buffer<double>(n, false, "GetIntensity", "I");
      if (!m_profiles[i] || !m_channelImage[i] || !m_intensity[i]) return false;
    }
    m_rowSums = alloc_buffer<double>(n, true, "ComputeRanges", "sigma");
    m_squares = alloc_buffer<double>(n, true, "ComputeRanges", "sigma");
    m_scratch = alloc_buffer<double>(n, true, "ComputeRanges", "sigma");
    if (!m_rowSums || !m_squares || !m_scratch) {
      m_scratch.reset();
      return false;
    }
  }
  std::vector<const double*> voters;
  for (int channel = 0; channel < kChannels; ++channel) {
    if (!settings.enabled[channel]) continue;
    // Channel i works on the intensity image of mode i; modes that no channel uses are not
    // converted.
    m_view->GetIntensity(channel, m_intensity[channel].get());
    // Channels share the scratch, row-sum and square buffers, so they must run one after another;
    // only the mask in m_channelImage survives for the vote.
    if (!ComputeChannel(channel, settings.tolerance[channel])) return false;
    voters.push_back(m_channelImage[channel].get());
  }
  m_view->CountVotes(voters, votes);
  return true;
}

// One channel: deviation image, threshold at tolerance x the median deviation, pruning, and
// the per-column free range.
bool ObstacleDetector::ComputeChannel(int channel, double tolerance) {
  const int w = m_width, h = m_height;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Two buffers change roles: sigma first holds the deviations and at the end the pruned mask,
  // while scratch holds in turn a by-product of the deviation step, the copy for the median and
  // the unpruned mask.
  double* sigma = m_channelImage[channel].get();
  double* scratch = m_scratch.get();
  if (mu_sigma_image_scratch(h, w, m_intensity[channel].get(), kWindow, kWindow, 0.0, scratch,
                             sigma, m_rowSums.get(), m_squares.get()) != 0) {
    return false;
  }
  // nth_element reorders its input, so it works on a copy; sigma must keep its pixel positions for
  // the threshold.
  std::copy(sigma, sigma + n, scratch);
  const int count = static_cast<int>(n);
  // Takes the lower median without a full sort: position 2 of 5 values, position 1 of 4. With a
  // median of 2.0 and a tolerance of 5.0, deviations from 10.0 upwards are marked.
  std::nth_element(scratch, scratch + (count - 1) / 2, scratch + count);
  const double median = scratch[(count - 1) / 2];
  int marked = 0;
  mat_thr(h, w, sigma, median * tolerance, kGreaterEqual, scratch, &marked);
  if (prune_isolated_scratch(h, w, scratch, kWindow, kWindow, kPruneMinimum, sigma,
                             m_rowSums.get()) != 0) {
    return false;
  }
  RgbImage::ColumnFreeRange(sigma, w, h, m_profiles[channel].get());
  m_profileValid[channel] = true;
  return true;
}

// ---- steering --------------------------------------------------------------------------------

ObstacleDetector::Ranges ObstacleDetector::FreeRanges(const Calibration& calibration,
                                                      const double* votes) const {
  const int W = m_width, H = m_height;
  // The zone borders are straight lines given as shares of the width, j0 and k0 at the top row, j1
  // and k1 at the bottom. With W 320, H 241, j0 0.4 and j1 0.1, dJ is -0.4 and the left border
  // runs from column 128 at y 0 over 80 at y 120 to 32 at y 240.
  const double dJ = W * (calibration.j1 - calibration.j0) / (H - 1);
  const double dK = W * (calibration.k1 - calibration.k0) / (H - 1);
  // The budgets grow with the picture area, so the same share of votes stops a zone at any
  // resolution.
  const long middleBudget = static_cast<long>(static_cast<double>(W) * H * kMiddleVoteFactor);
  const long sideBudget = static_cast<long>(static_cast<double>(W) * H * kSideVoteFactor);
  // Accumulated from the bottom row; a range is found at the first row whose total exceeds
  // the budget.
  long left = 0, middle = 0, right = 0;
  // H means that the budget was never exceeded. A found range lies within 0 .. H - 1, so H cannot
  // be mistaken for one.
  Ranges ranges{H, H, H};
  for (int y = H - 1; y >= 0; --y) {
    const int xl = std::clamp(static_cast<int>(std::floor(W * calibration.j0 + y * dJ + 0.5)), 0, W);
    // The right border stops at W - 1 because the middle loop reads column xr itself; the left
    // border may reach W since its loop ends before xl. If the borders cross, the middle loop adds
    // nothing.
    const int xr =
        std::clamp(static_cast<int>(std::floor(W * calibration.k0 + y * dK + 0.5)), 0, W - 1);
    const double* row = votes + static_cast<std::size_t>(y) * W;
    long sumLeft = 0, sumMiddle = 0, sumRight = 0;
    for (int x = 0; x < xl; ++x) sumLeft += static_cast<long>(row[x]);
    for (int x = xl; x <= xr; ++x) sumMiddle += static_cast<long>(row[x]);
    for (int x = xr; x < W; ++x) sumRight += static_cast<long>(row[x]);
    left += sumLeft;
    middle += sumMiddle;
    right += sumRight;
    // Counts the rows below y: with H 240, a total that passes its budget at y 200 gives 39, and
    // at the bottom row 0. The comparison with H keeps the first such row while the totals run on.
    const int range = H - 1 - y;
    if (ranges.left == H && left > sideBudget) ranges.left = range;
    if (ranges.middle == H && middle > middleBudget) ranges.middle = range;
    if (ranges.right == H && right > sideBudget) ranges.right = range;
  }
  return ranges;
}

void ObstacleDetector::DecideSteering(const Calibration& calibration, const double* votes,
                                      double* speed, double* turn) {
  const Ranges r = FreeRanges(calibration, votes);
  const int minimum = static_cast<int>(m_height * kBottomRowFactor);
  // SPIN stays when even the largest range is not above the minimum; it turns to the right on the
  // spot.
  Decision decision{"SPIN", 0.0, -15.0};
  // The comparisons settle ties: the middle wins any tie for the largest range, and left wins over
  // right. With a minimum of 40, ranges 100, 50, 100 give LEFT and three equal ranges of 100 give
  // FORWARD.
  if (r.middle > minimum && r.middle >= r.left && r.middle >= r.right) {
    decision = {"FORWARD", 15.0, 0.0};
  } else if (r.left > minimum && r.left >= r.middle && r.left >= r.right) {
    decision = {"LEFT", 0.0, 30.0};
  } else if (r.right > minimum && r.right > r.left && r.right > r.middle) {
    decision = {"RIGHT", 0.0, -30.0};
  }
  // Word, speed and turn change under one lock, so GetSteering cannot pair a new speed with an old
  // turn. It is taken after the vote sums, which keeps readers from waiting for them.
  std::lock_guard lock(m_mutex);
  m_word = decision.word;
  m_speed = *speed = decision.speed;
  m_turn = *turn = decision.turn;
}

// ---- display ---------------------------------------------------------------------------------

// One pixel per column and enabled channel at the channel's range from the bottom: a free
// column marks the top row, a range of 0 falls below the picture and marks nothing.
void ObstacleDetector::DrawProfiles(const Settings& settings, const FrameView& frame) const {
  for (int channel : kDrawOrder) {
    // Both tests are needed: a channel switched off keeps its valid flag and an outdated profile,
    // and one just enabled may have none yet.
    if (!settings.enabled[channel] || !m_profileValid[channel]) continue;
    const ColorRef color = kProfileColors[channel];
    const int* profile = m_profiles[channel].get();
    for (int x = 0; x < m_width; ++x) {
      // With 240 rows, range 240 marks stored row 239, the top one, and range 1 marks row 0, the
      // lowest.
      const int storedRow = profile[x] - 1;  // rows are stored bottom-up
      if (storedRow < 0 || storedRow >= m_height) continue;
      std::uint8_t* p = frame.bits + static_cast<std::ptrdiff_t>(storedRow) * frame.stride + 3 * x;
      // The highest of the three colour bytes is stored first: 0x112233 is written as 0x11, 0x22,
      // 0x33.
      p[0] = static_cast<std::uint8_t>(color >> 16);
      p[1] = static_cast<std::uint8_t>(color >> 8);
      p[2] = static_cast<std::uint8_t>(color);
    }
  }
}

}  // namespace orvo::vision
