#ifndef SAOALARMPATH_H
#define SAOALARMPATH_H

#include "zurvbutton_global.h"

#include <QMetaType>
#include <QString>

// One path of an alarm call (SAO): an address with its own confirmation timeout, options,
// caller and repeat count. A plain value; lists and queued signals carry copies.
struct ZURVBUTTON_EXPORT SaoAlarmPath
{
    qint32 hostId = 0;
    QString pathName;
    QString address;
    qint32 pathId = 0;
    // Milliseconds. The text gives minutes; kept in 64 bits so that large values do not wrap.
    qint64 confirmTimeout = 0;
    quint8 options = 0;
    QString customCaller;
    quint8 repeatCount = 0;

    bool operator==(const SaoAlarmPath &other) const;
    bool operator!=(const SaoAlarmPath &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(SaoAlarmPath)

#endif // SAOALARMPATH_H
