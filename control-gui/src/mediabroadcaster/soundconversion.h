#pragma once

#include <QObject>
#include <QString>

// One import into the sound file directory. The result goes into a unique hidden file there and
// is renamed onto "<base>.aud" only when complete, so two imports of one base name never mix and
// a failed one leaves nothing behind.
class SoundConversion : public QObject
{
    Q_OBJECT
public:
    SoundConversion(const QString& source, const QString& filesDir, QObject* parent);
    ~SoundConversion() override;

    QString source() const { return m_source; }
    QString target() const { return m_target; }

    // ".alaw" (exact case) is copied as it is, anything else converted by ffmpeg. Returns at once;
    // finished() follows through the event loop.
    void start();

signals:
    void logLine(QString line);  // for the window's log view
    void logMsg(QString line);   // for the program log only
    void finished(bool ok, QString error);

private:
    void convert();
    void finish(bool ok, const QString& error);
    bool placeResult(QString& error);

    QString m_source;
    QString m_target;
    QString m_partPath;
    bool m_done = false;
};
