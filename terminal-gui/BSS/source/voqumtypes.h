#pragma once

#include <QMetaType>
#include <QString>

// The records of best signal selection; they travel through signals and QVariants.

constexpr int VoqumMaxChannels = 32;

struct ChannelConfig
{
    QString chName;
    bool isUsed = false;
};

struct VoqumConfig
{
    int silenceThreshold = 1200;
    int sessionStartThreshold = 700;
    int sessionEndThreshold = 1500;
    int pttReleaseDelay = 0;
    unsigned voicedThreshold = 30;
    int sessionRecalcHyst = 15;
    int activityLostHyst = 25;
    int chAmount = 0;
    ChannelConfig channels[VoqumMaxChannels];
};

struct VoqumScore
{
    QString chName;
    float score = 0.0f;
};

struct VoqumPtt
{
    bool isActive = false;
    QString chName;
};

struct ChannelActivity
{
    QString chName;
    bool isActive = false;
};

// Every used receiver of a group in configuration order; isActive marks the chosen one.
struct GroupActivity
{
    int count = 0;
    ChannelActivity channels[VoqumMaxChannels];
};

Q_DECLARE_METATYPE(ChannelConfig)
Q_DECLARE_METATYPE(VoqumConfig)
Q_DECLARE_METATYPE(VoqumScore)
Q_DECLARE_METATYPE(VoqumPtt)
Q_DECLARE_METATYPE(ChannelActivity)
Q_DECLARE_METATYPE(GroupActivity)

// Registers the records under their own names; safe to call more than once.
void registerVoqumTypes();
