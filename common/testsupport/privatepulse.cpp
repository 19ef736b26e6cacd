#include "privatepulse.h"
#include "eventwait.h"
#include "timeoutscale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cmath>

bool PrivatePulse::start()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("pulseaudio"),
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no", "-L",
                   "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1", "-L",
                   "module-null-sink sink_name=probe"});
    if (!process.waitForStarted(TestSupport::ScaledMs(5000))) {
        failure = QStringLiteral("pulseaudio did not start");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(socket()) && process.state() != QProcess::NotRunning && clock.elapsed() < 10000)
        QTest::qWait(50);
    if (!QFile::exists(socket()))
        failure = "the private sound server did not start: " + QString::fromLocal8Bit(process.readAll());
    return failure.isEmpty();
}

QProcessEnvironment PrivatePulse::environment() const
{
    QProcessEnvironment env = process.processEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), "unix:" + socket());
    return env;
}

PrivatePulse::~PrivatePulse()
{
    process.terminate();
    process.waitForFinished(TestSupport::ScaledMs(5000));
}

namespace SoundCheck {

qint16 alawToLinear(quint8 a)
{
    a ^= 0x55;
    const int segment = (a >> 4) & 7;
    int value = (a & 0x0F) << 4;
    value += segment == 0 ? 8 : 0x108;
    if (segment > 1)
        value <<= segment - 1;
    return qint16((a & 0x80) ? value : -value);
}

double alawRms(const QByteArray& samples)
{
    double squares = 0;
    for (char c : samples)
        squares += double(alawToLinear(quint8(c))) * alawToLinear(quint8(c));
    return samples.isEmpty() ? 0 : std::sqrt(squares / samples.size());
}

double loudestRms(const QByteArray& recorded)
{
    const int window = 2000;
    const int samples = recorded.size() / 2;
    if (samples <= window)
        return -1;
    auto sampleAt = [&](int i) { return qint16(quint8(recorded[2 * i]) | (quint8(recorded[2 * i + 1]) << 8)); };
    double squares = 0;
    for (int i = 0; i < window; ++i)
        squares += double(sampleAt(i)) * sampleAt(i);
    double best = squares;
    for (int i = window; i < samples; ++i) {
        squares += double(sampleAt(i)) * sampleAt(i) - double(sampleAt(i - window)) * sampleAt(i - window);
        best = qMax(best, squares);
    }
    return std::sqrt(best / window);
}

QStringList monitorRecording(const QString& monitor)
{
    return {"--device=" + monitor, "--format=s16le", "--rate=8000", "--channels=1", "--raw", "--latency-msec=20"};
}

bool recordingRuns(QProcess& parec)
{
    if (!parec.waitForStarted(TestSupport::ScaledMs(5000)))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (parec.bytesAvailable() == 0 && parec.state() == QProcess::Running && clock.elapsed() < TestSupport::EventWaitMs)
        parec.waitForReadyRead(100);
    return parec.bytesAvailable() > 0;
}

} // namespace SoundCheck
