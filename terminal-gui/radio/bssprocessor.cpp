/*
 * Records each call as text in calls and keeps the list of known group numbers, without choosing a
 * signal itself. Groups enter through setGroupConfig and leave together through init.
 */
#include "radio/bssprocessor.h"

BssProcessor::BssProcessor(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<GroupActivity>("GroupActivity");
}

BssProcessor* BssProcessor::instance()
{
    // Built on the first call and kept until the program ends; callers must not delete it.
    static BssProcessor processor;
    return &processor;
}

void BssProcessor::init()
{
    // The record itself survives init; only the groups are dropped.
    calls << QStringLiteral("init()");
    emit LogMsg(-1, QStringLiteral("init"));
    m_groups.clear();
}

void BssProcessor::setGroupConfig(int radioGroupID, const QString& config)
{
    calls << QStringLiteral("setGroupConfig(%1,%2)").arg(radioGroupID).arg(config);
    // A repeated number updates nothing in the list, so groupIds holds no duplicates.
    if (!m_groups.contains(radioGroupID))
        m_groups << radioGroupID;
}

void BssProcessor::setChannelUsage(int radioGroupID, const QString& channel, int inUse, int flag)
{
    calls << QStringLiteral("setChannelUsage(%1,%2,%3,%4)").arg(radioGroupID).arg(channel).arg(inUse).arg(flag);
}

void BssProcessor::setScore(int radioGroupID, const QString& channel, float score)
{
    calls << QStringLiteral("setScore(%1,%2,%3)").arg(radioGroupID).arg(channel).arg(double(score));
}

void BssProcessor::setPttActivity(int radioGroupID, const QString& channel, bool on)
{
    calls << QStringLiteral("setPttActivity(%1,%2,%3)").arg(radioGroupID).arg(channel).arg(on ? 1 : 0);
}

void BssProcessor::setVadActivity(int radioGroupID, const QString& channel, bool on)
{
    calls << QStringLiteral("setVadActivity(%1,%2,%3)").arg(radioGroupID).arg(channel).arg(on ? 1 : 0);
}
