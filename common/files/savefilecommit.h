#pragma once

#include <QSaveFile>

// QSaveFile::commit() (Qt 5.15) takes a buffered write that the disk refused (a full file system)
// as done: the file is replaced by a cut or empty one and commit() reports success. The buffer is
// written out first; a refusal drops the new file, and the old one stays.
inline bool CommitSaveFile(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
