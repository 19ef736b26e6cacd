/*
 * Turns one source file into an .aud file in the store directory and reports the outcome once
 * through finished(). The constructor reserves a hidden part file, start() fills it by a plain
 * copy or through ffmpeg, and placeResult() renames it to the target. m_partPath is non-empty as
 * long as there is a part file to clean up.
 */
#include "soundconversion.h"

#include "log/onepassargs.h"

#include "scriptrunner.h"
#include "soundstore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

// "/in/a.b.wav" with filesDir "/store" gives "/store/a.b.aud": only the last suffix is dropped.
// Sources that share a base name share a target, and the later one replaces the earlier.
SoundConversion::SoundConversion(const QString& source, const QString& filesDir, QObject* parent)
    : QObject(parent), m_source(source),
      m_target(filesDir + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".aud"))
{
    // Hidden and not "*.aud": the store's view never shows a half-written file.
    QTemporaryFile part(filesDir + QStringLiteral("/.import_XXXXXX.part"));
    // The local object would otherwise delete the file when the constructor returns.
    part.setAutoRemove(false);
    if (part.open())
        m_partPath = part.fileName();
}

SoundConversion::~SoundConversion()
{
    if (!m_partPath.isEmpty())
        QFile::remove(m_partPath);
}

void SoundConversion::start()
{
    if (m_partPath.isEmpty()) {
        // Reported from the event loop, so finished() does not fire inside start().
        QTimer::singleShot(0, this, [this] { finish(false, tr("%1: нет места для файла").arg(m_source)); });
        return;
    }
    // The match is case-sensitive: "x.ALAW" goes through ffmpeg.
    if (!m_source.endsWith(QLatin1String(".alaw"))) {
        convert();
        return;
    }
    QTimer::singleShot(0, this, [this] {
        QFile source(m_source);
        QFile part(m_partPath);
        if (!source.open(QIODevice::ReadOnly)) {
            finish(false, tr("%1: %2").arg(m_source, source.errorString()));
            return;
        }
        const QByteArray data = source.readAll();
        // Writes are buffered, so a full disk may show only at flush(). Checking it here keeps a
        // truncated file from being renamed into place.
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate) || part.write(data) != data.size() || !part.flush()) {
            finish(false, tr("%1: %2").arg(m_source, part.errorString()));
            return;
        }
        part.close();
        QString error;
        // finish() takes error by reference and reads it after placeResult() has filled it, so the
        // order of argument evaluation does not matter.
        finish(placeResult(error), error);
    });
}

void SoundConversion::convert()
{
    auto* runner = new ScriptRunner(ffmpegProgram(), soundConversionArguments(m_source, m_partPath), QString(), this);
    const QString command = ffmpegProgram() + QLatin1Char(' ') + soundConversionArguments(m_source, m_partPath).join(' ');
    connect(runner, &ScriptRunner::scriptStarted, this,
            [this, command] { emit logLine(QStringLiteral("conv(%1)\nscriptStarted").arg(command)); });
    connect(runner, &ScriptRunner::scriptError, this, [this, command](QProcess::ProcessError error) {
        emit logLine(OnePass(QStringLiteral("conv(%1)\nscriptError: %2"), command, int(error)));
    });
    auto data = [this, command](const QString& text) { emit logLine(QStringLiteral("conv(%1):\n%2").arg(command, text)); };
    connect(runner, &ScriptRunner::outputDataAvailable, this, data);
    connect(runner, &ScriptRunner::errorDataAvailable, this, data);
    connect(runner, qOverload<int, QProcess::ExitStatus>(&ScriptRunner::scriptFinished), this,
            [this, runner, command](int exitCode, QProcess::ExitStatus status) {
                emit logMsg(OnePass(QStringLiteral("conv(%1)\nscriptFinished, code %2, status %3"), command, exitCode,
                                    int(status)));
                // The runner is still emitting this signal, so it cannot be deleted directly.
                runner->deleteLater();
                if (exitCode != 0 || status != QProcess::NormalExit) {
                    finish(false, OnePass(tr("%1: ошибка преобразования, код завершения ffmpeg %2"), m_source, exitCode));
                    return;
                }
                QString error;
                finish(placeResult(error), error);
            });
    runner->start();
}

// std::rename is used because QFile::rename() refuses an existing target.
bool SoundConversion::placeResult(QString& error)
{
    // rename(2) replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(m_partPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
        error = tr("%1: не удалось сохранить %2").arg(m_source, m_target);
        return false;
    }
    // The part file now has the target's name, so nothing is left to remove.
    m_partPath.clear();
    return true;
}

void SoundConversion::finish(bool ok, const QString& error)
{
    // Later calls are dropped, so the first outcome stands.
    if (m_done)
        return;
    m_done = true;
    if (!ok && !m_partPath.isEmpty()) {
        QFile::remove(m_partPath);
        m_partPath.clear();
    }
    emit finished(ok, error);
}
