#include "flashdrives.h"

#include "actionrecord.h"
#include "controlsettings.h"
#include "journaloutputbuttons.h"
#include "mainwindowtr.h"
#include "scriptrunner.h"

#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {

// Text of a listing up to its first NUL byte.
QString utf8UpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

} // namespace

FlashDrives::FlashDrives(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_menu(new QMenu(window))
    , m_refreshTimer(new QTimer(this))
{
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(5000);
    connect(m_refreshTimer, &QTimer::timeout, this, &FlashDrives::populateUSBDevices);
}

QString FlashDrives::shownPath(const QString& path, const QString& mountPoint, const QString& name)
{
    const QString mount = mountPoint.isEmpty() ? QString() : QDir::cleanPath(mountPoint);
    const QString clean = QDir::cleanPath(path);
    if (mount.isEmpty() || name.isEmpty() || !(clean == mount || clean.startsWith(mount + QLatin1Char('/'))))
        return path;
    return name + clean.mid(mount.size());
}

FlashDrives::~FlashDrives()
{
    delete m_mounter;
}

void FlashDrives::populateUSBDevices()
{
    runFlashMounter(QStringLiteral("list"), QString());
}

void FlashDrives::runFlashMounter(const QString& command, const QString& argument)
{
    // Replacing the runner silences the previous run and ends its child.
    delete m_mounter;
    m_mounter = new ScriptRunner(mounterProgram(), {command, argument}, QString(), this);
    m_mounter->collectOutput = command == QLatin1String("list");
    connect(m_mounter, &ScriptRunner::scriptStarted, this, &FlashDrives::flashmounter_scriptStarted);
    connect(m_mounter, qOverload<int, QProcess::ExitStatus>(&ScriptRunner::scriptFinished), this,
            qOverload<int, QProcess::ExitStatus>(&FlashDrives::flashmounter_scriptFinished));
    connect(m_mounter, qOverload<int, QProcess::ExitStatus, QByteArray>(&ScriptRunner::scriptFinished), this,
            qOverload<int, QProcess::ExitStatus, const QByteArray&>(&FlashDrives::flashmounter_scriptFinished));
    connect(m_mounter, &ScriptRunner::scriptError, this, &FlashDrives::flashmounter_scriptError);
    connect(m_mounter, &ScriptRunner::outputDataAvailable, this, &FlashDrives::flashmounter_outputDataAvailable);
    connect(m_mounter, &ScriptRunner::errorDataAvailable, this, &FlashDrives::flashmounter_outputDataAvailable);
    m_mounter->start();
}

void FlashDrives::flashmounter_scriptStarted()
{
    emit logMessage(QStringLiteral("flashmounter scriptStarted"));
}

void FlashDrives::flashmounter_scriptError(QProcess::ProcessError error)
{
    emit logMessage(QStringLiteral("flashmounter scriptError: %1").arg(int(error)));
}

void FlashDrives::flashmounter_outputDataAvailable(const QString& data)
{
    emit logMessage(QStringLiteral("flashmounter: %1").arg(data));
}

void FlashDrives::flashmounter_scriptFinished(int exitCode, QProcess::ExitStatus exitStatus, const QByteArray& outputData)
{
    emit logMessage(QStringLiteral("flashmounter scriptFinished, code %1, status %2, datasize=%3")
                        .arg(exitCode)
                        .arg(int(exitStatus))
                        .arg(outputData.size()));
    if (outputData.size() <= 1023)
        flashmounter_outputDataAvailable(utf8UpToNul(outputData));
    auto* runner = qobject_cast<ScriptRunner*>(sender());
    if (!runner)
        return;
    if (runner->arguments().contains(QStringLiteral("list")))
        parseUSBDevices(utf8UpToNul(outputData.trimmed()));
}

void FlashDrives::flashmounter_scriptFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    emit logMessage(QStringLiteral("flashmounter scriptFinished, code %1, status %2").arg(exitCode).arg(int(exitStatus)));
    auto* runner = qobject_cast<ScriptRunner*>(sender());
    if (!runner)
        return;
    const QStringList args = runner->arguments();
    const bool failed = exitCode != 0 || exitStatus != QProcess::NormalExit;
    QString title, text, code;
    if (args.contains(QStringLiteral("mount"))) {
        title = mainWindowTr("Подключение накопителя");
        text = failed ? mainWindowTr("Ошибка подключения накопителя, код %1, статус %2")
                            .arg(exitCode)
                            .arg(int(exitStatus))
                      : mainWindowTr("Накопитель успешно подключен.");
        code = QStringLiteral("325");
    } else if (args.contains(QStringLiteral("unmount"))) {
        title = mainWindowTr("Безопасное отключение накопителя");
        text = failed ? mainWindowTr("Ошибка отключения накопителя, код %1, статус %2")
                            .arg(exitCode)
                            .arg(int(exitStatus))
                      : mainWindowTr("Накопитель успешно отключен.");
        code = QStringLiteral("326");
    } else {
        return;
    }
    emit actionRecord(
        ActionRecord::make(code, {args.value(1), text.toLower(), m_userName, QString::number(m_userId)}));
    if (text.contains(QLatin1Char(',')))
        QMessageBox::critical(m_window, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(m_window, title, text, QMessageBox::Ok);
    // Never list from the finished runner's own signal: the listing deletes that runner.
    m_refreshTimer->start(100);
}

void FlashDrives::parseUSBDevices(const QString& devicelist)
{
    // The drive actions are the menu's children but sit in the sub-menus: delete both, or every
    // listing would leave the previous ones behind.
    m_menu->clear();
    for (QAction* a : m_menu->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a != m_menu->menuAction())
            delete a;
    qDeleteAll(m_menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    m_entries.clear();
    for (const QString& line : devicelist.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('|'));
        const QString device = fields.value(0);
        if (device.isEmpty())
            continue;
        QString name = fields.value(1);
        if (name.isEmpty())
            name = device.section(QLatin1Char('/'), -1);
        const QString mountPoint = fields.size() > 1 ? fields.last() : QString();
        QMenu* sub = m_menu->addMenu(QIcon(QStringLiteral(":/images/usbdrive.png")), name);
        sub->menuAction()->setStatusTip(device);
        if (!mountPoint.isEmpty()) {
            auto* all =
                new QAction(QIcon(QStringLiteral(":/images/table_select_all.png")), mainWindowTr("Все записи"), m_menu);
            all->setData(mountPoint);
            all->setProperty("devlabel", name);
            auto* selected = new QAction(QIcon(QStringLiteral(":/images/table_select_row.png")),
                                         mainWindowTr("Выделенные записи"), m_menu);
            selected->setData(mountPoint);
            selected->setProperty("devlabel", name);
            selected->setProperty("selected_only", true);
            auto* eject = new QAction(QIcon(QStringLiteral(":/images/media-eject.png")),
                                      mainWindowTr("Отключить накопитель"), m_menu);
            eject->setData(device);
            for (QAction* a : {all, selected})
                connect(a, &QAction::triggered, this, [this, a] { emit exportRequested(a); });
            connect(eject, &QAction::triggered, this, [this, device] { runFlashMounter(QStringLiteral("unmount"), device); });
            sub->addAction(all);
            sub->addAction(selected);
            sub->addSeparator();
            sub->addAction(eject);
        } else {
            auto* mount = new QAction(QIcon(QStringLiteral(":/images/media-mount.png")),
                                      mainWindowTr("Подключить накопитель"), m_menu);
            mount->setData(device);
            connect(mount, &QAction::triggered, this, [this, device] { runFlashMounter(QStringLiteral("mount"), device); });
            sub->addAction(mount);
        }
        m_entries << QStringLiteral("%1|%2|%3").arg(device, name, mountPoint);
    }
    const bool visible = !m_menu->actions().isEmpty();
    for (QToolButton* button : m_window->findChildren<QToolButton*>(JournalOutputButtons::exportButtons()))
        button->setVisible(visible);
    emit devicesListed(m_entries);
}

void FlashDrives::usbDeviceMenuEjectSelected()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        runFlashMounter(QStringLiteral("unmount"), action->data().toString());
}

void FlashDrives::usbDeviceAdded(const QString& dev)
{
    emit eventLogLine(mainWindowTr("Подключено USB устройство %1").arg(dev), 4);
    m_refreshTimer->start(2000);
}

void FlashDrives::usbDeviceRemoved(const QString& dev)
{
    emit eventLogLine(mainWindowTr("Отключено USB устройство %1").arg(dev), 4);
    m_refreshTimer->start(2000);
}

void FlashDrives::usbDeviceChanged(const QString& dev)
{
    emit eventLogLine(mainWindowTr("Изменено USB устройство %1").arg(dev), 4);
    m_refreshTimer->start(1000);
}
