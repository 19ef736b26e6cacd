#pragma once

#include <QString>
#include <QtGlobal>

class CSignallingPointConfig;

// One channel of the settings file (group "Channel.<id>" or "Channel.<id>:<gid>"),
// carried by one signalling point of the same settings.
class CChannelConfig
{
public:
    CChannelConfig(quint32 channelId, quint32 groupId, CSignallingPointConfig* point);

    quint32 ChannelId() const { return m_channelId; }
    // 0 when the group name carries none.
    quint32 GroupId() const { return m_groupId; }
    CSignallingPointConfig* SignallingPoint() const { return m_point; }

    // "CHANNEL.<id>:<gid>", or "CHANNEL.<id>" without a group id.
    QString GroupName() const { return m_groupName; }
    // Name of the carrying signalling point; empty when there is none.
    QString ConnectionName() const;

private:
    quint32 m_channelId;
    quint32 m_groupId;
    CSignallingPointConfig* m_point;
    QString m_groupName;
};
