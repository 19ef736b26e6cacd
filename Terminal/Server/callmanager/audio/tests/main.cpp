/*
 * Builds a private ALSA configuration in a temporary folder, then runs the two sound-card test
 * classes in one process. Setup comes first because the path helpers need the folder and ALSA
 * reads its environment variable when it loads its configuration. The exit status combines both
 * classes' results.
 */
#include "soundcardtestenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {
// Holds the folder until the process ends, when QTemporaryDir removes it with its files. It is
// null before Setup, so Dir and Path must not be called earlier.
std::unique_ptr<QTemporaryDir> g_dir;
}

namespace SoundCardTestEnv {

QString Dir() { return g_dir->path(); }
QString Path(const QString& file) { return g_dir->filePath(file); }

QByteArray Tone(int rate, int channels, double frequency, int amplitude, int frames)
{
    // Two bytes a sample, with the same value in each channel. At 8000 Hz a 1000 Hz tone repeats
    // every 8 samples.
    QByteArray pcm(frames * channels * 2, '\0');
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * channels + c] = qint16(std::lround(amplitude * std::sin(2 * M_PI * frequency * f / rate)));
    return pcm;
}

void WriteConfiguration(const QString& conf)
{
    // A new file in place of the old one: ALSA notices the change and reads it again.
    QFile f(Path("asound-test.conf.new"));
    f.open(QIODevice::WriteOnly);
    f.write(conf.toUtf8());
    f.close();
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(Path("asound-test.conf"));
    QFile::rename(Path("asound-test.conf.new"), Path("asound-test.conf"));
}

void AddInput(const QString& name)
{
    QFile f(Path("asound-test.conf"));
    f.open(QIODevice::ReadOnly);
    // The whole text is read and written back with the new PCM appended, so the inputs and outputs
    // already defined stay.
    QString conf = QString::fromUtf8(f.readAll());
    f.close();
    conf += QStringLiteral("pcm.%1 {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n infile \"%2\"\n"
                           " format \"raw\"\n hint { show on description \"ZEDI test input\" }\n}\n")
                .arg(name, Path("in.raw"));
    WriteConfiguration(conf);
}

void Setup()
{
    g_dir = std::make_unique<QTemporaryDir>();
    QFile in(Path("in.raw"));
    in.open(QIODevice::WriteOnly);
    // 30 seconds of tone, 480000 bytes.
    in.write(Tone(8000, 1, 1000, 8000, 8000 * 30));
    in.close();
    QString conf;
    auto out = [&](const QString& name, const QString& file) {
        conf += QStringLiteral("pcm.%1 {\n type file\n slave.pcm \"null\"\n file \"%2\"\n format \"raw\"\n"
                               " hint { show on description \"ZEDI test %1\" }\n}\n")
                    .arg(name, Path(file));
    };
    out("zedi_out", "out.raw");
    out("zedi_mix", "mix.raw");
    conf += QStringLiteral("pcm.zedi_in {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n infile \"%1\"\n"
                           " format \"raw\"\n hint { show on description \"ZEDI test input\" }\n}\n")
                .arg(Path("in.raw"));
    WriteConfiguration(conf);
    // The system's file comes first in the list, so its definitions stay available beside the test
    // PCMs.
    qputenv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + Path("asound-test.conf").toUtf8());
    // Qt's PulseAudio plugin must not reach a user's server.
    qputenv("PULSE_SERVER", "unix:" + Path("no-server").toUtf8());
}

} // namespace SoundCardTestEnv

QObject* MakeSoundCardUnitTests();
QObject* MakeSoundCardDeviceTests();

int main(int argc, char** argv)
{
    SoundCardTestEnv::Setup();
    QCoreApplication app(argc, argv);
    int status = 0;
    // Test functions named on the command line select the class that has them.
    QStringList functions;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            functions.append(QString::fromLocal8Bit(argv[i]).section(':', 0, 0));
    for (QObject* (*make)() : {MakeSoundCardUnitTests, MakeSoundCardDeviceTests}) {
        std::unique_ptr<QObject> test(make());
        // With no names given, both classes run; otherwise a class must have every named function.
        bool selected = true;
        for (const QString& f : functions)
            selected = selected && test->metaObject()->indexOfMethod(qPrintable(f + "()")) >= 0;
        // Combined with OR, so a failure in the first class is not lost when the second passes.
        if (selected)
            status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
