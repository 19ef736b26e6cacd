#pragma once

#include <QString>

// Expands an A-law voice file (G.711) into a headerless 16-bit little-endian PCM file in the
// program's temporary directory ("voicepcm_XXXXXX.tmp") for the preview players. Returns the new
// file's path, or the source path unchanged when anything fails. With removeSource the source is
// deleted once it has been read.
QString makeVoicePcmTempFile(const QString& sourcePath, bool stereo, bool removeSource);
