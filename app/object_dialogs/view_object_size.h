#pragma once
// The size of the View Object window: the image plus the window's frame on both sides and its
// caption, each dimension capped at the screen.

#include <algorithm>
#include <utility>

namespace orvo::app {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// `frameWidth`: the frame of one side; `captionHeight`: the caption bar.
inline WindowSize ViewObjectWindowSize(int imageWidth, int imageHeight, int frameWidth, int frameHeight,
                                       int captionHeight, int screenWidth, int screenHeight) {
  return {std::min(imageWidth + 2 * frameWidth, screenWidth),
          std::min(imageHeight + 2 * frameHeight + captionHeight, screenHeight)};
}

}  // namespace orvo::app
