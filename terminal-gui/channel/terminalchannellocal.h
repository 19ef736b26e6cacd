// Small text and status helpers the channel's source files share.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "protocols/p1/p1types.h"

namespace {

inline qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

inline QString textOf(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
}

inline bool activeMedia(int media)
{
    return media == P1Protocol::CS_UP || media == P1Protocol::CS_OUTGOING || media == P1Protocol::CS_INCOMING;
}

inline bool containsCi(const QString& text, const char* word)
{
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace
