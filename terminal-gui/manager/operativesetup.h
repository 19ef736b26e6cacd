#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;
class QTimer;

// The settings file of one operator at this position (devices, volumes, acoustic signals,
// brightness). Entries are "group/key" strings; a burst of writes reaches the disk once,
// 200 ms after the last one.
class COperativeSetup : public QObject
{
    Q_OBJECT
public:
    explicit COperativeSetup(const QString& fileName, QObject* parent = nullptr);
    ~COperativeSetup() override;

    // "<program dir>/config/operative%1.conf"; no number below operator 1.
    static QString fileNameForOperator(int operatorId);
    // Replaces "<program dir>/config" when set (tests, scratch installations).
    static QString directoryOverride;

    QString value(const QString& group, const QString& key, bool* found = nullptr) const;
    void setValue(const QString& group, const QString& key, const QString& value);
    void remove(const QString& group, const QString& key);
    QString fileName() const { return m_fileName; }

private:
    void save();

    QString m_fileName;
    QSettings* m_settings = nullptr;
    QTimer* m_saveTimer = nullptr;
    // Written or removed (invalid value) since the last save.
    QMap<QString, QVariant> m_changes;
};
