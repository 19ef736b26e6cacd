/*
 * Turns path list text into SaoAlarmPath values, keeping the records of the mode set beforehand
 * and adapting the scheme of their addresses.
 */
#include "saoalarmpathlist.h"

#include <QStringList>

namespace {
const int TdoMode = 1;
const int FpMode = 3;
const QString sipScheme = QStringLiteral("sip:");
} // namespace

int SaoAlarmPathList::setAsText(const QString &text)
{
    m_paths.clear();
    const QStringList records = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &record : records) {
        const QStringList fields = record.split(QLatin1Char('|'), Qt::KeepEmptyParts);
        // Fields after the fourth are ignored, while a shorter record, including an empty one
        // between commas, is dropped.
        if (fields.size() < 4)
            continue;
        bool hostOk = false;
        bool modeOk = false;
        const int host = fields.at(0).toInt(&hostOk);
        const int mode = fields.at(3).toInt(&modeOk);
        if (!hostOk || !modeOk || mode != m_saoMode)
            continue;
        SaoAlarmPath path;
        path.hostId = host;
        path.pathName = fields.at(1);
        path.address = fields.at(2);
        // The comparison ignores case, so "SIP:1234" is not prefixed again in mode 1 and loses its
        // four characters in mode 3.
        const bool hasScheme = path.address.startsWith(sipScheme, Qt::CaseInsensitive);
        if (m_saoMode == TdoMode && !hasScheme)
            path.address.prepend(sipScheme);
        else if (m_saoMode == FpMode && hasScheme)
            path.address.remove(0, sipScheme.size());
        m_paths.append(path);
    }
    return m_paths.size();
}
