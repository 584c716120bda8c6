#pragma once
// One colour blob: bounding box and centre. Columns x1 <= x2; rows counted from the top of the
// picture when the finder flips bottom-up frames, so y1 is the blob's bottom row and y2 its
// top row (y1 >= y2); the centre is the mean column and row rounded half up.

#include <cstdint>

namespace orvo::vision {

struct ColorBlob {
  std::int32_t x1, y1, x2, y2, cx, cy;
  bool operator==(const ColorBlob&) const = default;
};

}  // namespace orvo::vision
