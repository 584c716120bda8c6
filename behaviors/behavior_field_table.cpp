/*
 * Ties each key of the behaviour file to a CBehavior member through a pointer to member, so that
 * code can read, write, copy and compare fields without naming them. The reader passes the text
 * before the equals sign to FindBehaviorField, gets a row back, and uses that row's type to choose
 * the accessor that yields the address inside the record. Copy and Equal need no such choice,
 * because they dispatch on the variant itself. The rows hold no record data, and the table and the
 * lookup map are constant once built, so every call works on the records passed to it.
 */
#include "behaviors/behavior_field_table.h"

#include <string_view>
#include <unordered_map>

namespace orvo::behaviors {

using B = CBehavior;

// The type of the member picks the BehaviorField constructor, which sets the type tag and the
// variant together, so a row cannot be tagged as an integer while pointing at a string. A member
// of another type, such as bool, does not compile here. BehaviorField has no default constructor,
// so a row added or removed without changing kBehaviorFieldCount fails to compile too. Changing a
// key makes files that hold the old one fail with UnknownKey, unless ApplyLegacyKey accepts it.
const std::array<BehaviorField, kBehaviorFieldCount> BehaviorFieldTable = {{
    {"Name", &B::Name},
    {"ConditionSight", &B::ConditionSight},
    {"SightType", &B::SightType},
    {"SightColor", &B::SightColor},
    {"SightObjectName", &B::SightObjectName},
    {"ConditionSound", &B::ConditionSound},
    {"SoundLevel", &B::SoundLevel},
    {"SoundRecognize", &B::SoundRecognize},
    {"ConditionTime", &B::ConditionTime},
    {"TimeHours", &B::TimeHours},
    {"TimeMinutes", &B::TimeMinutes},
    {"TimeModifier", &B::TimeModifier},
    {"TimeRepeatInterval", &B::TimeRepeatInterval},
    {"ConditionReceive", &B::ConditionReceive},
    {"ReceiveSender", &B::ReceiveSender},
    {"ReceiveSubject", &B::ReceiveSubject},
    {"ReceiveBody", &B::ReceiveBody},
    {"ConditionSequence", &B::ConditionSequence},
    {"SequenceAfter", &B::SequenceAfter},
    {"ActionMove", &B::ActionMove},
    {"MoveType", &B::MoveType},
    {"MoveTowardColor", &B::MoveTowardColor},
    {"MoveTowardObjectName", &B::MoveTowardObjectName},
    {"MoveStopDistance", &B::MoveStopDistance},
    {"MoveStopDistanceUnits", &B::MoveStopDistanceUnits},
    {"MoveDistance", &B::MoveDistance},
    {"MoveDistanceUnits", &B::MoveDistanceUnits},
    {"MoveDirection", &B::MoveDirection},
    {"ActionPlay", &B::ActionPlay},
    {"PlayFileName", &B::PlayFileName},
    {"PlaySpeakPhrase", &B::PlaySpeakPhrase},
    {"ActionRun", &B::ActionRun},
    {"RunFileName", &B::RunFileName},
    {"ActionSend", &B::ActionSend},
    {"SendTo", &B::SendTo},
    {"SendSubject", &B::SendSubject},
    {"SendBody", &B::SendBody},
    {"ActionRecord", &B::ActionRecord},
    {"RecordType", &B::RecordType},
    {"RecordSaveToFile", &B::RecordSaveToFile},
    {"RecordFileName", &B::RecordFileName},
    {"RecordSendEmail", &B::RecordSendEmail},
    {"RecordEmailAddress", &B::RecordEmailAddress},
    {"RecordDuration", &B::RecordDuration},
    {"MotionAngularFixed", &B::MotionAngularFixed},
    {"MotionAngularFaceColor", &B::MotionAngularFaceColor},
    {"MotionAngularDriveToColor", &B::MotionAngularDriveToColor},
    {"MotionAngularFaceObject", &B::MotionAngularFaceObject},
    {"MotionAngularDriveToObject", &B::MotionAngularDriveToObject},
    {"MotionLinearFixed", &B::MotionLinearFixed},
    {"MotionLinearDriveToColor", &B::MotionLinearDriveToColor},
    {"MotionLinearDriveToObject", &B::MotionLinearDriveToObject},
    {"MotionPowerStopped", &B::MotionPowerStopped},
    {"MotionPowerMoving", &B::MotionPowerMoving},
    {"MotionDetectCollisions", &B::MotionDetectCollisions},
    {"MotionDetectBumpSensitivity", &B::MotionDetectBumpSensitivity},
    {"SoundTTSVoice", &B::SoundTTSVoice},
    {"RecognitionConfidenceThreshold", &B::RecognitionConfidenceThreshold},
    {"RecognitionColorTolerance", &B::RecognitionColorTolerance},
    {"RecognitionColorPercentage", &B::RecognitionColorPercentage},
    {"RecognitionMotionTolerance", &B::RecognitionMotionTolerance},
    {"RecognitionMotionPercentage", &B::RecognitionMotionPercentage},
    {"VideoAutoSequence", &B::VideoAutoSequence},
    {"VideoHorizontalResolution", &B::VideoHorizontalResolution},
    {"VideoVerticalResolution", &B::VideoVerticalResolution},
    {"VideoResolution", &B::VideoResolution},
    {"VideoSequence", &B::VideoSequence},
    {"VideoFramesPerSecond", &B::VideoFramesPerSecond},
    {"VideoCompressor", &B::VideoCompressor},
    {"VideoSetDataRate", &B::VideoSetDataRate},
    {"VideoDataRate", &B::VideoDataRate},
    {"VideoSetQuality", &B::VideoSetQuality},
    {"VideoQuality", &B::VideoQuality},
    {"VideoSetKeyframeRate", &B::VideoSetKeyframeRate},
    {"VideoKeyframeRate", &B::VideoKeyframeRate},
    {"PhotoAutoSequence", &B::PhotoAutoSequence},
    {"PhotoFormat", &B::PhotoFormat},
    {"PhotoHorizontalResolution", &B::PhotoHorizontalResolution},
    {"PhotoVerticalResolution", &B::PhotoVerticalResolution},
    {"PhotoJpgQuality", &B::PhotoJpgQuality},
    {"PhotoJpgSmoothing", &B::PhotoJpgSmoothing},
    {"PhotoResolution", &B::PhotoResolution},
    {"PhotoSequence", &B::PhotoSequence},
    {"AllowRerun", &B::AllowRerun},
    {"Holdoff", &B::Holdoff},
    {"MotionAvoidObstacles", &B::MotionAvoidObstacles},
    {"ObstacleAvoidanceMethod", &B::ObstacleAvoidanceMethod},
    {"ObstacleAvoidanceTolerance", &B::ObstacleAvoidanceTolerance},
    {"ObstacleAvoidanceStandoffDistance", &B::ObstacleAvoidanceStandoffDistance},
    {"ObstacleAvoidanceStandoffColorPercentage", &B::ObstacleAvoidanceStandoffColorPercentage},
}};

namespace {

// Turns a row's member pointer into an address inside the given record. The result points into
// that record, so it is valid only as long as the record is.
template <class T>
T* FieldOf(const BehaviorField::Member& member, CBehavior& record) {
  const auto* field = std::get_if<T CBehavior::*>(&member);
  // get_if gives a pointer to the stored member pointer, hence two asterisks: the inner one
  // fetches the member pointer, the outer one belongs to the .* operator that applies it to the
  // record.
  return field != nullptr ? &(record.**field) : nullptr;
}

// Same lookup for a read-only record; the result is a pointer to const, so a caller cannot change
// the record through it.
template <class T>
const T* FieldOf(const BehaviorField::Member& member, const CBehavior& record) {
  const auto* field = std::get_if<T CBehavior::*>(&member);
  return field != nullptr ? &(record.**field) : nullptr;
}

}  // namespace

// For a FIELD_INT row this gives the address of the integer, while String and Double give null on
// the same row. Callers that dereference the result directly, as SetField does, must switch on the
// row's type first.
int* BehaviorField::Int(CBehavior& record) const { return FieldOf<int>(member, record); }
const int* BehaviorField::Int(const CBehavior& record) const {
  return FieldOf<int>(member, record);
}
std::string* BehaviorField::String(CBehavior& record) const {
  return FieldOf<std::string>(member, record);
}
const std::string* BehaviorField::String(const CBehavior& record) const {
  return FieldOf<std::string>(member, record);
}
double* BehaviorField::Double(CBehavior& record) const {
  return FieldOf<double>(member, record);
}
const double* BehaviorField::Double(const CBehavior& record) const {
  return FieldOf<double>(member, record);
}

void BehaviorField::Copy(const CBehavior& from, CBehavior& to) const {
  // The lambda is instantiated once per variant alternative, so the assignment uses the field's
  // real type and a string gets its own copy of the text.
  std::visit([&](auto field) { to.*field = from.*field; }, member);
}

bool BehaviorField::Equal(const CBehavior& a, const CBehavior& b) const {
  // Doubles are compared exactly, with no tolerance: 2.0001 and 2.0 differ here although three
  // decimals print both as 2.000.
  return std::visit([&](auto field) { return a.*field == b.*field; }, member);
}

// The reader tries this before the legacy keys, so a row added under a legacy key's name takes
// over that key.
const BehaviorField* FindBehaviorField(std::string_view key) {
  // Initialising a local static is thread-safe in C++, so concurrent first calls build one map.
  static const std::unordered_map<std::string_view, const BehaviorField*> map = [] {
    std::unordered_map<std::string_view, const BehaviorField*> built;
    // The views and row pointers refer to string literals and to the table, which both outlive the
    // map. With a duplicate key, emplace keeps the earlier row and the later one cannot be found.
    for (const BehaviorField& row : BehaviorFieldTable) built.emplace(row.key, &row);
    return built;
  }();
  const auto found = map.find(key);
  return found != map.end() ? found->second : nullptr;
}

}  // namespace orvo::behaviors
