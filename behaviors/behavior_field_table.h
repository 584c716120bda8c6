#pragma once
// The saved fields of a behaviour, one row each: the key in the behaviour file, the record's
// field and its type. The file is written and read through this table in its order, so the
// table is the file's vocabulary and its order the order of a record's lines.

#include <array>
#include <cstddef>
#include <string>
#include <variant>

#include "behaviors/behavior.h"

namespace orvo::behaviors {

enum BehaviorFieldType : int {
  FIELD_INT = 0,     // 32-bit signed integer
  FIELD_STRING = 1,  // text of any length (bytes)
  FIELD_DOUBLE = 2,  // 64-bit floating point
};

struct BehaviorField {
  using Member = std::variant<int CBehavior::*, std::string CBehavior::*, double CBehavior::*>;

  constexpr BehaviorField(const char* fieldKey, int CBehavior::*field)
      : key(fieldKey), type(FIELD_INT), member(field) {}
  constexpr BehaviorField(const char* fieldKey, std::string CBehavior::*field)
      : key(fieldKey), type(FIELD_STRING), member(field) {}
  constexpr BehaviorField(const char* fieldKey, double CBehavior::*field)
      : key(fieldKey), type(FIELD_DOUBLE), member(field) {}

  // The field of one record; null when the row is not of that type.
  int* Int(CBehavior& record) const;
  const int* Int(const CBehavior& record) const;
  std::string* String(CBehavior& record) const;
  const std::string* String(const CBehavior& record) const;
  double* Double(CBehavior& record) const;
  const double* Double(const CBehavior& record) const;

  // Copies this field from `from` to `to`.
  void Copy(const CBehavior& from, CBehavior& to) const;
  // Integers and doubles by value (a NaN never equals anything), strings by their bytes.
  bool Equal(const CBehavior& a, const CBehavior& b) const;

  const char* key;
  BehaviorFieldType type;
  Member member;
};

inline constexpr std::size_t kBehaviorFieldCount = 90;

extern const std::array<BehaviorField, kBehaviorFieldCount> BehaviorFieldTable;

// The row of a key (exact, case-sensitive); null when there is none. The lookup map is built
// once per process.
const BehaviorField* FindBehaviorField(std::string_view key);

}  // namespace orvo::behaviors
