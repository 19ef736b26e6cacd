/*
 * Keeps one waiting upload per setup type in memory and mirrors its version and staged names in an
 * ini file. The two sides change separately: Hold, Take and Drop work on the held tasks and their
 * files, WriteMarker and ClearMarker on the marker, so a caller has to pair them. RestorePending
 * goes the other way and rebuilds the tasks from the marker.
 */
#include "p1/qconfapplier.h"

#include <QFileInfo>
#include <QSettings>

#include "p1/quireceivetask.h"

namespace P1ProtocolNamespace {

QConfApplier::QConfApplier(const QString& markerPath) : m_markerPath(markerPath) {}

QConfApplier::~QConfApplier()
{
    // Staged files stay on disk: the marker file names them for the next run.
    for (QUIReceiveTask*& task : m_held) {
        delete task;
        task = nullptr;
    }
}

QString QConfApplier::GroupName(quint8 setupType)
{
    switch (setupType) {
    case 0: return QStringLiteral("CHAN");
    case 1: return QStringLiteral("UI");
    case 2: return QStringLiteral("VOICE");
    default: return QString();
    }
}

QUIReceiveTask* QConfApplier::Held(quint8 setupType) const
{
    return setupType < SetupTypeCount ? m_held[setupType] : nullptr;
}

bool QConfApplier::AnyHeld() const { return m_held[0] || m_held[1] || m_held[2]; }

QUIReceiveTask* QConfApplier::Take(quint8 setupType)
{
    if (setupType >= SetupTypeCount)
        return nullptr;
    QUIReceiveTask* task = m_held[setupType];
    m_held[setupType] = nullptr;
    return task;
}

void QConfApplier::Hold(QUIReceiveTask* task)
{
    if (!task || task->setupType >= SetupTypeCount)
        return;
    Drop(task->setupType);
    m_held[task->setupType] = task;
}

void QConfApplier::Drop(quint8 setupType)
{
    QUIReceiveTask* task = Take(setupType);
    if (!task)
        return;
    // The files go first: the task's stagedNames is the list that tells which ones to remove.
    task->DiscardFiles();
    delete task;
}

void QConfApplier::WriteMarker(quint8 setupType)
{
    const QUIReceiveTask* task = Held(setupType);
    if (!task || task->stagedNames.isEmpty())
        return;
    QSettings marker(m_markerPath, QSettings::IniFormat);
    // Keys of an earlier, longer list must not survive: a restore reads up to the first gap.
    marker.remove(GroupName(setupType));
    marker.beginGroup(GroupName(setupType));
    marker.setValue(QStringLiteral("version"), task->version);
    for (int i = 0; i < task->stagedNames.size(); ++i)
        marker.setValue(QStringLiteral("file%1").arg(i), task->stagedNames.at(i));
    marker.endGroup();
    marker.sync();
}

void QConfApplier::ClearMarker(quint8 setupType)
{
    // An unknown type has an empty group name, and QSettings::remove with an empty key would
    // delete all groups, not none.
    if (!QFileInfo::exists(m_markerPath) || GroupName(setupType).isEmpty())
        return;
    QSettings marker(m_markerPath, QSettings::IniFormat);
    marker.remove(GroupName(setupType));
    marker.sync();
}

void QConfApplier::RestorePending(const std::function<bool(quint8, const QString&)>& acceptTarget)
{
    if (!QFileInfo::exists(m_markerPath))
        return;
    for (QUIReceiveTask*& task : m_held) {
        delete task;
        task = nullptr;
    }

    QSettings marker(m_markerPath, QSettings::IniFormat);
    for (quint8 type = 0; type < SetupTypeCount; ++type) {
        const QString group = GroupName(type);
        bool ok = false;
        // Read as 64 bits so that the range check can see bad values: a missing key gives -1 and
        // is skipped, 4294967295 passes, 4294967296 does not.
        const qint64 version = marker.value(group + QStringLiteral("/version"), -1).toLongLong(&ok);
        if (!ok || version < 0 || version > 0xFFFFFFFFll)
            continue;
        QStringList names;
        // The first missing or empty entry ends the list: with file0 and file2 present, just file0
        // is read. A refused name is skipped without ending it.
        for (int i = 0;; ++i) {
            const QString name = marker.value(group + QStringLiteral("/file%1").arg(i)).toString();
            if (name.isEmpty())
                break;
            const QString target = QUIReceiveTask::TargetOf(name);
            if (!target.isEmpty() && acceptTarget(type, target))
                names.append(name);
        }
        if (names.isEmpty()) {
            marker.remove(group);
            continue;
        }
        // Transaction id 0 and no owner, because the connection that uploaded the files belonged
        // to an earlier run.
        auto* restored = new QUIReceiveTask(type, 0, names);
        restored->version = quint32(version);
        m_held[type] = restored;
    }
    marker.sync();
}

} // namespace P1ProtocolNamespace
