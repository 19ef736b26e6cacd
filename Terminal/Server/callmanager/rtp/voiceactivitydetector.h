#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>

// Voice activity of one audio direction of an RTP slot: a spectral detector on 128-sample
// frames (Blackman window, fixed-point FFT) and an energy detector comparing short- and
// long-term power; voice only while both say voice. Integer arithmetic but one square root
// per frame. One thread uses an instance; the slot keeps retuning apart from its use.
class VoiceActivityDetector
{
public:
    VoiceActivityDetector();

    // Decodes the A-law block and runs the detectors; true when the decision after the block
    // differs from the one before it. Nothing happens (false) while not enabled.
    bool Process(const QByteArray& alaw);

    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    bool IsActive() const { return m_active; }
    void SetReportMode(int mode) { m_reportMode = mode; }

    void SetAttack(quint16 ms);
    void SetHangOver(quint16 ms);
    void SetThreshold(quint8 dB);
    void SetFloor(qint8 dB);

    // What the detectors were tuned to.
    quint32 ThresholdFactor() const { return m_spectral.T; }
    quint32 Floor() const { return m_spectral.F; }
    int HangOverFrames() const { return m_spectral.H; }
    int AttackFrames() const { return m_spectral.K; }
    int HangOverSamples() const { return m_energy.hangOver; }
    int AttackSamples() const { return m_energy.attack; }
    quint32 LastPowerSum() const { return m_spectral.lastS1; }
    bool SpectralDecision() const { return m_spectral.decision; }
    bool EnergyDecision() const { return m_energy.decision; }

private:
    struct Spectral
    {
        std::array<qint16, 128> frame{};
        int fill = 0;
        quint8 thresholdDb = 30;
        quint32 T = 1000;
        quint32 F = 0;
        quint32 N = 1024;
        int E = 0;
        int A = 1;
        int C = 0;
        int candidates = 0;
        int nonCandidates = 0;
        bool speech = false;
        bool decision = false;
        int inactive = 0;
        int active = 0;
        int H = 44;
        int K = 1;
        quint16 peakBin = 0;
        qint16 lastRatio = 0;
        quint32 lastS1 = 0;
    };
    struct Energy
    {
        std::array<quint32, 2048> ring{};
        int write = 1;
        int shortRead = 1985;
        int longRead = 1;
        qint64 Ps = 0;
        qint64 Pl = 0;
        qint64 D = 0;
        qint64 Q = 22938;
        bool filled = false;
        int speechCount = 0;
        int pauseCount = 0;
        bool speech = false;
        int inactive = 0;
        int active = 0;
        int hangOver = 5600;
        int attack = 80;
        bool decision = false;
    };

    void ProcessGroup(const qint16* samples);
    void SpectralGroup(const qint16* samples);
    void EvaluateFrame();
    void EnergySample(qint16 x);

    bool m_enabled = false;
    bool m_active = false;
    bool m_lastCombined = false;
    int m_reportMode = 1;
    Spectral m_spectral;
    Energy m_energy;
    std::array<qint16, 4> m_carry{};
    int m_carried = 0;
};
