#pragma once
// Default file names and phrases made from an object's name. The base of a name is the name
// without the 12 characters # % & * | \ : " < > ? / ; a base of "." or ".." is empty, and an
// empty base takes the caller's fallback name.

#include <string>
#include <string_view>

namespace orvo::app {

std::string DefaultNameBase(std::string_view name, std::string_view fallback);
// "objects\<base>.bmp"
std::string DefaultImageFile(std::string_view name, std::string_view fallback);
// "sounds\<base>.wav"
std::string DefaultSoundFile(std::string_view name, std::string_view fallback);
// The name without any "|", or the fallback when that is empty.
std::string DefaultPhrase(std::string_view name, std::string_view fallback);

}  // namespace orvo::app
