#pragma once
// The controls that the Photo and Video pages share: the capture resolution (a preset or the
// width and height typed in) and the sequence number added to each file name.

#include <string>
#include <vector>

#include "app/dialog/control_host.h"
#include "app/dialog/data_exchange.h"
#include "app/dialog/dialog_table.h"

namespace orvo::behaviors::pages {

namespace capture_size_ids {
inline constexpr int kWidth = 1154;
inline constexpr int kTimes = 1156;  // the "x" between width and height
inline constexpr int kHeight = 1155;
inline constexpr int kCustomSize = 1153;
inline constexpr int kAutoSequence = 1172;
inline constexpr int kSequenceLabel = 1176;
inline constexpr int kSequence = 1177;
}  // namespace capture_size_ids

// The resolution radio buttons in the order of the capture resolution presets 0 to 7.
inline constexpr int kResolutionRadios[] = {1003, 1004, 1008, 1005, 1009, 1006, 1007, capture_size_ids::kCustomSize};

// The shared rows: the resolution set from (left, top), the sequence number from
// (sequenceLeft, sequenceTop).
void AddCaptureSizeControls(std::vector<app::ControlSpec>& table, int left, int top, int sequenceLeft,
                            int sequenceTop, const char* sequenceLabel);

struct CaptureSizeValues {
  int resolution = 0;
  std::string width;   // empty for 0
  std::string height;  // empty for 0
  int autoSequence = 0;
  unsigned sequence = 0;

  static CaptureSizeValues FromRecord(int resolution, int width, int height, int autoSequence, int sequence);
  void Exchange(app::CDataExchange& dx);
  // Width and height with atoi.
  void Store(int& resolution, int& width, int& height, int& autoSequence, int& sequence) const;
};

// The custom size edits follow their radio button, the sequence number its check box.
void UpdateCaptureSizeControls(app::ControlHost& controls);
// A click that changes what UpdateCaptureSizeControls shows.
bool IsCaptureSizeCommand(int id);

}  // namespace orvo::behaviors::pages
