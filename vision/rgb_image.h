#pragma once
// A non-owning view of a 24-bit frame (frame_view.h layout: blue, green, red; bottom-up rows
// `stride` bytes apart) that turns it into top-down double intensity images and evaluates the
// 0/1 images of the obstacle detector's channels.

#include <cstdint>
#include <vector>

namespace orvo::vision {

// The base of the library's image views.
class Image {
 public:
  virtual ~Image() = default;
};

class RgbImage : public Image {
 public:
  // Intensity conversion modes of GetIntensity.
  enum Mode : int {
    kMean = 0,         // (R + G + B) / 3
    kRed = 1,          // R
    kGreen = 2,        // G
    kBlue = 3,         // B
    kRedOpponent = 4,  // R - (G + B) / 2
    kGreenBlue = 5,    // (sqrt(3) / 2) (G - B)
  };
  static constexpr int kModes = 6;

  // The pixel pointer is left for the owner to set; stride 0 means packed rows (3 x width).
  RgbImage(int width, int height, int stride = 0);
  ~RgbImage() override;

  // Converts the viewed frame into the width x height image `out`, row 0 the top of the
  // picture. Any other mode writes nothing.
  void GetIntensity(int mode, double* out) const;
  // In place over width x height values: 1.0 where strictly greater than t, else 0.0.
  void Threshold(double* image, double t) const;
  // For each column c of a top-down w x h image: the number of rows below its lowest cell
  // greater than 0.0, h when there is none.
  static void ColumnFreeRange(const double* image, int w, int h, int* out);
  // For each pixel: the number of listed images that hold exactly 1.0 there.
  void CountVotes(const std::vector<const double*>& images, double* out) const;

  const std::uint8_t* data = nullptr;
  int width;
  int height;
  int stride;
};

}  // namespace orvo::vision
