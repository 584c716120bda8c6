/*
 * Builds textures and samples them. A texture starts from a decoded picture or a generated
 * checkerboard; the constructor then derives the smaller levels once, and Sample only reads them.
 * Load and Checker hand out shared pointers to const, so several surfaces can use one texture
 * without changing it. Sample picks a level from the footprint and blends four neighbouring texels
 * in it.
 */
#include "sim/world/texture.h"

#include <algorithm>
#include <cmath>

#include "image_files.h"

namespace orvo::sim::world {
namespace {

// Every 2 x 2 block averaged into one pixel; an odd last row or column is folded in.
RgbImage Halve(const RgbImage& in) {
  RgbImage out(std::max(1, in.width / 2), std::max(1, in.height / 2));
  for (int y = 0; y < out.height; ++y) {
    const int y0 = std::min(2 * y, in.height - 1);
    const int y1 = std::min(2 * y + 1, in.height - 1);
    for (int x = 0; x < out.width; ++x) {
      const int x0 = std::min(2 * x, in.width - 1);
      const int x1 = std::min(2 * x + 1, in.width - 1);
      for (int c = 0; c < 3; ++c) {
        const int sum = in.Pixel(x0, y0)[c] + in.Pixel(x1, y0)[c] + in.Pixel(x0, y1)[c] +
                        in.Pixel(x1, y1)[c];
        // Adding 2 before dividing by 4 rounds to the nearest value instead of down: a sum of 43
        // gives 11, not 10.
        out.Pixel(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return out;
}

}  // namespace

Texture::Texture(RgbImage base) {
  m_levels.push_back(std::move(base));
  // Stops once either side is down to one pixel, or at 12 levels. A 32 x 32 base gives 32, 16, 8,
  // 4, 2 and 1, six levels in all.
  while (m_levels.back().width > 1 && m_levels.back().height > 1 && m_levels.size() < 12) {
    m_levels.push_back(Halve(m_levels.back()));
  }
}

std::shared_ptr<const Texture> Texture::Load(const std::string& path, std::string& error) {
  auto pixels = testsupport::LoadRgb(path);
  // Empty pictures are refused here, since Sample clamps to width - 1 and height - 1 and needs at
  // least one pixel.
  if (!pixels || pixels->width <= 0 || pixels->height <= 0) {
    error = "cannot read the image '" + path + "'";
    return nullptr;
  }
  RgbImage image;
  image.width = pixels->width;
  image.height = pixels->height;
  image.rgb = std::move(pixels->rgb);
  return std::make_shared<Texture>(std::move(image));
}

std::shared_ptr<const Texture> Texture::Checker(Rgb color, int cells) {
  constexpr int kCell = 8;
  RgbImage image(cells * kCell, cells * kCell);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool dark = ((x / kCell) + (y / kCell)) % 2 == 1;
      std::uint8_t* p = image.Pixel(x, y);
      // The dark squares have three fifths of each channel: 180, 140, 90 becomes 108, 84, 54. The
      // product is computed as int, so it does not overflow a byte.
      p[0] = dark ? color.r * 3 / 5 : color.r;
      p[1] = dark ? color.g * 3 / 5 : color.g;
      p[2] = dark ? color.b * 3 / 5 : color.b;
    }
  }
  return std::make_shared<Texture>(std::move(image));
}

void Texture::Sample(double u, double v, double footprint, float out[3]) const {
  int level = 0;
  // Level n has texels about 2^n base texels wide. A footprint of 5 has log2 of about 2.3 and
  // takes level 2; 1 or less takes the base, and a very large one the last level.
  if (footprint > 1.0) {
    level = std::min(static_cast<int>(m_levels.size()) - 1,
                     static_cast<int>(std::floor(std::log2(footprint))));
  }
  const RgbImage& image = m_levels[level];
  // Texel centres lie at half-integer positions.
  const float fx = static_cast<float>(u * image.width - 0.5);
  const float fy = static_cast<float>(v * image.height - 0.5);
  const float flx = std::floor(fx);
  const float fly = std::floor(fy);
  // The clamps keep all four texels inside the image, also for u or v at the borders.
  const int x0 = std::clamp(static_cast<int>(flx), 0, image.width - 1);
  const int y0 = std::clamp(static_cast<int>(fly), 0, image.height - 1);
  const int x1 = std::min(x0 + 1, image.width - 1);
  const int y1 = std::min(y0 + 1, image.height - 1);
  const float ax = std::clamp(fx - flx, 0.0f, 1.0f);
  const float ay = std::clamp(fy - fly, 0.0f, 1.0f);
  const std::uint8_t* p00 = image.Pixel(x0, y0);
  const std::uint8_t* p10 = image.Pixel(x1, y0);
  const std::uint8_t* p01 = image.Pixel(x0, y1);
  const std::uint8_t* p11 = image.Pixel(x1, y1);
  for (int c = 0; c < 3; ++c) {
    const float top = p00[c] + (p10[c] - p00[c]) * ax;
    const float bottom = p01[c] + (p11[c] - p01[c]) * ax;
    out[c] = top + (bottom - top) * ay;
  }
}

}  // namespace orvo::sim::world
