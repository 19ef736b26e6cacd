/*
 * Builds a channel's group name once from its parsed ids, so "Channel.7:x" reads back as
 * "CHANNEL.7"; the connection name is asked of the point at each call.
 */
#include "settings/channelconfig.h"

#include "settings/signallingpointconfig.h"

CChannelConfig::CChannelConfig(quint32 channelId, quint32 groupId, CSignallingPointConfig* point)
    : m_channelId(channelId), m_groupId(groupId), m_point(point)
{
    m_groupName = groupId != 0 ? QStringLiteral("CHANNEL.%1:%2").arg(channelId).arg(groupId)
                               : QStringLiteral("CHANNEL.%1").arg(channelId);
}

QString CChannelConfig::ConnectionName() const
{
    return m_point ? m_point->Name() : QString();
}
