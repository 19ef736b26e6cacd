#include "voicepcmfile.h"

#include "appstate.h"

#include <QFile>
#include <QTemporaryFile>

qint16 alawSampleToPcm(quint8 alaw)
{
    const int v = alaw ^ 0x55;
    int t = (v & 0x0F) * 16;
    const int segment = (v >> 4) & 7;
    if (segment == 0)
        t += 8;
    else
        t = (t + 264) << (segment - 1);
    return qint16((v & 0x80) ? t : -t);
}

QString makeVoicePcmTempFile(const QString& sourcePath, bool stereo, bool removeSource)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return sourcePath;
    const QByteArray alaw = source.readAll();
    source.close();
    if (removeSource)
        source.remove();
    QByteArray pcm;
    pcm.reserve(alaw.size() * (stereo ? 4 : 2));
    for (char a : alaw) {
        const qint16 sample = alawSampleToPcm(quint8(a));
        const char bytes[2] = {char(sample & 0xFF), char((sample >> 8) & 0xFF)};
        pcm.append(bytes, 2);
        if (stereo)
            pcm.append(bytes, 2);
    }
    // Written into the temporary file that reserved the name: no other process can take the
    // name between reserving and writing.
    QTemporaryFile out(tmpDir + QStringLiteral("/voicepcm_XXXXXX.tmp"));
    out.setAutoRemove(false);
    if (!out.open())
        return sourcePath;
    if (out.write(pcm) != pcm.size() || !out.flush()) {
        out.remove();
        return sourcePath;
    }
    return out.fileName();
}
