#include "cp5bkreplacer.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

void cp5BKReplacer::process()
{
    // rename(2) replaces the target in one step: a standby pulling meanwhile sees the old or
    // the new file, never a missing one.
    if (std::rename(QFile::encodeName(m_source).constData(), QFile::encodeName(m_target).constData()) != 0)
        emit error(QStringLiteral("rename %1 to %2: %3").arg(m_source, m_target, QString::fromLocal8Bit(std::strerror(errno))));
    emit finished();
}
