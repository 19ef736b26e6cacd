/*
 * Counts the positions that use a radio channel and keeps an index of the positions that
 * retransmit it. A position counts as a user when two tables agree: its flag byte under the
 * channel and the channel list stored under its address. The inner user tables are owned raw
 * pointers, so dropping an entry means deleting its table, as clearChannelUsers does for the
 * destructor too.
 */
#include "manager/channelstats.h"

#include "core/numberlists.h"
#include "log/onepassargs.h"

ChannelStats::~ChannelStats()
{
    clearChannelUsers();
}

int ChannelStats::usageCount(uint channelId) const
{
    const QHash<QString, quint8>* users = channelUsers.value(channelId, nullptr);
    if (!users)
        return 0;
    int count = 0;
    for (auto it = users->constBegin(); it != users->constEnd(); ++it)
        if ((it.value() & 1) && addressChannels.value(it.key()).contains(channelId))
            ++count;
    return count;
}

void ChannelStats::updateAllUsage()
{
    // Works on a copy of the keys, so a slot that changes the table does not disturb the loop; an
    // id removed meanwhile is reported with 0.
    const QList<quint32> ids = channelUsers.keys();
    for (quint32 id : ids)
        emit channelUsageChanged(id, usageCount(id));
}

QString ChannelStats::toString() const
{
    QString text;
    for (auto it = channelUsers.constBegin(); it != channelUsers.constEnd(); ++it) {
        QString positions;
        if (it.value())
            for (auto p = it.value()->constBegin(); p != it.value()->constEnd(); ++p)
                positions += OnePass(QStringLiteral("%1=%2,"), p.key(), p.value());
        positions.chop(positions.endsWith(QLatin1Char(',')) ? 1 : 0);
        text += QStringLiteral("%1:%2  ").arg(it.key()).arg(positions);
    }
    for (auto it = addressChannels.constBegin(); it != addressChannels.constEnd(); ++it) {
        text += QStringLiteral("%1-%2 ").arg(it.key(), uintVectorToString(it.value()));
    }
    return text;
}

void ChannelStats::clearChannelUsers()
{
    qDeleteAll(channelUsers);
    channelUsers.clear();
}

void ChannelRetranslationStats::setRetranslatedChannels(const QString& address, const QString& ids)
{
    // The address leaves every channel first, and a channel left without addresses loses its
    // entry.
    for (auto it = channelAddresses.begin(); it != channelAddresses.end();) {
        const int removed = it.value().removeAll(address);
        if (removed > 0 && it.value().isEmpty())
            it = channelAddresses.erase(it);
        else
            ++it;
    }
    if (ids.isEmpty())
        return;
    for (const QString& part : ids.split(QLatin1Char(','))) {
        bool ok = false;
        const uint id = part.toUInt(&ok);
        // Parts that are no number are skipped: "12,x,15" adds the address to 12 and 15.
        if (ok)
            channelAddresses[id].append(address);
    }
}
