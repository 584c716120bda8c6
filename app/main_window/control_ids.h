#pragma once
// The control identifiers of the main window (its dialog template). Commands without a control
// of their own (Save 1008, reached by Ctrl+S) are listed too.

namespace orvo::app::ids {

// Title strip and file, settings and help buttons.
inline constexpr int kMinimize = 1110;
inline constexpr int kClose = 1109;
inline constexpr int kNew = 1015;
inline constexpr int kOpen = 1007;
inline constexpr int kSave = 1008;
inline constexpr int kSaveAs = 1258;
inline constexpr int kSettings = 1000;
inline constexpr int kHelp = 1016;
inline constexpr int kBehaviorSettings = 1017;

// Behaviour commands and pages.
inline constexpr int kPreviousPage = 1021;
inline constexpr int kNextPage = 1022;
inline constexpr int kReset = 1014;
inline constexpr int kTryIt = 1009;
inline constexpr int kRun = 1010;
inline constexpr int kStop = 1011;

// Vision column: detections, position, manual drive, toggles.
inline constexpr int kDetectionList = 1111;
inline constexpr int kPositionX = 1224;
inline constexpr int kPositionY = 1225;
inline constexpr int kDriveForward = 1105;   // arrow up
inline constexpr int kDriveBackward = 1104;  // arrow down
inline constexpr int kDriveRight = 1106;     // arrow right
inline constexpr int kDriveLeft = 1107;      // arrow left
inline constexpr int kSoundToggle = 1082;
inline constexpr int kRecognitionToggle = 1083;
inline constexpr int kLogList = 1252;

// Object library.
inline constexpr int kObjectLibrary = 1077;
inline constexpr int kSnapshot = 1004;
inline constexpr int kModifyObject = 1001;
inline constexpr int kAddObject = 1003;
inline constexpr int kDeleteObject = 1002;

// Behaviour editor: conditions.
inline constexpr int kConditionSight = 1114;
inline constexpr int kSightColorRadio = 1132;
inline constexpr int kSightObjectRadio = 1136;
inline constexpr int kSightMotionRadio = 1138;
inline constexpr int kSightColor = 1012;
inline constexpr int kConditionSound = 1115;
inline constexpr int kSoundRecognize = 1101;
inline constexpr int kSoundLevelFirst = 1119;  // 1119 to 1124, levels 0 to 5
inline constexpr int kSoundLevelLast = 1124;
inline constexpr int kConditionTime = 1116;
inline constexpr int kTimeText = 1150;
inline constexpr int kTimeModifier = 1152;
inline constexpr int kTimeRepeat = 1151;
inline constexpr int kConditionReceive = 1117;
inline constexpr int kReceiveSender = 1125;
inline constexpr int kReceiveSubject = 1126;
inline constexpr int kReceiveBody = 1127;
inline constexpr int kConditionSequence = 1118;
inline constexpr int kSequenceAfter = 1128;

// Behaviour editor: actions.
inline constexpr int kActionMove = 1075;
inline constexpr int kMoveRotateToward = 1129;
inline constexpr int kMoveDriveToward = 1130;
inline constexpr int kMoveFixed = 1131;
inline constexpr int kMoveColor = 1013;
inline constexpr int kMoveObjectName = 1113;
inline constexpr int kMoveStopDistance = 1153;
inline constexpr int kMoveStopUnits = 1154;
inline constexpr int kMoveDistance = 1133;
inline constexpr int kMoveDistanceUnits = 1135;
inline constexpr int kMoveDirection = 1134;
inline constexpr int kActionPlay = 1026;
inline constexpr int kPlayFileName = 1085;
inline constexpr int kPlayBrowse = 1018;
inline constexpr int kPlaySpeakPhrase = 1084;
inline constexpr int kActionRun = 1027;
inline constexpr int kRunFileName = 1137;
inline constexpr int kRunBrowse = 1006;
inline constexpr int kActionSend = 1028;
inline constexpr int kSendTo = 1140;
inline constexpr int kSendSubject = 1141;
inline constexpr int kSendBody = 1142;
inline constexpr int kActionRecord = 1029;
inline constexpr int kRecordPhoto = 1143;
inline constexpr int kRecordVideo = 1144;
inline constexpr int kRecordDuration = 1145;
inline constexpr int kRecordSaveToFile = 1146;
inline constexpr int kRecordFileName = 1148;
inline constexpr int kRecordSendEmail = 1147;
inline constexpr int kRecordEmailAddress = 1149;

// The eight tab-name edits, tab 0 to 7 (1216 is not used).
inline constexpr int kTabNameEdits[8] = {1210, 1211, 1212, 1213, 1214, 1215, 1217, 1218};

// The 28 buttons that report their focus (their label's focus frame is drawn on the skin).
inline constexpr int kFocusButtons[28] = {1114, 1115, 1116, 1117, 1118, 1075, 1026, 1027, 1028, 1029,
                                          1119, 1120, 1121, 1122, 1123, 1124, 1129, 1130, 1131, 1143,
                                          1144, 1146, 1147, 1082, 1083, 1132, 1136, 1138};

}  // namespace orvo::app::ids
