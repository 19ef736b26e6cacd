/*
 * Keeps a channel-to-button multimap and its text form in step: setText() parses text into the
 * table, setButtons() changes one channel and writes the text anew from the whole table.
 */
#include "zurvpttbuttontable.h"

#include <QStringList>

void ZURVPttButtonTable::setText(const QString &text)
{
    m_text = text;
    m_table.clear();
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        // Empty sections are skipped, so ":5" reads as channel 5 with button 0, while "3:260"
        // stores button 4.
        const QStringList sections = part.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const uint channel = sections.value(0).toUInt();
        const uint button = sections.value(1).toUInt();
        m_table.insert(channel, uchar(button & 0xffu));
    }
    // An empty text still yields one empty part, which lands under key 0 and is dropped here.
    m_table.remove(0);
}

void ZURVPttButtonTable::setButtons(uint channel, const QVector<uchar> &buttons)
{
    m_table.remove(channel);
    for (uchar button : buttons)
        m_table.insert(channel, button);
    // Channels ascending; a channel's buttons oldest first, so that reading the text back
    // gives the same table in the same order.
    QStringList items;
    const QList<uint> channels = m_table.uniqueKeys();
    for (uint key : channels) {
        const QList<uchar> values = m_table.values(key);
        // values() lists the newest insertion first, hence the reverse walk: buttons 1 and 2 given
        // for channel 3 are written as "3:1,3:2".
        for (auto it = values.crbegin(); it != values.crend(); ++it)
            items << QStringLiteral("%1:%2").arg(key).arg(uint(*it));
    }
    m_text = items.join(QLatin1Char(','));
}

QVector<uchar> ZURVPttButtonTable::buttons(uint channel) const
{
    const QList<uchar> values = m_table.values(channel);
    return QVector<uchar>(values.cbegin(), values.cend());
}
