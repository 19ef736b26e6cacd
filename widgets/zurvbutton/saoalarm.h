#ifndef SAOALARM_H
#define SAOALARM_H

#include "saoalarmpath.h"
#include "zurvbutton_global.h"

#include <QList>
#include <QString>

// One alarm (SAO) that an alarm button raises, with the paths its call goes to.
struct ZURVBUTTON_EXPORT SaoAlarm
{
    qint32 id = -1;
    QString alarmName;
    qint32 signalDuration = 0;
    qint32 signalFileId = 0;
    qint32 voiceFileId = 0;
    qint32 voiceSelfPlay = 0;
    QString buttonColor;
    QList<SaoAlarmPath> paths;

    // Replaces paths with the records of an alarm path text and returns their number.
    // Records are separated by ',' and fields by '|':
    //   host id | name | address | path id | minutes [| options | caller [| repeat count]]
    // A record with fewer than 5 fields or a host id that is not a number is skipped.
    int setAsText(const QString &text);
};

#endif // SAOALARM_H
