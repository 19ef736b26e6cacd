#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// Which other positions use which radio channel, from their address statuses and their
// "RXPRVNT" messages.
class ChannelStats : public QObject
{
    Q_OBJECT
public:
    explicit ChannelStats(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~ChannelStats() override;

    // Positions that use the channel: bit 0 set and the channel named in their last "RXPRVNT".
    int usageCount(uint channelId) const;
    // channelUsageChanged for every channel of the table, changed or not.
    void updateAllUsage();
    QString toString() const;
    // Removes every channel entry with its owned position table.
    void clearChannelUsers();

    // channel id -> owned table position address -> flag byte
    QHash<quint32, QHash<QString, quint8>*> channelUsers;
    QHash<QString, QVector<quint32>> addressChannels;
    QHash<QString, int> addressStates;

signals:
    void channelUsageChanged(quint32 channelId, int usageCount);
    void logmsg(QString msg);
};

// Which positions report that they retransmit which channel ("RETRST").
class ChannelRetranslationStats : public QObject
{
    Q_OBJECT
public:
    explicit ChannelRetranslationStats(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // Replaces the channels of the position; an empty text removes it everywhere.
    void setRetranslatedChannels(const QString& address, const QString& ids);

    QHash<quint32, QStringList> channelAddresses;
};
