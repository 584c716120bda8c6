#pragma once
// What the sound action makes of a file: a wave file (".wav"), a text file it speaks (".txt") or
// a media file (".mp3", ".wma"), told by the extension of the name in any case. A name that a
// peer chose must also hold what its extension says in its first bytes: a RIFF WAVE header, an
// MP3 frame or ID3 tag, an ASF header, or text without NUL bytes.

#include <string>

namespace orvo::behaviors {

enum class SoundFileKind {
  kWave,
  kText,
  kMedia,
  kUnknown,  // an extension the sound action does not play
};

// By the extension of `name` alone.
SoundFileKind SoundFileKindOf(const std::string& name);

// True when `path` is a regular file of a kind the sound action plays whose first bytes are
// that kind's. The file is opened without blocking (a FIFO or a device is never waited on) and
// only its beginning is read.
bool IsPlayableSoundFile(const std::string& path);

}  // namespace orvo::behaviors
