#pragma once
// The visual obstacle detector: decides from one camera frame whether the floor corridor ahead
// is free and, if not, which way to turn.
//
// Per frame, each enabled channel (an intensity image: mean, red, green, blue and two
// opponent-colour axes) is filtered for texture: the standard deviation in a 9 x 9 window,
// thresholded at the channel's tolerance times the frame's median deviation, with isolated
// pixels pruned (fewer than 17 set in their 9 x 9 window). Every remaining pixel is one vote.
// The votes are summed row by row in three parts of the picture, split by the calibrated
// corridor edges (left of the corridor, inside it, right of it); each part's free range is
// the number of rows from the bottom before its accumulated votes exceed a budget, and the
// three ranges give the steering word "FORWARD", "LEFT", "RIGHT" or "SPIN" with a forward
// speed [cm/s] and a turn rate [deg/s, positive to the left]. The per-column ranges of each
// channel are drawn into the frame for display.
//
// Threads: ProcessFrame runs on one camera thread at a time; GetSteering on the control
// thread; the setters on the GUI thread or the motion action's. The settings are taken as one
// snapshot per frame under a lock, the steering result is read and written under the
// detector's lock, and the avoidance flag is atomic.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "vision/frame_view.h"
#include "vision/rgb_image.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {

class ObstacleDetector {
 public:
  static constexpr int kChannels = 6;
  static constexpr int kWindow = 9;          // rows and columns of the texture window
  static constexpr int kPruneMinimum = 17;   // set pixels a kept vote needs in its window
  static constexpr double kBottomRowFactor = 0.5;
  static constexpr double kSideVoteFactor = 0.0002604166667;
  static constexpr double kMiddleVoteFactor = 0.001041667;
  // Profile colours (0x00BBGGRR) by channel.
  static constexpr std::array<ColorRef, kChannels> kProfileColors = {
      0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFF0000, 0x00FF00};

  struct Calibration {
    double j0 = 0.265625;  // left corridor edge at the top row, as a fraction of the width
    double j1 = 0.140625;  // left edge at the bottom row
    double k0 = 0.71875;   // right edge at the top row
    double k1 = 0.890625;  // right edge at the bottom row
  };

  // The process-wide detector, made on first use.
  static ObstacleDetector* Instance();

  ObstacleDetector();
  virtual ~ObstacleDetector();
  ObstacleDetector(const ObstacleDetector&) = delete;
  ObstacleDetector& operator=(const ObstacleDetector&) = delete;

  // Channels 0, 4 and 5 on, the others off.
  void UseColorMethod();
  // Channel 0 on, the others off.
  void UseIntensityMethod();
  // The tolerance of all six channels; GetTolerance gives channel 0's.
  void SetTolerance(double tolerance);
  double GetTolerance() const;
  void SetCalibration(double j0, double j1, double k0, double k1);
  void GetCalibration(double* j0, double* j1, double* k0, double* k1) const;
  void SetAvoidanceEnabled(bool enabled);
  bool IsAvoidanceEnabled() const;

  // Processes one frame and, with `draw`, draws each enabled channel's range profile into
  // it. A null or invalid frame, one smaller than the texture window, or a frame whose working
  // images cannot be allocated changes nothing: the last steering stays.
  void ProcessFrame(const FrameView* frame, bool draw);

  // True when the last steering word is not "FORWARD"; copies the last speed and turn.
  bool GetSteering(double* speed, double* turn) const;
  std::string GetSteeringWord() const;
  // The last range profile of a channel (width entries; null before the channel has run).
  const int* RangeProfile(int channel) const;
  int FrameWidth() const { return m_width; }
  int FrameHeight() const { return m_height; }

 private:
  struct Settings {
    std::array<bool, kChannels> enabled{};
    std::array<double, kChannels> tolerance{};
    Calibration calibration;
  };
  struct Ranges {
    int left, middle, right;
  };

  Settings Snapshot() const;
  bool Allocate(int width, int height, int stride);
  void Release();
  bool ComputeRanges(const Settings& settings, double* votes);
  bool ComputeChannel(int channel, double tolerance);
  Ranges FreeRanges(const Calibration& calibration, const double* votes) const;
  void DecideSteering(const Calibration& calibration, const double* votes, double* speed,
                      double* turn);
  void DrawProfiles(const Settings& settings, const FrameView& frame) const;

  // Working images, sized by the frame; touched by the processing thread only.
  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<RgbImage> m_view;
  Buffer<double> m_votes;
  std::array<Buffer<double>, kChannels> m_intensity;
  std::array<Buffer<double>, kChannels> m_channelImage;
  Buffer<double> m_scratch;   // window means, the median copy, the unpruned mask
  Buffer<double> m_rowSums;   // the box filter's row sums
  Buffer<double> m_squares;   // the squared intensities
  std::array<Buffer<int>, kChannels> m_profiles;
  std::array<bool, kChannels> m_profileValid{};

  mutable std::mutex m_settingsLock;
  Settings m_settings;
  std::atomic<bool> m_avoidanceEnabled{false};

  mutable std::mutex m_mutex;  // the steering result
  const char* m_word = "FORWARD";
  double m_speed = 0.0;
  double m_turn = 0.0;
};

}  // namespace orvo::vision
