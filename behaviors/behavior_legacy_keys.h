#pragma once
// The keys of older behaviour files (versions 2 to 6) and their conversion to today's fields.
//
//   "Present"        versions 2 to 4   ignored
//   "Condition"      version 2         0 to 4 switch on the sight, sound, time, receive or
//                                      sequence condition; other values are ignored
//   "PlaySoundType"  versions 2 and 3  0 to 8 play a built-in sound: PlayFileName becomes
//                                      "sounds\<name>.wav", the phrase is emptied
//   "PlaySoundName"  versions 2 and 3  the phrase to speak, or the file to play when it ends
//                                      in ".wav" (any case) and is longer than that
//
// Files up to version 6 had no sight type of their own: it follows from the colour or object.

#include <array>
#include <string_view>

#include "behaviors/behavior.h"

namespace orvo::behaviors {

// The built-in sounds of "PlaySoundType", by value.
inline constexpr std::array<const char*, 9> kLegacySoundNames = {
    "Ok",      "Hello",     "Please",         "Thank You", "Got It",
    "Message", "Found You", "Can I Help You", "What Next"};

// Applies a line of a record section whose key is not a field; false when the key is not a
// legacy key of this version. `value` is the line's value as read (0x0B already a line feed).
bool ApplyLegacyKey(std::string_view key, std::string_view value, int version,
                    CBehavior& record);

// After reading a file of version 6 or older: the sight type of the colour, else of the object,
// when either is set.
void ConvertLegacySightType(CBehavior& record);

}  // namespace orvo::behaviors
