#pragma once
// The object library's index file: an INI file with one section, "ImageLibrary":
//   EntryCount=<n>  NextID=<next default number>  NewestFirst=1
//   Entry<i>=name|image file|trained|sound file|distance|unit name|trained size|phrase
// written newest first with "\r\n" line ends and the distance as "%3.3f" (whatever the
// locale). Older files have no NewestFirst (oldest first, nothing counts as trained) and may
// have 7 fields (no phrase) or fewer.

#include <string>
#include <vector>

namespace orvo::app {

inline constexpr const char* kLibraryIndexSection = "ImageLibrary";

struct IndexEntry {
  std::string name;
  std::string imageFile;
  bool trained = false;
  std::string soundFile;
  float distance = 0.0f;
  int distanceUnit = 3;
  int trainedSize = 0;
  std::string phrase;

  bool operator==(const IndexEntry&) const = default;
};

struct LibraryIndex {
  int nextID = 1;
  std::vector<IndexEntry> entries;  // newest first
};

// The file's text. Every field must be free of "|", "\r" and "\n" (FieldAcceptable).
std::string FormatLibraryIndex(const LibraryIndex& index);

// The index from the file's text, entries newest first whatever the file's order; `nextID`
// keeps `currentNextID` when the file has none. Entries with an empty name or image file are
// left out. Lines may end in CR LF, LF or CR alone. Only the "Entry<i>" lines present are read
// (i below EntryCount, in the order of i), so the work follows the file's size, never the count
// it claims.
LibraryIndex ParseLibraryIndex(const std::string& text, int currentNextID);

// The text with every line ending in LF (CR LF and a lone CR alike).
std::string WithLfLineEnds(const std::string& text);

// The text holds the section "ImageLibrary".
bool HasLibraryIndexSection(const std::string& text);

// What the text claims beyond what it gives: it holds entry lines or a positive EntryCount, or
// has text but no "ImageLibrary" section. An index read from such a text that came out empty
// must not be written over.
bool ClaimsEntries(const std::string& text);

// A field can be stored: it holds no "|" (the separator) and no line break.
bool FieldAcceptable(const std::string& field);

}  // namespace orvo::app
