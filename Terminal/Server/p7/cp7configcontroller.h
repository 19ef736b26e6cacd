#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace P7ProtocolNamespace {

// Owns the configuration archives in the program directory: the current archive rebuilt
// from the configuration files ("zurv-config.2save.zip"), and the archive last taken from
// or accepted by a collector ("zurv-config.<version>.<hash>.zip", at most one).
class CP7ConfigController : public QObject
{
    Q_OBJECT
public:
    // Items newly left out of the archive named at most at a rebuild; the rest are counted.
    static constexpr int LeftOutLines = 20;

    // An empty programDir means the directory of the executable.
    explicit CP7ConfigController(const QString& programDir = QString(), QObject* parent = nullptr);

    void Init();
    bool Rebuild();
    // Stores whether the current archive agrees with the autoconfig archive.
    void Compare();
    // Unpacks the autoconfig archive over the program directory, rebuilds and compares.
    bool Apply();
    // Files source (empty: the current archive) as the autoconfig archive of version and hash.
    void SaveAsAutoconfig(const QString& source, quint32 version, quint64 hash, bool removeSource);

    bool IsInitialized() const { return m_initialised; }
    void ClearInitialized() { m_initialised = false; }
    quint32 Version() const { return m_version; }
    quint64 Hash() const { return m_hash; }
    bool IsSynchronized() const { return m_synchronized; }
    QString CurrentArchivePath() const { return m_currentArchivePath; }
    QString AutoconfigArchivePath() const { return m_autoconfigArchivePath; }
    QString ProgramDir() const { return m_programDir; }

    // "zurv-config.%08x.%016x.zip".
    static QString AutoconfigFileName(quint32 version, quint64 hash);
    // True when both archives open and hold the same entries (names, kinds, permissions and
    // contents); entry times are left out, so an unchanged configuration compares equal.
    // A corrupt or oversized archive compares different; error (when given) says why.
    static bool SameContent(const QString& archiveA, const QString& archiveB, QString* error = nullptr);
    // Entry names an archive of this configuration may carry.
    bool IsConfigurationEntry(const QString& entryPath, bool isDirectory) const;

signals:
    void DoLogMsg(uchar level, QString msg);

private:
    void RegisterItems();
    void FindAutoconfig();
    void Log(const QString& msg) { emit DoLogMsg(1, msg); }

    bool m_initialised = false;
    quint32 m_version = 0;
    quint64 m_hash = 0;
    bool m_synchronized = false;
    QString m_currentArchivePath;
    QString m_autoconfigArchivePath;
    // (is directory, full path)
    QList<QPair<bool, QString>> m_items;
    // What the last rebuild left out of the current archive, told when it changes.
    QList<QPair<QString, QString>> m_leftOut;
    QString m_programDir;
};

} // namespace P7ProtocolNamespace
