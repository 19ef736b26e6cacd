/*
 * Declares the selection engine of one radio group and the handler that pauses it for PTT.
 * Configuration, scores, VAD and PTT enter through the public slots; results leave as signals. The
 * engine owns its channel records, timer and handler, and the handler, as a friend, changes the
 * channel locks directly. Nothing here is locked against other threads, so the slots must run in
 * the engine's own thread.
 */
#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

#include "BSS/source/voqumtypes.h"

class VoqumProxy;

// Suspends voting while a radio transmits and for the release delay after it.
class PTTHandler : public QObject
{
    Q_OBJECT
public:
    explicit PTTHandler(VoqumProxy* engine);

    // Stays true after the release until the timer fires.
    bool pttActive = false;
    // Milliseconds from release to unlock; UpdateConfig sets it to the configured delay plus 30.
    int lockInterval = 30;
    QTimer timer;

private slots:
    void TimerHandler();

private:
    VoqumProxy* m_engine;
};

// The best-signal-selection engine of one radio group.
class VoqumProxy : public QObject
{
    Q_OBJECT
    friend class PTTHandler;

public:
    // Milliseconds since the epoch; tests replace it to drive the steps by hand.
    using TimeSource = std::function<qint64()>;
    static void setTimeSource(TimeSource source);

    // Bits that combine in m_stateFlags; a pause in speech has SessionOpen and GroupSilent
    // together.
    enum StateFlag : quint32 {
        ActivityLost = 0x80000000u,
        SessionOpen = 0x40000000u,
        SessionRecalcDone = 0x20000000u,
        GroupSilent = 0x10000000u,
        VadActivated = 0x08000000u,
    };

    VoqumProxy(const VoqumConfig& config, QObject* parent = nullptr);

    // Read-only views for diagnostics and tests.
    quint32 stateFlags() const { return m_stateFlags; }
    int vadCount() const { return m_vadCount; }
    QString activeChannel() const { return m_activeCh ? m_activeCh->chName : QString(); }
    int mos(const QString& chName) const;
    int mosAcc(const QString& chName) const;
    float storedScore(const QString& chName) const;

signals:
    void ActivityUpdated(GroupActivity ac);
    void LogMessage(QString msg);

public slots:
    void SetConfig(VoqumConfig config);
    void SetPttActivity(VoqumPtt ptt);
    void SetVoqumScore(VoqumScore score);
    void SetVadActivity(QString chName, bool isActive);
    void SendGroupActivity();

private slots:
    void TimerHandler();

private:
    // The fixed-point factor num / 2^shift. The product is formed in 64 bits and positive results
    // round down: 160/128 applied to 13 gives 16.
    struct Fract
    {
        int num = 1;
        int shift = 0;
        int apply(int x) const { return int((qint64(x) * num) >> shift); }
    };
    enum Bits : quint8 { IsUsed = 1, IsScored = 2, IsVad = 4, IsVadLocked = 8, IsHeard = 32 };
    struct ChannelInternal
    {
        int id = 0;
        QString chName;
        // The current score relative to the group's best; its sign follows the score.
        int mos = 0;
        int mosAcc = 0;
        quint8 bits = 0;
        qint64 heardTime = 0;
        qint64 silenceTime = 0;
        // Steps with a positive mark, so never more than scoredSteps.
        int voicedSteps = 0;
        int scoredSteps = 0;
        bool has(quint8 b) const { return bits & b; }
    };
    using Ch = ChannelInternal*;

    static qint64 now();
    static Fract percentFactor(unsigned percentPlus100);
    void UpdateConfig(const VoqumConfig& config);
    void SelectAfterConfig();
    bool ActivateChannel(Ch ch);
    void Process(bool force);
    Ch Step(qint64 dt);
    void Accumulate(int steps);
    void ChannelTick(Ch ch, qint64 dt);
    Ch Tick(qint64 dt);
    Ch RecalcOnSessionInit();
    Ch CalcSession(Fract factor);
    Ch RecalcOnOpenedSession();
    Ch CheckSilence();
    Ch RecalcOnLostActivity();
    Ch ContinuousRecalc();
    void ActivateByVad();
    void CloseSession();
    void recountVad();
    void startTimer(qint64 ms);
    QString flagsHex() const { return QString::number(m_stateFlags, 16); }

    QHash<QString, Ch> m_name2Ch;
    int m_silenceThreshold = 0;
    int m_sessionStartThreshold = 0;
    int m_sessionEndThreshold = 0;
    Fract m_voicedFactor, m_sessionFactor, m_lostFactor;
    qint64 m_lastTick = 0;
    int m_chAmount = 0;
    QVector<ChannelInternal> m_channels;
    // Indexed by ChannelInternal::id.
    QVector<float> m_scores;
    QVector<Ch> m_scoredChs, m_usedScoredChs, m_pttLockedChs;
    // Counts used channels with IsVad set, including locked ones.
    int m_vadCount = 0;
    qint64 m_sessionTime = 0;
    qint64 m_groupSilence = 0;
    // Steps in which at least one used channel had a positive mark, however many there were.
    int m_groupVoicedSteps = 0;
    int m_groupScoredSteps = 0;
    float m_bestScore = 0;
    Ch m_bestCh = nullptr;
    Ch m_activeCh = nullptr;
    Ch m_pendingCh = nullptr;
    quint32 m_stateFlags = 0;
    QTimer* m_timer = nullptr;
    // Counted down by Process; 0 lets CheckSilence arrange the next wake-up.
    qint64 m_timerRemaining = 0;
    bool m_silenceTimerArmed = false;
    PTTHandler* m_pttHandler = nullptr;
};
