#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A private PulseAudio server with a null sink "probe" (its monitor is the default source),
// reached through a socket in a scratch folder; stopped when it goes.
struct PrivatePulse
{
    QTemporaryDir dir;
    QProcess process;
    QString failure;

    // False, with the reason in failure, when the server does not come up.
    bool start();
    QString socket() const { return dir.filePath(QStringLiteral("native")); }
    // The environment of a program that plays to this server.
    QProcessEnvironment environment() const;
    ~PrivatePulse();
};

namespace SoundCheck {

// G.711 A-law sample to linear.
qint16 alawToLinear(quint8 a);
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
