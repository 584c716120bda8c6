/*
 * Builds the capture size and file numbering controls and moves their values. Record fields enter
 * through FromRecord, pass between struct and controls in Exchange, and return to the fields
 * through Store. UpdateCaptureSizeControls reads the buttons' current state, so it has to run once
 * the controls are filled and again after a click that IsCaptureSizeCommand accepts.
 */
#include "behaviors/pages/capture_size_controls.h"

#include <algorithm>
#include <cstdlib>

#include "behaviors/pages/page_rows.h"

namespace orvo::behaviors::pages {

namespace ids = capture_size_ids;

namespace {
constexpr int kResolutionGroup = 2;
// Entry i labels kResolutionRadios[i], so both arrays must change together: index 3 is 320 x 240
// with id 1005. The doubled && shows as one ampersand, since a single one marks a shortcut key in
// Windows dialogs.
constexpr const char* kResolutionLabels[] = {"Use Object Recognition Camera Setting",
                                             "640 x 480",
                                             "352 x 288",
                                             "320 x 240",
                                             "176 x 144",
                                             "160 x 120",
                                             "80 x 60",
                                             "Enter width && height:"};
}  // namespace

void AddCaptureSizeControls(std::vector<app::ControlSpec>& table, int left, int top, int sequenceLeft,
                            int sequenceTop, const char* sequenceLabel) {
  table.push_back(Row(kStaticIds + 1, ControlKind::GroupBox, "Resolution", Rect{left, top, 276, 206}));
  for (int i = 0; i < 8; ++i) {
    table.push_back(Radio(kResolutionRadios[i], kResolutionLabels[i], Rect{left + 8, top + 18 + 20 * i, 262, 18},
                          kResolutionGroup));
  }
  // The size edits sit below the eighth radio button: with top 10 that button is at 168 and the
  // edits at 188, ending at 208 inside a frame that ends at 216.
  const int sizeTop = top + 18 + 20 * 8;
  table.push_back(Row(ids::kWidth, ControlKind::DigitsEdit, {}, Rect{left + 24, sizeTop, 60, 20}));
  table.push_back(Row(ids::kTimes, ControlKind::Label, "x", Rect{left + 90, sizeTop + 2, 12, 18}));
  table.push_back(Row(ids::kHeight, ControlKind::DigitsEdit, {}, Rect{left + 106, sizeTop, 60, 20}));
  table.push_back(
      Row(ids::kAutoSequence, ControlKind::CheckBox, sequenceLabel, Rect{sequenceLeft, sequenceTop, 300, 18}));
  table.push_back(Row(ids::kSequenceLabel, ControlKind::Label, "Next number to use:",
                      Rect{sequenceLeft + 18, sequenceTop + 24, 160, 18}));
  table.push_back(
      Row(ids::kSequence, ControlKind::DigitsEdit, {}, Rect{sequenceLeft + 18, sequenceTop + 44, 80, 20}));
}

CaptureSizeValues CaptureSizeValues::FromRecord(int resolution, int width, int height, int autoSequence,
                                                int sequence) {
  CaptureSizeValues values;
  values.resolution = resolution;
  // A size of 0 becomes an empty edit, and atoi in Store turns the empty text back into 0.
  values.width = width != 0 ? std::to_string(width) : std::string();
  values.height = height != 0 ? std::to_string(height) : std::string();
  values.autoSequence = autoSequence;
  values.sequence = static_cast<unsigned>(sequence);
  return values;
}

void CaptureSizeValues::Exchange(app::CDataExchange& dx) {
  dx.Radio(kResolutionRadios, resolution);
  dx.Text(ids::kWidth, width);
  dx.Text(ids::kHeight, height);
  dx.Check(ids::kAutoSequence, autoSequence);
  dx.Text(ids::kSequence, sequence);
}

// Width and height are stored for a preset too, so a typed size is kept when another resolution is
// chosen.
void CaptureSizeValues::Store(int& resolutionField, int& widthField, int& heightField, int& autoSequenceField,
                              int& sequenceField) const {
  resolutionField = resolution;
  widthField = std::atoi(width.c_str());
  heightField = std::atoi(height.c_str());
  autoSequenceField = autoSequence;
  sequenceField = static_cast<int>(sequence);
}

void UpdateCaptureSizeControls(app::ControlHost& controls) {
  const bool custom = controls.GetCheck(ids::kCustomSize);
  for (int id : {ids::kWidth, ids::kTimes, ids::kHeight}) controls.Enable(id, custom);
  const bool sequence = controls.GetCheck(ids::kAutoSequence);
  for (int id : {ids::kSequenceLabel, ids::kSequence}) controls.Enable(id, sequence);
}

bool IsCaptureSizeCommand(int id) {
  // All eight radio buttons count, since picking a preset such as 1004 deselects 1153 and must
  // disable the size edits.
  return id == ids::kAutoSequence || std::find(std::begin(kResolutionRadios), std::end(kResolutionRadios), id) !=
                                         std::end(kResolutionRadios);
}

}  // namespace orvo::behaviors::pages
