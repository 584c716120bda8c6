/*
 * Builds the window's control table at compile time and hands it out. The rectangle helpers and
 * the group and height constants feed kLayout, where an entry gives an id, a kind, a text and a
 * rectangle, then where needed a label rectangle, a radio group and a drop height. Inserting or
 * moving a row changes the keyboard order. The ids are plain numbers here, while TitleStripHitTest
 * looks up its two buttons by the names in control_ids.h, so both have to agree for those buttons
 * to be found.
 */
#include "app/main_window/main_window_layout.h"

#include <array>

#include "app/main_window/control_ids.h"
#include "app/main_window/skin_geometry.h"

namespace orvo::app {
namespace {

using K = ControlKind;

// Takes a size, unlike C, which takes the far corner. Both accept four ints, so the compiler
// cannot catch a mix-up. R(983, 2, 16, 14) ends at x 999 and y 16.
constexpr Rect R(int x, int y, int w, int h) { return Rect{x, y, w, h}; }
// Used for the label areas, which are given in the window's coordinates and not relative to the
// button. C(294, 113, 329, 133) is 35 wide and 20 high, just right of its check box at (277, 115).
constexpr Rect C(int l, int t, int r, int b) { return Rect::FromCorners(l, t, r, b); }

// Tab 0 spans (270, 27) to (354, 46), so its edit spans (275, 30) to (352, 44), and each further
// tab adds 85 to x. The control id cannot be computed from the index: tab 5 is 1215 but tab 6 is
// 1217.
constexpr Rect TabEdit(int i) { return TabRect(i).Inset(5, 3, 2, 2); }

// Radio sets.
constexpr int kSightTypeGroup = 1;
// Six buttons without a text share this set. Their label areas all end at y 347 and grow from 7 to
// 26 pixels in height from left to right, each overlapping its neighbour by one pixel.
constexpr int kSoundLevelGroup = 2;
// A set needs a number other than 0, which the combo boxes pass to fill the place before their
// drop height.
constexpr int kMoveTypeGroup = 3;
// Joins 1143 and 1144 only; the check boxes 1146 and 1147 below them carry no set number and stay
// outside it.
constexpr int kRecordTypeGroup = 4;

// The drop height of the object list 1077: 497 + 2 * 2 = 501. The edges are added here but taken
// off the field height, so a change of kSystemEdge moves the two in opposite directions.
constexpr int kLibraryDropHeight = 497 + 2 * kSystemEdge;
// 103 - 2 * 2 = 99, so the field runs from y 144 to 243 and stays above the Motion button at y
// 247. With an edge of 0 it would end exactly at 247.
constexpr int kLibraryFieldHeight = 103 - 2 * kSystemEdge;

// clang-format off
constexpr std::array kLayout = {
  // Title strip.
  ControlSpec{1110, K::SkinButton, "Minimize", R(983, 2, 16, 14)},
  ControlSpec{1109, K::SkinButton, "Close", R(1003, 2, 16, 14)},
  // File, settings and help.
  ControlSpec{1015, K::SkinButton, "New", R(49, 28, 42, 42)},
  ControlSpec{1007, K::SkinButton, "Open", R(91, 28, 42, 42)},
  ControlSpec{1258, K::SkinButton, "Save As", R(133, 28, 42, 42)},
  ControlSpec{1000, K::SkinButton, "Settings", R(175, 28, 42, 42)},
  ControlSpec{1016, K::SkinButton, "Help", R(217, 28, 42, 42)},
  // Behaviour tabs, then the page arrows right after the last tab-name edit.
  ControlSpec{1210, K::TabNameEdit, "", TabEdit(0)},
  ControlSpec{1211, K::TabNameEdit, "", TabEdit(1)},
  ControlSpec{1212, K::TabNameEdit, "", TabEdit(2)},
  ControlSpec{1213, K::TabNameEdit, "", TabEdit(3)},
  ControlSpec{1214, K::TabNameEdit, "", TabEdit(4)},
  ControlSpec{1215, K::TabNameEdit, "", TabEdit(5)},
  ControlSpec{1217, K::TabNameEdit, "", TabEdit(6)},
  ControlSpec{1218, K::TabNameEdit, "", TabEdit(7)},
  ControlSpec{1021, K::SkinButton, "Previous Page", R(966, 28, 14, 17)},
  ControlSpec{1022, K::SkinButton, "Next Page", R(987, 28, 14, 17)},
  ControlSpec{1017, K::SkinButton, "Behavior Settings", R(950, 49, 68, 24)},
  ControlSpec{1014, K::SkinButton, "Reset", R(820, 82, 46, 25)},
  ControlSpec{1009, K::SkinButton, "Try It", R(871, 82, 46, 25)},
  // Conditions: sight.
  ControlSpec{1114, K::FocusCheck, "Sight", R(277, 115, 12, 12), C(294, 113, 329, 133)},
  ControlSpec{1132, K::FocusRadio, "Color", R(360, 120, 14, 14), C(375, 120, 409, 134), kSightTypeGroup},
  ControlSpec{1136, K::FocusRadio, "Object", R(360, 147, 14, 14), C(375, 147, 415, 163), kSightTypeGroup},
  ControlSpec{1138, K::FocusRadio, "Motion", R(360, 247, 14, 14), C(375, 248, 416, 260), kSightTypeGroup},
  ControlSpec{1012, K::ColorButton, "", R(417, 116, 128, 20)},
  ControlSpec{1077, K::ThumbnailCombo, "", R(417, 144, 128, kLibraryFieldHeight), {}, 0, kLibraryDropHeight},
  ControlSpec{1004, K::SkinButton, "Snapshot", R(547, 144, 46, 21)},
  ControlSpec{1001, K::SkinButton, "Modify", R(547, 171, 46, 21)},
  ControlSpec{1003, K::SkinButton, "Add", R(547, 199, 46, 21)},
  ControlSpec{1002, K::SkinButton, "Delete", R(547, 226, 46, 21)},
  // Conditions: sound.
  ControlSpec{1115, K::FocusCheck, "Sound", R(277, 278, 12, 12), C(294, 277, 336, 293)},
  ControlSpec{1101, K::Edit, "", R(417, 277, 127, 20)},
  ControlSpec{1119, K::FocusRadio, "", R(421, 307, 14, 14), C(418, 340, 440, 347), kSoundLevelGroup},
  ControlSpec{1120, K::FocusRadio, "", R(443, 307, 14, 14), C(439, 336, 461, 347), kSoundLevelGroup},
  ControlSpec{1121, K::FocusRadio, "", R(465, 307, 14, 14), C(460, 332, 482, 347), kSoundLevelGroup},
  ControlSpec{1122, K::FocusRadio, "", R(485, 307, 14, 14), C(481, 328, 503, 347), kSoundLevelGroup},
  ControlSpec{1123, K::FocusRadio, "", R(506, 307, 14, 14), C(502, 324, 524, 347), kSoundLevelGroup},
  ControlSpec{1124, K::FocusRadio, "", R(527, 307, 14, 14), C(523, 321, 545, 347), kSoundLevelGroup},
  // Conditions: time.
  ControlSpec{1116, K::FocusCheck, "Time", R(277, 362, 12, 12), C(293, 361, 328, 377)},
  ControlSpec{1150, K::DropDownCombo, "", R(417, 363, 128, 20), {}, 0, 200},
  ControlSpec{1152, K::DropListCombo, "", R(417, 385, 128, 20), {}, 0, 60},
  ControlSpec{1151, K::DropListCombo, "", R(417, 407, 128, 20), {}, 0, 200},
  // Conditions: email received.
  ControlSpec{1117, K::FocusCheck, "Receive\nEmail", R(277, 446, 12, 12), C(294, 446, 349, 476)},
  ControlSpec{1125, K::Edit, "", R(417, 446, 127, 20)},
  ControlSpec{1126, K::Edit, "", R(417, 467, 127, 20)},
  ControlSpec{1127, K::Edit, "", R(417, 488, 127, 20)},
  // Conditions: sequence.
  ControlSpec{1118, K::FocusCheck, "Sequence", R(277, 530, 12, 12), C(294, 529, 352, 547)},
  ControlSpec{1128, K::DropListCombo, "", R(420, 530, 123, 20), {}, 0, 200},
  // Actions: move.
  ControlSpec{1075, K::FocusCheck, "Move", R(621, 115, 12, 12), C(637, 114, 676, 129)},
  ControlSpec{1129, K::FocusRadio, "Rotate toward", R(704, 121, 14, 14), C(722, 121, 799, 135), kMoveTypeGroup},
  ControlSpec{1130, K::FocusRadio, "Drive toward", R(704, 144, 14, 14), C(722, 144, 795, 158), kMoveTypeGroup},
  ControlSpec{1131, K::FocusRadio, "Fixed move", R(704, 199, 14, 14), C(722, 199, 817, 216), kMoveTypeGroup},
  ControlSpec{1013, K::ColorButton, "", R(820, 118, 105, 20)},
  ControlSpec{1113, K::DropListCombo, "", R(820, 143, 105, 20), {}, 0, 200},
  // The distance edits reach left into their captions' room, wide enough for "100.000".
  ControlSpec{1153, K::Edit, "", R(784, 169, 64, 20)},
  ControlSpec{1154, K::DropListCombo, "", R(853, 169, 72, 20), {}, 0, 120},
  ControlSpec{1133, K::Edit, "", R(783, 214, 64, 20)},
  ControlSpec{1135, K::DropListCombo, "", R(852, 214, 72, 20), {}, 0, 120},
  ControlSpec{1134, K::DropListCombo, "", R(819, 239, 105, 20), {}, 0, 120},
  // Actions: play a sound or speak.
  ControlSpec{1026, K::FocusCheck, "Play\nSound", R(621, 278, 12, 12), C(642, 277, 684, 306)},
  ControlSpec{1085, K::Edit, "", R(708, 290, 151, 19)},
  ControlSpec{1018, K::SkinButton, "Browse...", R(864, 289, 62, 21)},
  ControlSpec{1084, K::Edit, "", R(708, 325, 218, 19)},
  // Actions: run a program.
  ControlSpec{1027, K::FocusCheck, "Run\nProgram", R(621, 362, 12, 12), C(641, 361, 696, 393)},
  ControlSpec{1137, K::MultiLineEdit, "", R(708, 365, 151, 61)},
  ControlSpec{1006, K::SkinButton, "Browse...", R(864, 366, 62, 21)},
  // Actions: send email.
  ControlSpec{1028, K::FocusCheck, "Send\nEmail", R(621, 446, 12, 12), C(635, 446, 690, 476)},
  ControlSpec{1140, K::Edit, "", R(759, 447, 171, 20)},
  ControlSpec{1141, K::Edit, "", R(759, 468, 171, 20)},
  ControlSpec{1142, K::Edit, "", R(759, 489, 171, 20)},
  // Actions: photo or video.
  ControlSpec{1029, K::FocusCheck, "Record", R(621, 530, 12, 12), C(638, 528, 681, 544)},
  ControlSpec{1143, K::FocusRadio, "Photo", R(707, 531, 14, 14), C(721, 530, 781, 544), kRecordTypeGroup},
  ControlSpec{1144, K::FocusRadio, "Video", R(792, 531, 14, 14), C(808, 530, 873, 544), kRecordTypeGroup},
  ControlSpec{1145, K::DropListCombo, "", R(876, 530, 52, 20), {}, 0, 160},
  ControlSpec{1146, K::FocusCheck, "Save to file", R(708, 555, 12, 12), C(721, 554, 795, 568)},
  ControlSpec{1148, K::Edit, "", R(810, 554, 119, 19)},
  ControlSpec{1147, K::FocusCheck, "Email to", R(708, 579, 12, 12), C(721, 578, 805, 592)},
  ControlSpec{1149, K::Edit, "", R(810, 576, 119, 19)},
  // Run and stop.
  ControlSpec{1010, K::SkinButton, "Run", R(954, 114, 65, 35)},
  ControlSpec{1011, K::SkinButton, "Stop", R(960, 164, 50, 49)},
  // Vision column.
  ControlSpec{1111, K::ListBox, "", R(15, 325, 233, 75)},
  ControlSpec{1224, K::ReadOnlyEdit, "", R(21, 641, 39, 20)},
  ControlSpec{1225, K::ReadOnlyEdit, "", R(80, 641, 39, 20)},
  ControlSpec{1105, K::SkinButton, "Forward", R(129, 638, 27, 27)},
  ControlSpec{1104, K::SkinButton, "Backward", R(160, 638, 27, 27)},
  ControlSpec{1106, K::SkinButton, "Turn Right", R(191, 638, 27, 27)},
  ControlSpec{1107, K::SkinButton, "Turn Left", R(222, 638, 27, 27)},
  ControlSpec{1082, K::FocusToggle, "Sound", R(21, 686, 12, 11), C(19, 704, 68, 713)},
  ControlSpec{1083, K::FocusToggle, "Recognition", R(151, 686, 12, 11), C(140, 704, 211, 721)},
  // The application log.
  ControlSpec{1252, K::ListBox, "", R(268, 664, 677, 72)},
};
// clang-format on

}  // namespace

// The array's length is deduced from its entries, so a new row needs no count changed, but each
// row has to name ControlSpec for the deduction to work.
DialogTable MainWindowLayout() { return kLayout; }

// Shares TabEdit with the table, so the result matches the rectangle listed for that edit. The
// caller keeps tab within 0 to 7; 8 would already give a right edge of 1032, past the window's
// width of 1024.
Rect TabNameEditRect(int tab) { return TabEdit(tab); }

}  // namespace orvo::app
