#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// A private PulseAudio server with null sinks ("probe" unless named; the first one's monitor is
// the default source), reached through a socket in a scratch folder; stopped when it goes.
struct PrivatePulse
{
    QTemporaryDir dir;
    QProcess process;
    QString failure;

    // False, with the reason in failure, when the server does not come up.
    bool start(const QStringList& sinks = {QStringLiteral("probe")});
    QString socket() const { return dir.filePath(QStringLiteral("native")); }
    // The environment of a program that plays to this server.
    QProcessEnvironment environment() const;
    ~PrivatePulse();
};

namespace SoundCheck {

// G.711 A-law sample to linear, and back.
qint16 alawToLinear(quint8 a);
quint8 linearToAlaw(qint16 sample);
// A sine of that frequency and RMS as an A-law voice file, whole periods of a second.
QByteArray alawSine(double hertz, double rms);
// RMS of A-law samples.
double alawRms(const QByteArray& samples);
// RMS of the loudest 250 ms of 8 kHz 16-bit mono (the tone, wherever the latency put it);
// -1 when the recording is shorter.
double loudestRms(const QByteArray& recorded);
// The arguments of parec recording a monitor as 8 kHz 16-bit mono.
QStringList monitorRecording(const QString& monitor);
// Waits until a started parec, with nothing connected to read it, delivers its first bytes
// (left unread): its stream on the monitor
// runs, so what plays from now on is in the recording. A busy machine takes seconds to get there.
bool recordingRuns(QProcess& parec);

} // namespace SoundCheck

// What a sink's monitor has played since the recording began: 8 kHz 16-bit mono, paced by the
// sound server, so a sample offset is a moment. Read as the test's event loop runs.
class MonitorRecording
{
public:
    static constexpr int Rate = 8000;
    static constexpr int PieceMs = 50;
    static constexpr double Loud = 1000;
    static constexpr double Quiet = 100;

    // False when parec does not record the monitor.
    bool Start(const PrivatePulse& pulse, const QString& monitor);
    ~MonitorRecording();
    // Samples recorded so far.
    qint64 Now() const { return m_pcm.size() / 2; }
    // The RMS of each piece from the sample on (whole pieces only).
    QVector<double> Pieces(qint64 from) const;
    // The first sample from which the sink stayed silent for the time; -1 while it has not.
    qint64 SilentFrom(qint64 from, int ms) const;
    bool HeardSince(qint64 from) const { return FirstHeard(from) >= 0; }
    // The first sample of the first loud piece from the sample on; -1 while there is none.
    qint64 FirstHeard(qint64 from) const;
    // Loud in most pieces from the sample on, and still at their end: a short gap (an underrun
    // on a loaded machine) is no end.
    bool KeepsSounding(qint64 from) const;
    // The RMS of the tone of that frequency in the samples [from, to) (Goertzel): about the
    // tone's own RMS where it plays, near 0 where another tone or silence does.
    double ToneLevel(qint64 from, qint64 to, double hertz) const;
    // Pieces of 250 ms from the sample on in which the tone is at least this level.
    QVector<bool> ToneHeard(qint64 from, double hertz, double level) const;
    QString Describe(qint64 from) const;

private:
    QProcess m_parec;
    QByteArray m_pcm;
};

// A sine played without end into a sink of the server (parec's counterpart: pacat), e.g. into the
// sink whose monitor a program records as its microphone; stopped when it goes or on Stop.
class ToneSource
{
public:
    ~ToneSource() { Stop(); }
    // False when pacat does not start.
    bool Start(const PrivatePulse& pulse, const QString& sink, double hertz, double rms = 8000);
    void Stop();

private:
    QProcess m_pacat;
    QByteArray m_period;
};
