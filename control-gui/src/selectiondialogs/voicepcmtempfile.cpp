#include "voicepcmtempfile.h"

#include "appstate.h"

#include <QFile>
#include <QTemporaryFile>

namespace {
qint16 alawToLinear(quint8 a)
{
    const int v = a ^ 0x55;
    int t = (v & 0x0F) << 4;
    const int segment = (v >> 4) & 7;
    if (segment == 0)
        t += 8;
    else
        t = (t + 264) << (segment - 1);
    return qint16((v & 0x80) ? t : -t);
}
} // namespace

QString makeVoicePcmTempFile(const QString& sourcePath, bool stereo, bool removeSource)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return sourcePath;
    const QByteArray alaw = source.readAll();
    source.close();
    if (removeSource)
        source.remove();

    QString name;
    {
        QTemporaryFile probe(tmpDir + QStringLiteral("/voicepcm_XXXXXX.tmp"));
        if (probe.open() && probe.write("test") == 4)
            name = probe.fileName();
    }
    if (name.isEmpty())
        return sourcePath;
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return sourcePath;

    const int width = stereo ? 4 : 2;
    QByteArray pcm(alaw.size() * width, Qt::Uninitialized);
    char* p = pcm.data();
    for (const char byte : alaw) {
        const qint16 sample = alawToLinear(quint8(byte));
        for (int c = 0; c < width; c += 2) {
            *p++ = char(sample & 0xFF);
            *p++ = char((sample >> 8) & 0xFF);
        }
    }
    if (out.write(pcm) != pcm.size())
        return sourcePath;
    out.flush();
    out.close();
    return name;
}
