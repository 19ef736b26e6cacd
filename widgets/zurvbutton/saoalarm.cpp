/*
 * Turns an alarm path text into the paths list, in the order of its records; skipped records leave
 * no entry and are not counted in the result.
 */
#include "saoalarm.h"

#include <QStringList>

int SaoAlarm::setAsText(const QString &text)
{
    paths.clear();
    const QStringList records = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &record : records) {
        // Empty fields are kept so that the later ones stay at their index.
        const QStringList fields = record.split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (fields.size() < 5)
            continue;
        bool ok = false;
        const int host = fields.at(0).toInt(&ok);
        if (!ok)
            continue;
        SaoAlarmPath path;
        path.hostId = host;
        path.pathName = fields.at(1).trimmed();
        path.address = fields.at(2).trimmed();
        path.pathId = fields.at(3).toInt();
        // Minutes become milliseconds, 2 giving 120000; widening before the multiplication avoids
        // an int overflow. Text that is not a number counts as 0.
        path.confirmTimeout = qint64(fields.at(4).toInt()) * 60000;
        // A record of exactly six fields carries no usable options: the pair comes with the caller.
        if (fields.size() >= 7) {
            path.options = quint8(fields.at(5).toUInt());
            path.customCaller = fields.at(6).trimmed();
        }
        if (fields.size() >= 8)
            path.repeatCount = quint8(fields.at(7).toUInt());
        paths.append(path);
    }
    return paths.size();
}
