// Behaviour files on any bytes, read into a set of the main window's size. A text that reads is
// written and read again: the second read succeeds and gives the same records, up to what the
// file keeps of them (doubles with three decimals, strings cut to their longest saved length,
// and with "ActiveFieldsOnly" the inactive fields at their defaults). A text that does not read
// leaves the records as they were.
//
// Input: the file's bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "behaviors/behavior_field_table.h"
#include "behaviors/behavior_file.h"
#include "behaviors/behavior_file_text.h"
#include "behaviors/tests/behavior_test_support.h"
#include "fuzz/support/fuzz_input.h"

namespace {

using namespace orvo::behaviors;
using orvo::fuzz::Check;

constexpr int kSetSize = 96;

// The record as the file keeps it.
CBehavior AsSaved(const CBehavior& record, bool activeFieldsOnly) {
  CBehavior saved = record;
  if (activeFieldsOnly) saved.ResetInactiveFields(CBehavior());
  for (const BehaviorField& row : BehaviorFieldTable) {
    if (double* value = row.Double(saved)) *value = ParseFileDouble(FormatFileDouble(*value));
    if (std::string* value = row.String(saved); value && value->size() > kMaxSavedStringLength) {
      value->resize(kMaxSavedStringLength);
    }
  }
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetBehaviorMotionDefaultsSource(&orvo::behaviors::testing::StartMotionDefaults);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<CBehavior> records = orvo::behaviors::testing::NewSet(kSetSize);
  records[3].Name = "kept";  // a record the failed read must leave alone
  const std::vector<CBehavior> before = records;
  bool activeFieldsOnly = false;
  const BehaviorFileResult result = ParseBehaviorFile(bytes, records, activeFieldsOnly);
  (void)DescribeBehaviorFileResult(result);
  if (!result.Ok()) {
    Check(records == before && !activeFieldsOnly, "a text that does not read changes nothing");
    return 0;
  }
  for (int i = 0; i < kSetSize; ++i) Check(records[i].m_slot == i, "the records keep their slots");

  const std::string text = FormatBehaviorFile(records, activeFieldsOnly);
  std::vector<CBehavior> again = orvo::behaviors::testing::NewSet(kSetSize);
  bool activeAgain = !activeFieldsOnly;
  Check(ParseBehaviorFile(text, again, activeAgain).Ok(), "a set written reads again");
  Check(activeAgain == activeFieldsOnly, "the active-fields flag reads back");
  for (int i = 0; i < kSetSize; ++i) {
    Check(again[i] == AsSaved(records[i], activeFieldsOnly), "a set written reads back the same");
  }
  Check(FormatBehaviorFile(again, activeAgain) == text, "a set read back writes the same text");
  return 0;
}
