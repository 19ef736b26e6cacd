/*
 * Buffers changes to an INI file: setValue and remove fill a map and restart a timer, and save
 * hands the map to QSettings and syncs it. Readers see a change at once, because value looks in
 * the map before the file. The map holds one entry for each "group/key" path, so the last write or
 * removal of a key decides.
 */
#include "manager/operativesetup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include "core/terminalshared.h"
#include "settings/settingstext.h"

COperativeSetup::COperativeSetup(const QString& fileName, QObject* parent)
    : QObject(parent)
    , m_fileName(fileName)
{
    m_settings = new QSettings(fileName, QSettings::IniFormat, this);
    m_settings->setIniCodec("UTF-8");
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(200);
    connect(m_saveTimer, &QTimer::timeout, this, &COperativeSetup::save);
}

COperativeSetup::~COperativeSetup()
{
    // Saves before the settings object goes, so changes still waiting for the timer are not lost.
    save();
    delete m_settings;
    m_settings = nullptr;
}

QString COperativeSetup::directoryOverride;

QString COperativeSetup::fileNameForOperator(int operatorId)
{
    // Beside the program's other settings files; the program's "config" folder until they are placed.
    QString directory = directoryOverride;
    if (directory.isEmpty())
        directory = settingsFilePath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/config")
                                               : QFileInfo(settingsFilePath).absolutePath();
    // Operator 7 gets "operative7.conf"; 0 and negative ids share "operative.conf".
    return directory + QStringLiteral("/operative%1.conf").arg(operatorId >= 1 ? QString::number(operatorId) : QString());
}

QString COperativeSetup::value(const QString& group, const QString& key, bool* found) const
{
    const QString path = group + QLatin1Char('/') + key;
    bool has = false;
    QString text;
    if (m_changes.contains(path)) {
        const QVariant v = m_changes.value(path);
        // A pending removal is stored as an invalid value, so the key counts as not found even
        // while the file still has it.
        has = v.isValid();
        text = v.toString();
    } else if (m_settings->contains(path)) {
        has = true;
        text = settingsText(m_settings->value(path));
    }
    if (found)
        *found = has;
    return text;
}

void COperativeSetup::setValue(const QString& group, const QString& key, const QString& value)
{
    m_changes.insert(group + QLatin1Char('/') + key, value);
    // Restarts the 200 ms if the timer is already running, so steady writing puts the save off.
    m_saveTimer->start();
}

void COperativeSetup::remove(const QString& group, const QString& key)
{
    m_changes.insert(group + QLatin1Char('/') + key, QVariant());
    m_saveTimer->start();
}

void COperativeSetup::save()
{
    // QSettings writes on its own at the next event loop pass; holding the changes here makes a
    // burst reach the file once, when the timer fires.
    if (m_changes.isEmpty())
        return;
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        if (it.value().isValid())
            m_settings->setValue(it.key(), it.value().toString());
        else
            m_settings->remove(it.key());
    }
    // Emptied once QSettings has taken the changes, so later reads go to m_settings and the next
    // save does not repeat them.
    m_changes.clear();
    m_settings->sync();
}
