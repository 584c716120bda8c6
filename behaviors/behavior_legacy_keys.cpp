/*
 * Translates lines of older behaviour files into the fields of a current record. ApplyLegacyKey
 * matches key and version together, so an old key in a file of another version is reported as
 * unknown. ConvertLegacySightType looks at the colour and object already in the record, so it has
 * to run after the record's lines have been applied.
 */
#include "behaviors/behavior_legacy_keys.h"

#include <string>

#include "behaviors/behavior_file_text.h"

namespace orvo::behaviors {
namespace {

bool EndsWithWav(std::string_view text) {
  // A bare ".wav" has no name before the ending and stays a phrase.
  if (text.size() <= 4) return false;
  std::string tail(text.substr(text.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".wav";
}

void ApplyCondition(int value, CBehavior& record) {
  switch (value) {
    case 0: record.ConditionSight = 1; break;
    case 1: record.ConditionSound = 1; break;
    case 2: record.ConditionTime = 1; break;
    case 3: record.ConditionReceive = 1; break;
    case 4: record.ConditionSequence = 1; break;
    default: break;
  }
}

void ApplySoundType(int value, CBehavior& record) {
  if (value < 0 || value >= static_cast<int>(kLegacySoundNames.size())) return;
  record.PlaySpeakPhrase.clear();
  // Value 4 gives "sounds\Got It.wav".
  record.PlayFileName = std::string("sounds\\") + kLegacySoundNames[static_cast<std::size_t>(value)] +
                        ".wav";
}

void ApplySoundName(std::string_view value, CBehavior& record) {
  // A plain phrase leaves PlayFileName as it was.
  record.PlaySpeakPhrase = std::string(value);
  if (EndsWithWav(record.PlaySpeakPhrase)) {
    record.PlayFileName = record.PlaySpeakPhrase;
    record.PlaySpeakPhrase.clear();
  }
}

}  // namespace

bool ApplyLegacyKey(std::string_view key, std::string_view value, int version,
                    CBehavior& record) {
  if (key == "Present" && version >= 2 && version <= 4) return true;
  if (key == "Condition" && version == 2) {
    ApplyCondition(ParseFileInt(value), record);
    return true;
  }
  if (key == "PlaySoundType" && version >= 2 && version <= 3) {
    ApplySoundType(ParseFileInt(value), record);
    return true;
  }
  if (key == "PlaySoundName" && version >= 2 && version <= 3) {
    ApplySoundName(value, record);
    return true;
  }
  return false;
}

void ConvertLegacySightType(CBehavior& record) {
  // -1 means no colour. A colour wins over an object name; with neither, SightType keeps its
  // value.
  if (record.SightColor != -1) {
    record.SightType = SIGHT_COLOR;
  } else if (!record.SightObjectName.empty()) {
    record.SightType = SIGHT_OBJECT;
  }
}

}  // namespace orvo::behaviors
