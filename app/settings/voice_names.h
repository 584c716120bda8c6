#pragma once
// The text-to-speech voices of this computer, for the voice lists of the Sound pages: "System
// default" first, then the voices that espeak-ng has installed, by their display names.

#include <string>
#include <string_view>
#include <vector>

#include "app/dialog/control_host.h"

namespace orvo::app {

inline constexpr const char* kSystemDefaultVoice = "System default";

// The voice names of the output of `espeak-ng --voices`: the VoiceName column of each line after
// the heading, with the underscores that stand for blanks turned back into blanks.
std::vector<std::string> ParseEspeakVoices(std::string_view listing);

// Empties `names`, adds "System default" and then the installed voices (none when espeak-ng
// cannot be run); the number of names.
int EnumerateVoices(std::vector<std::string>& names);

// Fills list `id` with the names in order and selects the entry that equals `current`
// (ignoring letter case) when `current` is not empty, else the first.
void FillVoiceCombo(const std::vector<std::string>& names, ControlHost& controls, int id,
                    const std::string& current);

}  // namespace orvo::app
