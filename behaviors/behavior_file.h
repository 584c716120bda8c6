#pragma once
// The behaviour file (".rbt"): a behaviour set as INI-like text, also the form in which a set
// travels over the remote-control link.
//
//   [Behaviors]
//   Version=7
//   ActiveFieldsOnly=1          (only when saved with "Save only active fields")
//   [Behavior 5]                (record index + 1, ascending; only records that differ from
//   Name=Patrol                  a new record, and only their differing fields, in
//   MoveDistance=2.000           BehaviorFieldTable order)
//
// Integers are written "%d", doubles "%3.3f" (three decimals), strings as their bytes, cut to
// 100000 characters; lines end with CR LF and are read with LF or CR LF. A line feed inside a
// string is written as the byte 0x0B and read back as a line feed, so a multi-line value stays
// on its line. Versions 2 to 7 are read (older keys converted); 7 is written.
//
// Numbers are written and read independently of the locale: integers clamp to the 32-bit
// range, and doubles read only decimal text ("nan", "inf" and hexadecimal read as 0).
//
// The bytes are treated as untrusted (they may come from a peer): every failure is reported
// with its line, and the caller's records change only when the whole text was good.

#include <span>
#include <string>
#include <string_view>

#include "behaviors/behavior.h"

namespace orvo::behaviors {

inline constexpr int kBehaviorFileVersion = 7;
inline constexpr std::size_t kMaxSavedStringLength = 100000;
// The longest line that reads, its line feed included (a 101000-byte line buffer with its NUL).
inline constexpr std::size_t kMaxBehaviorFileLine = 100999;

enum class BehaviorFileError {
  None,
  BadHeader,           // line 1 is not "[Behaviors]"
  BadVersionLine,      // line 2 is not a "Version" line
  UnsupportedVersion,  // outside 2 to 7
  MissingLineFeed,     // the line does not end with a line feed (or is too long to read whole)
  NulByte,             // the line holds a NUL byte
  MissingEquals,       // neither a section nor a "key=value" line
  SectionOutOfRange,   // section number outside 1 to the number of records
  SectionNotAscending,  // section number not greater than the one before
  UnknownKey,          // a key that is neither a field nor a legacy key of this version
  CannotOpen,          // the file is missing, unreadable or not a regular file
  ReadFailed,          // reading the file failed part way
};

struct BehaviorFileResult {
  BehaviorFileError error = BehaviorFileError::None;
  int line = 0;  // 1-based line of the failure; 0 when it concerns no line
  int systemError = 0;  // errno of CannotOpen and ReadFailed

  bool Ok() const { return error == BehaviorFileError::None; }
  explicit operator bool() const { return Ok(); }
};

// The failure as a short English text for logs and tests ("line 4: unknown key", "not a regular
// file").
std::string DescribeBehaviorFileResult(const BehaviorFileResult& result);

// The file's bytes for these records; fields longer than 100000 characters are cut and each cut
// is logged. With `activeFieldsOnly` every record is first stripped of its inactive fields
// (on a copy).
std::string FormatBehaviorFile(std::span<const CBehavior> records, bool activeFieldsOnly);

// Reads a set from the bytes into a scratch set; on success the records (their slots kept) and
// `activeFieldsOnly` receive it, on failure neither changes.
BehaviorFileResult ParseBehaviorFile(std::string_view bytes, std::span<CBehavior> records,
                                     bool& activeFieldsOnly);

// FormatBehaviorFile written over `path` (a stored path) through a temporary file renamed over
// the old one: false when any step fails, and the old file is then untouched.
bool WriteBehaviorFile(const std::string& path, std::span<const CBehavior> records,
                       bool activeFieldsOnly);

// ParseBehaviorFile of the file at `path` (a stored path), read line by line: a failure when it
// is not a regular file, cannot be read or does not parse, and the records are then untouched.
BehaviorFileResult ReadBehaviorFile(const std::string& path, std::span<CBehavior> records,
                                    bool& activeFieldsOnly);

}  // namespace orvo::behaviors
