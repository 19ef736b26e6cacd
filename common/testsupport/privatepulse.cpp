#include "privatepulse.h"
#include "eventwait.h"
#include "timeoutscale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cmath>

bool PrivatePulse::start(const QStringList& sinks)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no", "-L",
                          "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1"};
    for (const QString& sink : sinks)
        arguments << QStringLiteral("-L") << QStringLiteral("module-null-sink sink_name=") + sink;
    process.start(QStringLiteral("pulseaudio"), arguments);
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

quint8 linearToAlaw(qint16 sample)
{
    int value = sample;
    const quint8 sign = value >= 0 ? 0x80 : 0x00;
    if (value < 0)
        value = -value - 1;
    value = std::min(value, 32767) >> 3;
    quint8 code;
    if (value < 32) {
        code = quint8(value >> 1);
    } else {
        int segment = 1;
        while ((value >> (segment + 4)) > 1 && segment < 7)
            ++segment;
        code = quint8((segment << 4) | ((value >> segment) & 0x0F));
    }
    return quint8((code | sign) ^ 0x55);
}

QByteArray alawSine(double hertz, double rms)
{
    QByteArray alaw(8000, Qt::Uninitialized);
    for (int i = 0; i < alaw.size(); ++i)
        alaw[i] = char(linearToAlaw(qint16(std::lround(rms * std::sqrt(2.0) * std::sin(2.0 * M_PI * hertz * i / 8000.0)))));
    return alaw;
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

bool MonitorRecording::Start(const PrivatePulse& pulse, const QString& monitor)
{
    m_parec.setProcessEnvironment(pulse.environment());
    QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { m_pcm += m_parec.readAllStandardOutput(); });
    m_parec.start(QStringLiteral("parec"), SoundCheck::monitorRecording(monitor));
    return m_parec.waitForStarted(TestSupport::ScaledMs(5000))
        && QTest::qWaitFor([this] { return m_pcm.size() > 1600; }, TestSupport::EventWaitMs);
}

MonitorRecording::~MonitorRecording()
{
    m_parec.kill();
    m_parec.waitForFinished(TestSupport::ScaledMs(5000));
}

QVector<double> MonitorRecording::Pieces(qint64 from) const
{
    QVector<double> levels;
    const int n = Rate * PieceMs / 1000;
    const auto* samples = reinterpret_cast<const qint16*>(m_pcm.constData());
    for (qint64 start = qMax<qint64>(0, from); start + n <= Now(); start += n) {
        double squares = 0;
        for (qint64 i = start; i < start + n; ++i)
            squares += double(samples[i]) * samples[i];
        levels << std::sqrt(squares / n);
    }
    return levels;
}

qint64 MonitorRecording::SilentFrom(qint64 from, int ms) const
{
    const QVector<double> levels = Pieces(from);
    const int wanted = ms / PieceMs;
    int run = 0;
    for (int i = 0; i < levels.size(); ++i) {
        run = levels.at(i) < Quiet ? run + 1 : 0;
        if (run >= wanted)
            return from + qint64(i + 1 - run) * Rate * PieceMs / 1000;
    }
    return -1;
}

qint64 MonitorRecording::FirstHeard(qint64 from) const
{
    const QVector<double> levels = Pieces(from);
    for (int i = 0; i < levels.size(); ++i)
        if (levels.at(i) > Loud)
            return from + qint64(i) * Rate * PieceMs / 1000;
    return -1;
}

bool MonitorRecording::KeepsSounding(qint64 from) const
{
    const QVector<double> levels = Pieces(from);
    int loud = 0;
    for (double level : levels)
        loud += level > Loud ? 1 : 0;
    const int tail = qMin(4, levels.size());
    bool heardAtEnd = false;
    for (int i = levels.size() - tail; i < levels.size(); ++i)
        heardAtEnd = heardAtEnd || levels.at(i) > Loud;
    return !levels.isEmpty() && loud * 10 >= levels.size() * 7 && heardAtEnd;
}

double MonitorRecording::ToneLevel(qint64 from, qint64 to, double hertz) const
{
    from = qMax<qint64>(0, from);
    to = qMin(to, Now());
    if (to - from < 80)
        return 0;
    const auto* samples = reinterpret_cast<const qint16*>(m_pcm.constData());
    const double w = 2.0 * M_PI * hertz / Rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (qint64 i = from; i < to; ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A gives |X| = A N / 2, its RMS A / sqrt 2.
    return std::sqrt(2.0 * qMax(0.0, power)) / double(to - from);
}

QVector<bool> MonitorRecording::ToneHeard(qint64 from, double hertz, double level) const
{
    QVector<bool> heard;
    const qint64 n = Rate / 4;
    for (qint64 start = qMax<qint64>(0, from); start + n <= Now(); start += n)
        heard << (ToneLevel(start, start + n, hertz) >= level);
    return heard;
}

QString MonitorRecording::Describe(qint64 from) const
{
    QStringList out;
    for (double level : Pieces(from))
        out << QString::number(int(level));
    return out.join(QLatin1Char(' '));
}

bool ToneSource::Start(const PrivatePulse& pulse, const QString& sink, double hertz, double rms)
{
    Stop();
    // Whole periods of a second, so that the tone runs on without a seam.
    m_period.resize(2 * MonitorRecording::Rate);
    auto* samples = reinterpret_cast<qint16*>(m_period.data());
    for (int i = 0; i < MonitorRecording::Rate; ++i)
        samples[i] = qint16(std::lround(rms * std::sqrt(2.0) * std::sin(2.0 * M_PI * hertz * i / MonitorRecording::Rate)));
    m_pacat.setProcessEnvironment(pulse.environment());
    m_pacat.start(QStringLiteral("pacat"), {"--playback", "--device=" + sink, "--format=s16le", "--rate=8000",
                                            "--channels=1", "--raw", "--latency-msec=50"});
    if (!m_pacat.waitForStarted(TestSupport::ScaledMs(5000)))
        return false;
    // pacat takes what it is given at the pace it plays; a few seconds ahead keep it fed between
    // the test's event loop turns, more as it drains.
    const auto feed = [this] {
        while (m_pacat.bytesToWrite() < 4 * m_period.size())
            m_pacat.write(m_period);
    };
    feed();
    QObject::connect(&m_pacat, &QProcess::bytesWritten, &m_pacat, feed);
    return true;
}

void ToneSource::Stop()
{
    if (m_pacat.state() == QProcess::NotRunning)
        return;
    QObject::disconnect(&m_pacat, &QProcess::bytesWritten, nullptr, nullptr);
    m_pacat.kill();
    m_pacat.waitForFinished(TestSupport::ScaledMs(5000));
}
