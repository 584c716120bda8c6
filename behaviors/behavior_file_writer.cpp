// Writing a behaviour set: the header, then for each record that differs from a new one its
// section line and the lines of its differing fields in table order.

#include <string>

#include "app/app_log.h"
#include "behaviors/behavior_field_table.h"
#include "behaviors/behavior_file.h"
#include "behaviors/behavior_file_text.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace orvo::behaviors {
namespace {

constexpr const char* kLineEnd = "\r\n";

// The value text of a field that differs from the default record.
std::string ValueText(const BehaviorField& row, const CBehavior& record) {
  switch (row.type) {
    case FIELD_INT:
      return FormatFileInt(*row.Int(record));
    case FIELD_DOUBLE:
      return FormatFileDouble(*row.Double(record));
    case FIELD_STRING: {
      const std::string& value = *row.String(record);
      if (value.size() <= kMaxSavedStringLength) return EncodeFileString(value);
      app::LogPrintf("Field %s in behavior %s truncated to %d characters during save.", row.key,
                     record.GetDisplayName().c_str(), static_cast<int>(kMaxSavedStringLength));
      return EncodeFileString(std::string_view(value).substr(0, kMaxSavedStringLength));
    }
  }
  return {};
}

// The record's section and field lines, or nothing when it equals the default record.
void AppendRecord(std::string& out, int index, const CBehavior& record,
                  const CBehavior& defaults) {
  bool sectionWritten = false;
  for (const BehaviorField& row : BehaviorFieldTable) {
    if (row.Equal(record, defaults)) continue;
    if (!sectionWritten) {
      out += "[Behavior " + std::to_string(index + 1) + "]" + kLineEnd;
      sectionWritten = true;
    }
    out += row.key;
    out += '=';
    out += ValueText(row, record);
    out += kLineEnd;
  }
}

}  // namespace

std::string FormatBehaviorFile(std::span<const CBehavior> records, bool activeFieldsOnly) {
  const CBehavior defaults;
  std::string out = std::string("[Behaviors]") + kLineEnd + "Version=" +
                    std::to_string(kBehaviorFileVersion) + kLineEnd;
  if (activeFieldsOnly) out += std::string("ActiveFieldsOnly=1") + kLineEnd;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int index = static_cast<int>(i);
    if (activeFieldsOnly) {
      CBehavior active = records[i];
      active.m_slot = records[i].m_slot;  // the log names the record as the set does
      active.ResetInactiveFields(defaults);
      AppendRecord(out, index, active, defaults);
    } else {
      AppendRecord(out, index, records[i], defaults);
    }
  }
  return out;
}

bool WriteBehaviorFile(const std::string& path, std::span<const CBehavior> records,
                       bool activeFieldsOnly) {
  return platform::WriteFileAtomically(platform::NativePath(path),
                                       FormatBehaviorFile(records, activeFieldsOnly));
}

}  // namespace orvo::behaviors
