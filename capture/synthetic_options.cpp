/*
 * Turns the settings text into options and matches requested sizes to the offered ones.
 * parseSyntheticOptions() starts from defaults, splits the text into key=value items and lets
 * applyOption() overwrite one field for each, so a repeated key takes its last value. The first
 * bad item ends parsing with an error. Sizes are checked against the pixel format once the items
 * are done.
 */
#include "capture/synthetic_options.h"

#include <charconv>
#include <cstdlib>

namespace vidgrab {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(separator, start);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    // Empty parts are dropped, so a doubled or trailing separator does no harm: "a;;b;" gives "a"
    // and "b".
    if (stop > start) parts.push_back(text.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool parseInt(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The number must fill the whole text: "15x", an empty text and an overflowing number fail,
  // leaving `value` untouched.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool parseSize(std::string_view text, FrameSize& size) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  // Splits at the first 'x', so "160x120x2" fails on "120x2".
  return parseInt(text.substr(0, x), 1, 4096, size.width) &&
         parseInt(text.substr(x + 1), 1, 4096, size.height);
}

bool parseFormat(std::string_view text, AVPixelFormat& format) {
  static const struct {
    std::string_view name;
    AVPixelFormat format;
  } formats[] = {{"yuyv422", AV_PIX_FMT_YUYV422},
                 {"yuv420p", AV_PIX_FMT_YUV420P},
                 {"rgb24", AV_PIX_FMT_RGB24},
                 {"bgr24", AV_PIX_FMT_BGR24}};
  for (const auto& entry : formats) {
    if (entry.name == text) {
      format = entry.format;
      return true;
    }
  }
  return false;
}

bool applyOption(std::string_view key, std::string_view value, SyntheticOptions& options) {
  if (key == "sizes") {
    // A given list replaces the defaults instead of extending them; an empty one is rejected
    // below, as the camera needs a first size.
    options.sizes.clear();
    for (std::string_view item : split(value, ',')) {
      FrameSize size;
      if (!parseSize(item, size)) return false;
      options.sizes.push_back(size);
    }
    return !options.sizes.empty();
  }
  if (key == "fps") return parseInt(value, 1, 240, options.fps);
  if (key == "motion") return parseInt(value, 0, 4096, options.motion);
  // Negative numbers are refused, so the default of -1, meaning off, is reached by leaving the key
  // out. 0 takes effect before the first frame.
  if (key == "stall") return parseInt(value, 0, 1 << 30, options.stallAfter);
  if (key == "lost") return parseInt(value, 0, 1 << 30, options.lostAfter);
  if (key == "format") return parseFormat(value, options.format);
  if (key == "pattern") {
    if (value == "square") options.pattern = SyntheticPattern::Square;
    else if (value == "bars") options.pattern = SyntheticPattern::Bars;
    else return false;
    return true;
  }
  if (key == "realtime") {
    int flag = 0;
    if (!parseInt(value, 0, 1, flag)) return false;
    options.realtime = flag == 1;
    return true;
  }
  return false;
}

}  // namespace

std::optional<SyntheticOptions> parseSyntheticOptions(std::string_view text, std::string& error) {
  SyntheticOptions options;
  // Order matters: the first size is used when a request names none.
  options.sizes = {{640, 480}, {352, 288}, {320, 240}, {176, 144}, {160, 120}, {80, 60}};
  if (text == "1") return options;
  if (text.empty()) {
    error = "no synthetic camera settings";
    return std::nullopt;
  }

  for (std::string_view item : split(text, ';')) {
    const size_t equals = item.find('=');
    // Without an '=' this is the whole item, which is then rejected.
    const std::string_view key = item.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    if (equals == std::string_view::npos || !applyOption(key, value, options)) {
      error = "bad synthetic camera setting '" + std::string(item) + "'";
      return std::nullopt;
    }
  }

  // Chroma-subsampled formats need even sizes (4:2:0 also an even height).
  const bool evenWidth = options.format == AV_PIX_FMT_YUYV422 ||
                         options.format == AV_PIX_FMT_YUV420P;
  const bool evenHeight = options.format == AV_PIX_FMT_YUV420P;
  // Done after the loop because "format" may follow "sizes". A 160x121 size passes with yuyv422
  // but not with yuv420p; 161x120 fails with both.
  for (const FrameSize& size : options.sizes) {
    if ((evenWidth && size.width % 2) || (evenHeight && size.height % 2)) {
      error = "synthetic camera size " + std::to_string(size.width) + "x" +
              std::to_string(size.height) + " does not suit its pixel format";
      return std::nullopt;
    }
  }
  return options;
}

FrameSize nearestSize(const std::vector<FrameSize>& offered, int width, int height) {
  // `offered` must not be empty.
  FrameSize best = offered.front();
  long bestDistance = -1;
  for (const FrameSize& size : offered) {
    const long distance = std::labs(long(size.width) - width) + std::labs(long(size.height) - height);
    // The strict comparison keeps the earlier size on a tie; -1 marks that nothing is measured
    // yet. For 300x200, 320x240 is 60 away and beats 352x288 at 140.
    if (bestDistance < 0 || distance < bestDistance) {
      best = size;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace vidgrab
