/*
 * Splits a "~"-separated text into channel ids, a Base64 title and flags, and looks up the channel
 * names in the radio list if one is given.
 */
#include "channelsinfo.h"

#include "numberlists.h"
#include "radioinfolist.h"

#include <QByteArray>

void parseChannelsInfo(const QString& channelsinfo, QVector<uint>& rxChannels, QVector<uint>& txChannels,
                       QStringList& names, QString& title, QString& flags, const RadioInfoList* radios)
{
    rxChannels.clear();
    txChannels.clear();
    names.clear();

    const QString ids = channelsinfo.section(QLatin1Char('~'), 0, 0);
    if (!ids.contains(QLatin1Char('+'))) {
        const uint id = ids.toUInt();
        rxChannels.append(id);
        txChannels.append(id);
    } else {
        // Fields alternate rx and tx: "1+2+3+4" gives rx 1, 3, 0, 0 and tx 2, 4, 0, 0.
        const QStringList fields = ids.split(QLatin1Char('+'));
        for (int k = 0; k < 4; ++k) {
            rxChannels.append(fields.value(2 * k).toUInt());
            txChannels.append(fields.value(2 * k + 1).toUInt());
        }
    }

    QVector<uint> distinct = removeDuplicates(rxChannels + txChannels);
    // 0 marks an unfilled channel, so it gets no name lookup; each other id is named once even if
    // used for both directions.
    distinct.removeAll(0);
    for (const uint id : distinct) {
        const QString name = radios ? radios->name(int(id)) : QString();
        if (!name.isEmpty())
            names.append(name);
    }

    QByteArray decoded = QByteArray::fromBase64(channelsinfo.section(QLatin1Char('~'), 1, 1).toUtf8());
    const int zero = decoded.indexOf('\0');
    if (zero >= 0)
        decoded.truncate(zero);
    title = QString::fromUtf8(decoded);
    flags = channelsinfo.section(QLatin1Char('~'), 2, 2);
}
