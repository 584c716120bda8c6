#pragma once
// RGB pictures for the renderer: colours, posters made from image files and procedural face
// textures, with a pyramid of halved copies so that distant surfaces are sampled without
// aliasing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo::sim::world {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// Pixels top row first, rows packed (3 * width bytes).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), rgb(std::size_t(w) * h * 3) {}
  std::uint8_t* Pixel(int x, int y) { return rgb.data() + (std::size_t(y) * width + x) * 3; }
  const std::uint8_t* Pixel(int x, int y) const {
    return rgb.data() + (std::size_t(y) * width + x) * 3;
  }
};

class Texture {
 public:
  explicit Texture(RgbImage base);

  // A PNG or JPEG file; nullopt, with the reason in `error`, when it cannot be read.
  static std::shared_ptr<const Texture> Load(const std::string& path, std::string& error);
  // A checkerboard of `color` and a darker shade of it, `cells` squares across.
  static std::shared_ptr<const Texture> Checker(Rgb color, int cells);

  int Width() const { return m_levels.front().width; }
  int Height() const { return m_levels.front().height; }

  // The colour at (u, v) in [0, 1] x [0, 1] (v downwards), bilinear on the pyramid level whose
  // texels are about `footprint` base texels wide.
  void Sample(double u, double v, double footprint, float out[3]) const;

 private:
  std::vector<RgbImage> m_levels;  // base first, each half the size of the one before
};

}  // namespace orvo::sim::world
