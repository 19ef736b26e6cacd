/*
 * Keeps one configuration and one VoqumProxy engine per radio group and passes scores, voice
 * activity and PTT to the engine of the group named. setGroupConfig builds a group channel by
 * channel; setChannelUsage then changes the stored configuration, which reaches the engine at once
 * or through the update timer. On each engine the property "cfgc" marks a configuration waiting
 * for that timer, and "rgid" leads the engine's signals back to its group. Failed receive lines
 * are kept apart from the configurations and looked up when a channel is to join.
 */
#include "BSS/source/bssprocessor.h"

#include "log/onepassargs.h"

#include "core/generalsettings.h"

BssProcessor::BssProcessor(QObject* parent)
    : QObject(parent)
    , m_updateTimer(new QTimer(this))
{
    registerVoqumTypes();
    m_updateTimer->setInterval(1200);
    connect(m_updateTimer, &QTimer::timeout, this, &BssProcessor::onGroupUpdateTimer);
}

BssProcessor::~BssProcessor()
{
    // Deletes the engines while the maps are still alive, and leaves none for QObject to delete as
    // children.
    init();
    delete m_updateTimer;
}

BssProcessor* BssProcessor::instance()
{
    static BssProcessor processor;
    return &processor;
}

void BssProcessor::applyGeneralSettings(VoqumConfig& config) const
{
    // Writes only the thresholds and times, so an existing configuration keeps its channels and
    // their usage.
    const GeneralSettings& s = generalSettings;
    config.silenceThreshold = s.BSS_ST;
    config.sessionStartThreshold = s.BSS_SST;
    config.sessionEndThreshold = s.BSS_SET;
    config.pttReleaseDelay = s.BSS_PRD;
    config.voicedThreshold = unsigned(s.BSS_VT);
    config.sessionRecalcHyst = s.BSS_SRH;
    config.activityLostHyst = s.BSS_ALH;
}

void BssProcessor::setGroupConfig(int radioGroupID, const QString& chName)
{
    if (!m_configs.contains(radioGroupID)) {
        VoqumConfig config;
        applyGeneralSettings(config);
        m_configs.insert(radioGroupID, config);
    }
    VoqumConfig& config = m_configs[radioGroupID];
    bool found = false;
    // A channel already in the group is reset to unused instead of being added twice.
    for (int i = 0; i < config.chAmount; ++i) {
        if (config.channels[i].chName == chName) {
            config.channels[i].isUsed = false;
            found = true;
            break;
        }
    }
    // A name beyond VoqumMaxChannels is not added, and a later setChannelUsage for it finds
    // nothing to change.
    if (!found && config.chAmount < VoqumMaxChannels) {
        config.channels[config.chAmount].chName = chName;
        config.channels[config.chAmount].isUsed = false;
        ++config.chAmount;
    }
    // The engine is built anew for each channel added. take() gives null for a group that has none
    // yet, and deleting null does nothing.
    delete m_engines.take(radioGroupID);
    auto* engine = new VoqumProxy(config, this);
    m_engines.insert(radioGroupID, engine);
    engine->setProperty("rgid", radioGroupID);
    engine->setProperty("cfgc", true);
    connect(engine, &VoqumProxy::ActivityUpdated, this, &BssProcessor::intActivityUpdated);
    connect(engine, &VoqumProxy::LogMessage, this, &BssProcessor::proxyLogMsg);
    // Starting a running timer begins its interval again, so a quick run of calls is applied in
    // one pass, 1200 ms after the last of them.
    m_updateTimer->start();
}

void BssProcessor::setChannelUsage(int radioGroupID, const QString& chName, bool used, bool deferred)
{
    VoqumProxy* engine = m_engines.value(radioGroupID);
    if (!engine || !m_configs.contains(radioGroupID))
        return;
    VoqumConfig& config = m_configs[radioGroupID];
    // A join asked for while the line is down (a switch's late second phase, a session that
    // came up) would put a dead receiver back into the selection.
    const bool lineFailed = used && m_failedLines.value(radioGroupID).contains(chName);
    // The request goes on as a removal instead of being dropped: a channel still marked as used
    // while its line is down is taken out by the loop below.
    if (lineFailed)
        used = false;
    bool changed = false;
    for (int i = 0; i < config.chAmount; ++i) {
        // A channel that already has the wanted usage, or a name not in the group, leaves changed
        // false, and the engine is not touched.
        if (config.channels[i].chName == chName && config.channels[i].isUsed != used) {
            config.channels[i].isUsed = used;
            changed = true;
            break;
        }
    }
    emit LogMsg(radioGroupID,
                OnePass(QStringLiteral("set channel usage %1 %2 %3 %4"), chName, used ? 1 : 0, deferred ? 1 : 0,
                        changed ? 1 : 0)
                    + (lineFailed ? QStringLiteral(", receive line failed") : QString()));
    if (!changed)
        return;
    // An immediate change also clears a waiting mark, since the configuration sent below already
    // holds the earlier deferred changes.
    engine->setProperty("cfgc", deferred);
    if (deferred && !ignoreDelayedGroupConfigUpdate) {
        // A running timer is not restarted here, so a stream of deferred changes cannot push the
        // update back; it waits at most one interval.
        if (!m_updateTimer->isActive())
            m_updateTimer->start();
        return;
    }
    engine->SetConfig(config);
    engine->SendGroupActivity();
}

void BssProcessor::setChannelLineFailed(int radioGroupID, const QString& chName, bool failed)
{
    // Only records the state. A channel already in the selection stays there until setChannelUsage
    // is called for it. A group whose last failed line recovers loses its entry, so the map holds
    // no empty sets.
    if (failed)
        m_failedLines[radioGroupID].insert(chName);
    else if (m_failedLines.contains(radioGroupID) && m_failedLines[radioGroupID].remove(chName)
             && m_failedLines[radioGroupID].isEmpty())
        m_failedLines.remove(radioGroupID);
}

void BssProcessor::setVadActivity(int radioGroupID, const QString& chName, bool isActive)
{
    if (VoqumProxy* engine = m_engines.value(radioGroupID))
        engine->SetVadActivity(chName, isActive);
}

void BssProcessor::setVoqumScore(int radioGroupID, const VoqumScore& score)
{
    if (VoqumProxy* engine = m_engines.value(radioGroupID))
        engine->SetVoqumScore(score);
}

void BssProcessor::setPttActivity(int radioGroupID, const VoqumPtt& ptt)
{
    // AllGroups stands for every engine and is tested first, before the number is looked up as a
    // group.
    if (radioGroupID == AllGroups) {
        for (VoqumProxy* engine : qAsConst(m_engines))
            engine->SetPttActivity(ptt);
        return;
    }
    if (VoqumProxy* engine = m_engines.value(radioGroupID))
        engine->SetPttActivity(ptt);
}

void BssProcessor::applySettings()
{
    for (auto it = m_configs.begin(); it != m_configs.end(); ++it) {
        applyGeneralSettings(it.value());
        // The "cfgc" mark is left alone, so a group with a deferred change still gets its pass
        // from the timer, which also sends the activity.
        if (VoqumProxy* engine = m_engines.value(it.key()))
            engine->SetConfig(it.value());
    }
}

void BssProcessor::init()
{
    emit LogMsg(-1, QStringLiteral("init"));
    m_updateTimer->stop();
    // Must come before clear(), which drops the pointers without deleting the engines.
    qDeleteAll(m_engines);
    m_engines.clear();
    m_configs.clear();
    // The channels of the next configuration report their lines afresh.
    m_failedLines.clear();
}

void BssProcessor::sendGroupActivity(int radioGroupID)
{
    if (VoqumProxy* engine = m_engines.value(radioGroupID))
        engine->SendGroupActivity();
}

void BssProcessor::reapplyGroupConfig(int radioGroupID)
{
    VoqumProxy* engine = m_engines.value(radioGroupID);
    if (!engine)
        return;
    // The stored configuration includes deferred changes, so the waiting mark can go. Unlike the
    // timer's pass, this sends no group activity.
    engine->setProperty("cfgc", false);
    engine->SetConfig(m_configs.value(radioGroupID));
}

void BssProcessor::intActivityUpdated(GroupActivity ac)
{
    // sender() is set only while a slot runs for a signal, so a direct call of this method would
    // emit nothing.
    if (auto* engine = qobject_cast<VoqumProxy*>(sender()))
        emit ActivityUpdated(engine->property("rgid").toInt(), ac);
}

void BssProcessor::proxyLogMsg(QString msg)
{
    if (auto* engine = qobject_cast<VoqumProxy*>(sender()))
        emit LogMsg(engine->property("rgid").toInt(), msg);
}

void BssProcessor::onGroupUpdateTimer()
{
    bool applied = false;
    const QList<int> ids = m_engines.keys();
    for (int id : ids) {
        VoqumProxy* engine = m_engines.value(id);
        if (!engine->property("cfgc").toBool())
            continue;
        applied = true;
        // Cleared before the calls below, so a change deferred in response to their signals sets
        // the mark again and is picked up by the next pass.
        engine->setProperty("cfgc", false);
        engine->SetConfig(m_configs.value(id));
        engine->SendGroupActivity();
    }
    // The timer stops only after a pass that found nothing waiting. If the pass at 1200 ms applies
    // a change, the one at 2400 ms stops the timer unless another has come in.
    if (!applied)
        m_updateTimer->stop();
}
