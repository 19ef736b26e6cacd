/*
 * Chooses the active receiver of one radio group from scores, voice activity (VAD) and transmit
 * (PTT) events. SetVoqumScore stores a score and calls Process, which cuts the elapsed time into
 * 64 ms steps; Step turns scores into relative marks, Accumulate sums them with decay, and Tick
 * runs the selection rules in a fixed order. Outside a session ActivateByVad chooses instead, and
 * under PTT no step runs. A single-shot timer drives Process when scores stop coming, so silence
 * can still end a session. These paths share the channel records, their flag bits and
 * m_stateFlags; a change of receiver leaves as ActivityUpdated.
 */
#include "BSS/source/voqumproxy.h"

#include "log/onepassargs.h"

#include <QDateTime>

#include <climits>

namespace {

// A function-local static is built on first use, so the order in which globals are initialised
// does not matter. One source serves every engine of the process.
VoqumProxy::TimeSource& timeSource()
{
    static VoqumProxy::TimeSource source;
    return source;
}

// The sum is formed in 64 bits and stops at INT_MAX, so a long session cannot wrap a step counter
// to a negative value. There is no lower clamp: add must not be negative.
void satAdd(int& v, int add)
{
    v = (qint64(v) + add > INT_MAX) ? INT_MAX : v + add;
}

// With no wider type to use, the room left is tested before adding; a negative add would overflow
// that test itself.
void satAdd(qint64& v, qint64 add)
{
    v = (v > LLONG_MAX - add) ? LLONG_MAX : v + add;
}

} // namespace

// Qt looks up the argument types of queued signals by these strings, so they must match the
// spelling in the signal declarations.
void registerVoqumTypes()
{
    qRegisterMetaType<ChannelConfig>("ChannelConfig");
    qRegisterMetaType<VoqumConfig>("VoqumConfig");
    qRegisterMetaType<VoqumScore>("VoqumScore");
    qRegisterMetaType<VoqumPtt>("VoqumPtt");
    qRegisterMetaType<ChannelActivity>("ChannelActivity");
    qRegisterMetaType<GroupActivity>("GroupActivity");
}

PTTHandler::PTTHandler(VoqumProxy* engine)
    : QObject(engine)
    , timer(this)
    , m_engine(engine)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &PTTHandler::TimerHandler);
}

// Ends the PTT phase once the release delay is over. The locks must go before ActivateByVad, which
// skips locked channels.
void PTTHandler::TimerHandler()
{
    pttActive = false;
    // A channel whose VAD was reported active repeatedly under PTT is listed more than once;
    // clearing its bit again changes nothing.
    for (VoqumProxy::Ch ch : qAsConst(m_engine->m_pttLockedChs))
        ch->bits &= quint8(~VoqumProxy::IsVadLocked);
    m_engine->m_pttLockedChs.clear();
    emit m_engine->LogMessage(QStringLiteral("VADs unlocked from ptt"));
    m_engine->ActivateByVad();
}

void VoqumProxy::setTimeSource(TimeSource source)
{
    timeSource() = std::move(source);
}

qint64 VoqumProxy::now()
{
    // An empty source selects the system clock, so setting an empty function restores it.
    return timeSource() ? timeSource()() : QDateTime::currentMSecsSinceEpoch();
}

VoqumProxy::Fract VoqumProxy::percentFactor(unsigned percentPlus100)
{
    // Turns a percentage into 128ths, rounded down: 115 gives 147/128 (about 1.148), 125 gives
    // 160/128 (1.25).
    return Fract{int(double(percentPlus100) * 1.28), 7};
}

VoqumProxy::VoqumProxy(const VoqumConfig& config, QObject* parent)
    : QObject(parent)
{
    m_silenceThreshold = config.silenceThreshold;
    m_sessionStartThreshold = config.sessionStartThreshold;
    m_sessionEndThreshold = config.sessionEndThreshold;
    m_chAmount = qBound(0, config.chAmount, VoqumMaxChannels);
    m_lastTick = now();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &VoqumProxy::TimerHandler);

    // The vector must keep this size: m_name2Ch and the channel lists hold raw pointers into it,
    // which a reallocation would leave dangling.
    m_channels.resize(m_chAmount);
    m_scores.fill(0.0f, m_chAmount);
    for (int i = 0; i < m_chAmount; ++i) {
        m_channels[i].id = i;
        m_channels[i].chName = config.channels[i].chName;
        // With a duplicate name the later entry replaces the earlier one, so events by name reach
        // only the later channel.
        m_name2Ch.insert(m_channels[i].chName, &m_channels[i]);
    }
    m_scoredChs.reserve(m_chAmount / 2);
    m_usedScoredChs.reserve(m_chAmount / 2);
    m_pttLockedChs.reserve(m_chAmount / 2);
    m_bestCh = m_chAmount ? &m_channels[0] : nullptr;
    // Must exist before UpdateConfig, which writes its lockInterval.
    m_pttHandler = new PTTHandler(this);
    // The signals sent from here come before the creator can connect to them; a listener gets the
    // first state by calling SendGroupActivity afterwards.
    UpdateConfig(config);
    CloseSession();
}

int VoqumProxy::mos(const QString& chName) const
{
    const Ch ch = m_name2Ch.value(chName);
    return ch ? ch->mos : 0;
}

int VoqumProxy::mosAcc(const QString& chName) const
{
    const Ch ch = m_name2Ch.value(chName);
    return ch ? ch->mosAcc : 0;
}

float VoqumProxy::storedScore(const QString& chName) const
{
    const Ch ch = m_name2Ch.value(chName);
    return ch ? m_scores[ch->id] : 0.0f;
}

void VoqumProxy::SetConfig(VoqumConfig config)
{
    UpdateConfig(config);
}

// Applies thresholds and use flags to a running engine. The channels stay those of the
// constructor, and unknown names are skipped. Session time and group counters are rebuilt from the
// maxima of the channels in use, so a receiver that left no longer weighs in the vote.
void VoqumProxy::UpdateConfig(const VoqumConfig& config)
{
    const quint32 oldFlags = m_stateFlags;
    m_silenceThreshold = config.silenceThreshold;
    m_sessionStartThreshold = config.sessionStartThreshold;
    m_sessionEndThreshold = config.sessionEndThreshold;
    // The share of voiced steps in 128ths: 30 percent becomes 38/128. Zero gives a factor of
    // exactly 1, so CalcSession then compares the scored steps unscaled.
    m_voicedFactor = config.voicedThreshold ? Fract{int(double(config.voicedThreshold) * 1.28), 7} : Fract{1, 0};
    m_sessionFactor = percentFactor(unsigned(config.sessionRecalcHyst + 100));
    m_lostFactor = percentFactor(unsigned(config.activityLostHyst + 100));
    m_scoredChs.clear();
    m_usedScoredChs.clear();

    qint64 maxHeard = 0;
    int maxVoiced = 0;
    int maxScored = 0;
    for (int i = 0; i < qBound(0, config.chAmount, VoqumMaxChannels); ++i) {
        const Ch ch = m_name2Ch.value(config.channels[i].chName);
        if (!ch)
            continue;
        if (config.channels[i].isUsed) {
            ch->bits |= IsUsed;
            maxHeard = qMax(maxHeard, ch->heardTime);
            maxVoiced = qMax(maxVoiced, ch->voicedSteps);
            maxScored = qMax(maxScored, ch->scoredSteps);
            if (ch->has(IsScored)) {
                m_scoredChs << ch;
                m_usedScoredChs << ch;
            }
        } else {
            // The VAD bits stay, so a receiver taken back into use while its voice is still active
            // is counted again by recountVad.
            ch->bits &= quint8(~(IsUsed | IsScored | IsHeard));
            if (m_activeCh == ch)
                m_activeCh = nullptr;
            ch->heardTime = 0;
            ch->silenceTime = m_sessionEndThreshold;
            ch->voicedSteps = ch->scoredSteps = ch->mos = ch->mosAcc = 0;
        }
    }
    m_groupVoicedSteps = maxVoiced;
    m_groupScoredSteps = maxScored;
    m_pttHandler->lockInterval = config.pttReleaseDelay + 30;
    m_stateFlags = 0;
    // An open session survives only if a used channel was heard for longer than the start
    // threshold, and its early recalculation then counts as done. With a threshold of 700, a
    // channel heard for 640 ms leaves the flags empty and a later audible step can open a new
    // session.
    if (maxHeard) {
        m_sessionTime = maxHeard;
        if ((oldFlags & SessionOpen) && m_sessionStartThreshold < maxHeard)
            m_stateFlags = SessionOpen | SessionRecalcDone;
    } else {
        m_sessionTime = 0;
        CloseSession();
    }
    // Receivers that left use take their voice activity with them.
    recountVad();
    // Has to follow CloseSession, which sets the silence to its maximum.
    m_groupSilence = 0;
    SelectAfterConfig();
    SendGroupActivity();
}

// An open session votes first; failing that, the current receiver stays. With none active, the
// first used channel with unlocked VAD wins, otherwise the last used one: of A, B and C without
// voice, C.
void VoqumProxy::SelectAfterConfig()
{
    if (m_stateFlags & SessionOpen) {
        // Without an active channel CalcSession compares against 0, so the second factor does not
        // influence the result.
        const Ch r = CalcSession(m_activeCh ? m_sessionFactor : Fract{134, 7});
        if (r) {
            ActivateChannel(r);
            return;
        }
    }
    if (m_activeCh)
        return;
    Ch lastUsed = nullptr;
    for (ChannelInternal& ch : m_channels) {
        if (!ch.has(IsUsed))
            continue;
        if (ch.has(IsVad) && !ch.has(IsVadLocked)) {
            ActivateChannel(&ch);
            return;
        }
        lastUsed = &ch;
    }
    ActivateChannel(lastUsed);
}

// Returns true only for a real change and sends nothing itself; the caller decides whether to call
// SendGroupActivity.
bool VoqumProxy::ActivateChannel(Ch ch)
{
    if (!ch || ch == m_activeCh)
        return false;
    m_activeCh = ch;
    return true;
}

void VoqumProxy::Process(bool force)
{
    const qint64 t = now();
    qint64 dt = t - m_lastTick;
    // The clock went back: the gap is taken as one session end threshold, which bounds the
    // catch-up. With 1500 that is 1472 ms, or 23 steps.
    if (dt < 0) {
        m_lastTick = t - m_sessionEndThreshold;
        dt = m_sessionEndThreshold;
    }
    if (dt <= 64 && !force)
        return;
    // Only whole steps are used up. After 200 ms, 192 are processed as three steps and the other 8
    // stay for the next call, because m_lastTick advances by dt and not to t.
    dt -= dt % 64;
    m_timerRemaining = qMax<qint64>(0, m_timerRemaining - dt);
    if (!m_pttHandler->pttActive) {
        const Ch r = Step(dt);
        if (r && ActivateChannel(r))
            SendGroupActivity();
    }
    m_lastTick += dt;
}

// The first n - 1 steps reuse the earlier marks, and only the last one takes the new scores: 192
// ms means two old steps and one new. A forced call under 64 ms has n = 0 but still makes one
// step, with dt 0.
VoqumProxy::Ch VoqumProxy::Step(qint64 dt)
{
    const qint64 n = dt / 64;
    if (n > 1)
        Accumulate(int(qMin<qint64>(n - 1, INT_MAX)));
    // Scales the scores so that the best maps to 16: with a best of 4.0 the factor is 4 and a
    // score of 2.0 becomes 8. A best of 0.3 or less makes every mark 0.
    const float factor = m_bestScore > 0.3f ? 16.0f / m_bestScore : 0.0f;
    for (Ch ch : qAsConst(m_scoredChs))
        ch->mos = int(m_scores[ch->id] * factor);
    Accumulate(1);
    return Tick(dt);
}

// Each step keeps 31/32 of the old sum, rounded down, and adds the mark. A steady mark of 16 gives
// 16, 31, 46 and settles at 481; a mark of 0 lets the sum fall back to 0.
void VoqumProxy::Accumulate(int steps)
{
    bool voiced = false;
    for (Ch ch : qAsConst(m_scoredChs)) {
        int m = 0;
        if (ch->mos < 0) {
            // A negative mark adds about a tenth of its size and does not count as voiced: -16
            // adds 1.
            m = int((qint64(-qint64(ch->mos)) * 12) >> 7);
        } else if (ch->mos > 0) {
            m = ch->mos;
            satAdd(ch->voicedSteps, steps);
            if (ch->has(IsUsed))
                voiced = true;
        }
        for (int i = 0; i < steps; ++i) {
            const int prev = ch->mosAcc;
            qint64 next = m + ((qint64(ch->mosAcc) * 31) >> 5);
            ch->mosAcc = next > INT_MAX ? INT_MAX : int(next);
            if (ch->mosAcc == prev)
                break; // settled: further steps change nothing
        }
        satAdd(ch->scoredSteps, steps);
    }
    if (voiced)
        satAdd(m_groupVoicedSteps, steps);
    if (!m_usedScoredChs.isEmpty())
        satAdd(m_groupScoredSteps, steps);
}

// Updates the times of one channel and reports to the group through the flags: an audible used
// channel clears GroupSilent, and the active one raises ActivityLost once it has been silent long
// enough without VAD.
void VoqumProxy::ChannelTick(Ch ch, qint64 dt)
{
    if (ch->mos != 0) {
        ch->silenceTime = 0;
        ch->bits |= IsHeard;
    } else {
        satAdd(ch->silenceTime, dt);
    }
    if (ch->has(IsHeard))
        satAdd(ch->heardTime, dt);
    if (ch->has(IsUsed)) {
        if (ch->mos != 0)
            m_stateFlags &= ~quint32(GroupSilent);
        else if (ch->has(IsHeard) && ch->silenceTime >= m_silenceThreshold && ch == m_activeCh && !ch->has(IsVad))
            m_stateFlags |= ActivityLost;
    }
    ch->silenceTime = qMin<qint64>(ch->silenceTime, m_sessionEndThreshold);
}

VoqumProxy::Ch VoqumProxy::Tick(qint64 dt)
{
    // Assumed silent until ChannelTick finds a used channel with a nonzero mark.
    m_stateFlags |= GroupSilent;
    if (m_scoredChs.isEmpty()) {
        if (m_stateFlags & SessionOpen)
            satAdd(m_sessionTime, dt);
        satAdd(m_groupSilence, dt);
    } else {
        for (Ch ch : qAsConst(m_scoredChs))
            ChannelTick(ch, dt);
        if (m_stateFlags & SessionOpen)
            satAdd(m_sessionTime, dt);
        if (m_stateFlags & GroupSilent) {
            satAdd(m_groupSilence, dt);
        } else {
            m_groupSilence = 0;
            m_silenceTimerArmed = false;
        }
    }
    m_groupSilence = qMin<qint64>(m_groupSilence, m_sessionEndThreshold);

    if (const Ch r = RecalcOnSessionInit())
        return r;
    // Both rules run before either result is used, since CheckSilence also arms the timer and may
    // close the session. The recalculation of the opened session takes precedence.
    const Ch r1 = RecalcOnOpenedSession();
    const Ch r2 = CheckSilence();
    if (r1)
        return r1;
    if (r2) {
        if (m_vadCount > 0)
            return r2;
        // During silence with no voice detected the switch is put off; SetVadActivity carries it
        // out on the first VAD, and CloseSession drops it.
        m_pendingCh = r2;
        return nullptr;
    }
    if (const Ch r = RecalcOnLostActivity())
        return r;
    return ContinuousRecalc();
}

// Opens a session at the first audible step of a used channel and picks by the current mark, as
// the sums say little yet.
VoqumProxy::Ch VoqumProxy::RecalcOnSessionInit()
{
    if (m_groupVoicedSteps <= 0 || (m_stateFlags & (SessionOpen | GroupSilent)))
        return nullptr;
    Ch candidate = nullptr;
    for (Ch ch : qAsConst(m_usedScoredChs)) {
        if (ch->mos > 0 && (!candidate || ch->mos > candidate->mos))
            candidate = ch;
    }
    Ch chosen = nullptr;
    // The active receiver keeps its place if its raised mark reaches the best one. With a
    // hysteresis of 25, a mark of 13 counts as 16 and holds against 16, while 12 counts as 15 and
    // loses.
    if (m_activeCh && m_activeCh->mos > 0 && m_lostFactor.apply(m_activeCh->mos) >= (candidate ? candidate->mos : 0))
        chosen = m_activeCh;
    else if (candidate)
        chosen = candidate;
    if (!chosen)
        return nullptr;
    m_stateFlags |= SessionOpen;
    m_timerRemaining = m_sessionStartThreshold;
    startTimer(qint64(m_sessionStartThreshold) + 30);
    emit LogMessage(QStringLiteral("Session opened: active_id=%1, activeMos=%2").arg(chosen->id).arg(chosen->mos));
    return chosen;
}

// Votes by accumulated marks; nullptr means no change.
VoqumProxy::Ch VoqumProxy::CalcSession(Fract factor)
{
    // Too small a voiced share stops the vote: at 30 percent, 100 scored steps give 29, so at
    // least 30 must be voiced.
    if (m_voicedFactor.apply(m_groupScoredSteps) >= m_groupVoicedSteps || m_usedScoredChs.isEmpty())
        return nullptr;
    // A challenger must beat the active sum by the factor. With 134/128 and a sum of 200 the
    // threshold is 209, so 210 is needed.
    const int threshold = m_activeCh ? factor.apply(m_activeCh->mosAcc) : 0;
    Ch candidate = nullptr;
    for (Ch ch : qAsConst(m_usedScoredChs)) {
        if (ch->mosAcc > 0 && (!candidate || ch->mosAcc > candidate->mosAcc))
            candidate = ch;
    }
    return candidate && candidate->mosAcc > threshold ? candidate : nullptr;
}

// Runs once per session, when it has outlasted the start threshold and the sums are more telling
// than the opening marks.
VoqumProxy::Ch VoqumProxy::RecalcOnOpenedSession()
{
    if (!(m_stateFlags & SessionOpen) || (m_stateFlags & SessionRecalcDone) || m_sessionTime <= m_sessionStartThreshold)
        return nullptr;
    m_stateFlags |= SessionRecalcDone;
    const Ch r = CalcSession(Fract{134, 7});
    emit LogMessage(QStringLiteral("Recalculation raised by opened session: 0x") + flagsHex());
    return r;
}

// Handles a pause in an open session in three stages: below the silence threshold it only arranges
// a wake-up, above it a vote is held, and at the session end threshold the session closes. A zero
// silence threshold removes the middle stage.
VoqumProxy::Ch VoqumProxy::CheckSilence()
{
    if ((m_stateFlags & (SessionOpen | GroupSilent)) != (SessionOpen | GroupSilent))
        return nullptr;
    const qint64 t = m_silenceThreshold ? m_silenceThreshold : m_sessionEndThreshold;
    const qint64 s = m_groupSilence;
    if (s < t) {
        if (!m_silenceTimerArmed && m_timerRemaining == 0) {
            // With thresholds of 1200 and 1500 and 500 ms of silence, the wake-up comes after 730
            // ms.
            m_timerRemaining = t - s;
            startTimer(t - s + 30);
            m_silenceTimerArmed = true;
        } else if (m_silenceTimerArmed && m_timerRemaining == 0) {
            m_timerRemaining = m_sessionEndThreshold - s;
            startTimer(m_timerRemaining + 30);
        }
        return nullptr;
    }
    if (s >= m_sessionEndThreshold) {
        CloseSession();
        // Works only after CloseSession has cleared SessionOpen and VadActivated, as either flag
        // makes it return at once.
        ActivateByVad();
        return nullptr;
    }
    const Ch r = CalcSession(m_sessionFactor);
    m_stateFlags &= ~quint32(ActivityLost);
    if (m_timerRemaining == 0) {
        m_timerRemaining = m_sessionEndThreshold - s;
        startTimer(m_timerRemaining + 30);
    }
    return r;
}

// The active receiver went quiet while another used one is still heard. The flag is cleared first,
// so one loss raises one vote.
VoqumProxy::Ch VoqumProxy::RecalcOnLostActivity()
{
    if (!(m_stateFlags & ActivityLost) || !(m_stateFlags & SessionOpen) || (m_stateFlags & GroupSilent))
        return nullptr;
    m_stateFlags &= ~quint32(ActivityLost);
    const Ch r = CalcSession(m_lostFactor);
    emit LogMessage(QStringLiteral("Recalculation raised by lost activity: 0x") + flagsHex());
    return r;
}

// A silence threshold of zero means a vote in each processed step of an open session.
VoqumProxy::Ch VoqumProxy::ContinuousRecalc()
{
    if ((m_stateFlags & SessionOpen) && m_silenceThreshold == 0)
        return CalcSession(m_sessionFactor);
    return nullptr;
}

// Acts only outside a session and until a VAD choice is made. The current receiver is preferred if
// it has unlocked voice, otherwise the first such channel in configuration order is taken.
void VoqumProxy::ActivateByVad()
{
    if (m_stateFlags & (SessionOpen | VadActivated))
        return;
    if (m_activeCh && m_activeCh->has(IsVad) && !m_activeCh->has(IsVadLocked)) {
        m_stateFlags |= VadActivated;
        return;
    }
    for (ChannelInternal& ch : m_channels) {
        if (ch.has(IsUsed) && ch.has(IsVad) && !ch.has(IsVadLocked)) {
            m_stateFlags |= VadActivated;
            if (ActivateChannel(&ch)) {
                emit LogMessage(QStringLiteral("Channel[%1] activated by VAD").arg(ch.id));
                SendGroupActivity();
            }
            return;
        }
    }
}

void VoqumProxy::SetVoqumScore(VoqumScore score)
{
    const Ch ch = m_name2Ch.value(score.chName);
    if (!ch)
        return;
    if (!m_pttHandler->pttActive && !ch->has(IsVadLocked)) {
        const float a = qAbs(score.score);
        // Restarts the step clock, so that idle time before the first score is not counted as
        // steps.
        if (m_usedScoredChs.isEmpty())
            m_lastTick = now();
        bool force = false;
        if (ch->has(IsScored)) {
            m_scores[ch->id] = score.score;
            force = score.score == 0.0f && ch->has(IsUsed);
        } else if (a > 0.3f) {
            ch->bits |= IsScored;
            // A first score enters at half weight while m_bestScore takes the full value: a best
            // first score of 4.0 is stored as 2.0 and gets a mark of 8 instead of 16.
            m_scores[ch->id] = score.score * 0.5f;
            m_scoredChs << ch;
            if (ch->has(IsUsed)) {
                force = m_usedScoredChs.isEmpty();
                m_usedScoredChs << ch;
            }
        } else {
            force = score.score == 0.0f && ch->has(IsUsed);
        }
        if (ch == m_bestCh) {
            const float before = m_bestScore;
            m_bestScore = a;
            // When the best channel drops, another may now lead, so the scored channels are
            // searched again.
            if (a < before) {
                for (Ch other : qAsConst(m_scoredChs)) {
                    if (qAbs(m_scores[other->id]) > m_bestScore) {
                        m_bestScore = qAbs(m_scores[other->id]);
                        m_bestCh = other;
                    }
                }
            }
        } else if (a > m_bestScore) {
            m_bestCh = ch;
            m_bestScore = a;
        }
        Process(force);
    }
    emit LogMessage(OnePass(QStringLiteral("Score[%1]: %2, mosAcc: %3"), ch->id,
                            QString::number(double(score.score), 'g', 6), ch->mosAcc));
}

void VoqumProxy::SetVadActivity(QString chName, bool isActive)
{
    const Ch ch = m_name2Ch.value(chName);
    if (!ch)
        return;
    emit LogMessage(QStringLiteral("Channel[%1] vad is %2, flags=%3")
                        .arg(ch->id)
                        .arg(isActive ? QStringLiteral("active") : QStringLiteral("inactive"), flagsHex()));
    if (isActive) {
        const bool wasVad = ch->has(IsVad);
        ch->bits |= IsVad;
        // Voice that starts during PTT is locked until the handler's timer fires, so it can
        // neither be chosen by VAD nor score.
        if (m_pttHandler->pttActive) {
            ch->bits |= IsVadLocked;
            m_pttLockedChs << ch;
        }
        if (!ch->has(IsUsed))
            return;
        if (!ch->has(IsVadLocked) && !(m_stateFlags & (SessionOpen | VadActivated))) {
            m_stateFlags |= VadActivated;
            if (ActivateChannel(ch)) {
                emit LogMessage(QStringLiteral("Channel[%1] activated by VAD").arg(ch->id));
                SendGroupActivity();
            }
        }
        // Repeated reports must not be counted twice, as m_vadCount counts channels and not
        // events.
        if (!wasVad) {
            ++m_vadCount;
            if (m_vadCount == 1 && m_pendingCh) {
                if (ActivateChannel(m_pendingCh))
                    SendGroupActivity();
                m_pendingCh = nullptr;
            }
        }
        return;
    }
    if (ch->has(IsUsed)) {
        // Lets a later VAD choose again once the voice of the active receiver has ended.
        if (ch == m_activeCh)
            m_stateFlags &= ~quint32(VadActivated);
        if (ch->has(IsVad))
            m_vadCount = qMax(0, m_vadCount - 1);
    }
    ch->bits &= quint8(~IsVad);
}

// A press closes the session and takes the transmitting receiver if it is used. A release only
// starts the delay; pttActive stays set until the timer fires, and a new press stops that timer.
void VoqumProxy::SetPttActivity(VoqumPtt ptt)
{
    const Ch ch = m_name2Ch.value(ptt.chName);
    if (ptt.isActive) {
        m_pttHandler->pttActive = true;
        m_pttHandler->timer.stop();
        CloseSession();
        if (ch) {
            emit LogMessage(QStringLiteral("PTT activated on channel[%1]").arg(ch->id));
            if (ch->has(IsUsed) && ActivateChannel(ch))
                SendGroupActivity();
        } else {
            emit LogMessage(QStringLiteral("PTT activated outside of group"));
        }
        return;
    }
    m_pttHandler->timer.start(m_pttHandler->lockInterval);
    emit LogMessage(ch ? QStringLiteral("PTT released on channel[%1]").arg(ch->id)
                       : QStringLiteral("PTT released outside of group"));
    // Only channels whose voice began before the press can be chosen here; the others are still
    // locked.
    ActivateByVad();
}

void VoqumProxy::TimerHandler()
{
    m_timerRemaining = 0;
    // Forced, because less than one step may have passed since the last score.
    Process(true);
}

// Returns to the idle state but leaves the active receiver in place. Clearing IsScored makes the
// next score of a channel count as a first one.
void VoqumProxy::CloseSession()
{
    m_timer->stop();
    m_timerRemaining = 0;
    m_stateFlags = 0;
    m_pendingCh = nullptr;
    m_silenceTimerArmed = false;
    m_sessionTime = 0;
    m_groupSilence = m_sessionEndThreshold;
    for (Ch ch : qAsConst(m_scoredChs)) {
        ch->bits &= quint8(~(IsScored | IsHeard));
        ch->heardTime = 0;
        ch->silenceTime = m_sessionEndThreshold;
        ch->voicedSteps = ch->scoredSteps = ch->mos = ch->mosAcc = 0;
    }
    m_scoredChs.clear();
    m_usedScoredChs.clear();
    m_groupVoicedSteps = m_groupScoredSteps = 0;
    m_bestScore = 0;
    m_bestCh = m_activeCh;
    // The receivers keep their VAD flags across the close, so the count follows them
    // (a reset to 0 would go negative on the next VAD end and block the pending receiver).
    recountVad();
    emit LogMessage(QStringLiteral("Session closed"));
}

void VoqumProxy::recountVad()
{
    m_vadCount = 0;
    for (const ChannelInternal& ch : qAsConst(m_channels)) {
        if (ch.has(IsUsed) && ch.has(IsVad))
            ++m_vadCount;
    }
}

void VoqumProxy::startTimer(qint64 ms)
{
    m_timer->start(int(qBound<qint64>(0, ms, INT_MAX)));
}

void VoqumProxy::SendGroupActivity()
{
    GroupActivity ac;
    for (const ChannelInternal& ch : qAsConst(m_channels)) {
        if (!ch.has(IsUsed))
            continue;
        // The index stays within the array, as the constructor limits the channels to
        // VoqumMaxChannels.
        ac.channels[ac.count].chName = ch.chName;
        ac.channels[ac.count].isActive = (&ch == m_activeCh);
        ++ac.count;
    }
    emit ActivityUpdated(ac);
}
