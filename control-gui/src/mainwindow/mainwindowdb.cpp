// The window's view of the central database and its collector: the summary of the monitoring
// label, the collector's database reports, the regeneration cycle and the database tool dialogs.
#include "mainwindow.h"
#include "flashdrives.h"
#include "mainwindowjournals.h"

#include "appstate.h"
#include "cp3monitoringclient.h"
#include "dbtoolsremote.h"
#include "eventlanguagedictionary.h"
#include "mainwindowform.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QStyle>

namespace {

QString infoRow(const char* icon, const QString& text)
{
    return htmlTable({QStringLiteral("<img src=':/images/log/%1.png'>").arg(QLatin1String(icon)), text}, 1, true, 0);
}

QString redBold(const QString& text)
{
    return QStringLiteral("<span style='font-weight:bold;color:#f00'>") + text + QStringLiteral("</span>");
}

QString momentText(quint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms)).toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

QString MainWindow::collectorStateText(uchar status)
{
    switch (status) {
    case 0: return tr("Инициализация");
    case 1: return tr("Активен, резервирование отключено");
    case 2: return tr("Активен, ведущий резерва");
    case 3: return tr("Синхронизация резерва");
    case 4: return tr("В резерве");
    default: return QString::number(status);
    }
}

QString MainWindow::regenerationStageText(uchar stage)
{
    switch (stage) {
    case 0: return tr("резервное копирование");
    case 1: return tr("восстановление из резервной копии");
    case 2: return tr("обновление");
    case 3: return tr("переподключение");
    case 4: return tr("уборка");
    case 5: return tr("распаковка");
    default: return QString::number(stage);
    }
}

QString MainWindow::dbOperationStatusText(int status)
{
    switch (status) {
    case 0: return tr("процесс стартовал");
    case 1: return tr("ошибка запуска процесса");
    case 2: return tr("процесс завершен успешно");
    case 3: return tr("процесс завершен с ошибками");
    case 4: return tr("процесс уже запущен");
    default: return QString::number(status);
    }
}

QString MainWindow::dbOperationLine(const QString& text, quint8 operation, int status)
{
    if (operation == P3Protocol::dbOpOptionRefused)
        return tr("Мониторинг: параметр не сохранен: %1").arg(text);
    QString date = QFileInfo(text).baseName().mid(4);
    const QDateTime moment = QDateTime::fromString(date, QStringLiteral("yyyyMMddhhmmss"));
    if (moment.isValid())
        date = moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    const QString file = date.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(date);
    return tr("Мониторинг: ") + QStringLiteral("%1%2: %3").arg(dbOperationName(operation), file, dbOperationStatusText(status));
}

QString MainWindow::databaseSummary() const
{
    const P3Protocol::P3DBStatus& s = m_dbStatus;
    const QString collector = s.state == 255
        ? QString()
        : infoRow("info", tr("Коллектор: ") + htmlBold(collectorStateText(m_collectorStatus).toLower()));
    const QString operation = m_currentDbOperation == 255
        ? QString()
        : QStringLiteral("<br>") + infoRow("info", tr("Текущая операция: ") + htmlBold(dbOperationName(m_currentDbOperation)));
    QString version;
    if (m_dbPatchVersion != 0) {
        version = tr("Версия: ") + QStringLiteral("<b>%1</b>").arg(qAbs(m_dbPatchVersion));
        if (m_dbPatchVersion < 0)
            version = infoRow("alarm", version + QStringLiteral(".&nbsp;&nbsp;")
                                           + redBold(tr("При обновлении зарегистрированы ошибки!")));
    }
    QString database;
    switch (s.state) {
    case 255:
        database = infoRow("emergency", redBold(tr("Мониторинг недоступен")));
        break;
    case 1:
        database = infoRow("emergency", tr("Состояние: ") + htmlBold(tr("АВАРИЯ"))) + QStringLiteral("<br><br>")
            + tr("Код ошибки: ") + QStringLiteral("<b>%1</b>").arg(s.detail);
        break;
    case 2:
        database = infoRow("warning", tr("Состояние: ") + htmlBold(tr("РЕГЕНЕРАЦИЯ"))) + QStringLiteral("<br><br>")
            + tr("Этап регенерации: ") + htmlBold(regenerationStageText(s.detail));
        break;
    case 0: {
        const bool regen = s.flags & 1;
        database = infoRow(regen ? "alarm" : "success",
                           tr("Состояние: ") + htmlBold(regen ? tr("ТРЕБУЕТСЯ РЕГЕНЕРАЦИЯ!") : tr("НОРМА")))
            + QStringLiteral("<br>");
        if (!version.isEmpty())
            database += QStringLiteral("<br>") + version + QStringLiteral("<br>");
        const quint64 bytes = s.pages != 0 ? s.pageSize * s.pages : s.pageSize;
        database += QStringLiteral("<br>") + tr("Дата создания: ") + htmlBold(momentText(s.creationTime));
        database += QStringLiteral("<br>") + tr("Дата последнего сохранения: ")
            + htmlBold(s.newestBackupTime == 0 ? QStringLiteral("-") : momentText(s.newestBackupTime));
        database += QStringLiteral("<br>") + tr("Размер: ")
            + htmlBold(QString::number(double(bytes) / double(1ULL << 30), 'f', 2) + tr(" ГБ"));
        const auto number = [](quint64 v) { return htmlBold(formatNumberHtml(qint64(v), true, appLocale)); };
        database += QStringLiteral("<br>") + tr("Счетчики транзакций: ") + QStringLiteral("&nbsp;")
            + number(s.oldestTransaction) + QStringLiteral(" / ") + number(s.oldestActiveTransaction)
            + QStringLiteral(" / ") + number(s.nextTransaction);
        const quint64 gap = s.nextTransaction - s.oldestActiveTransaction;
        if (gap > 1000)
            database += QStringLiteral("&nbsp;(") + redBold(QString::number(gap)) + QStringLiteral(")");
        break;
    }
    default:
        break;
    }
    if (s.state == 255 || m_collectorStatus == 1 || m_collectorStatus == 2) {
        QString summary = database + operation;
        if (!collector.isEmpty())
            summary += QStringLiteral("<br>") + collector;
        return summary;
    }
    return collector;
}

void MainWindow::updateDatabaseInfoWindow(bool forced)
{
    const QString summary = databaseSummary();
    if (m_monStatusLabel)
        m_monStatusLabel->setToolTip(summary);
    ui->acMonitoringSync->setVisible(m_dbStatus.state != 255 && m_collectorStatus == 2);
    // The information window shows the summary under the host id -3.
    if (forced || (ui->pSystemElementProps->isVisible() && ui->pSystemElementProps->property("hostID").toInt() == -3))
        int_showSystemElementPropsWindow(summary, tr("Информация: Статус БД"), -3);
}

void MainWindow::onlMonStatusClick()
{
    updateDatabaseInfoWindow(true);
}

void MainWindow::onDB_StatusChanged(P3Protocol::P3DBStatus record)
{
    m_dbStatus.code = record.code;
    m_dbStatus.cmdID = record.cmdID;
    m_dbStatus.counter = record.counter;
    m_dbStatus.state = record.state;
    QStringList items{QStringLiteral("status:%1").arg(record.state)};
    if (record.state == 1 || record.state == 2) {
        m_dbStatus.detail = record.detail;
        items << QStringLiteral("%1:%2")
                     .arg(record.state == 1 ? QStringLiteral("abnormal") : QStringLiteral("regeneration"))
                     .arg(record.detail);
    } else if (record.state == 0) {
        m_dbStatus = record;
        items << QStringLiteral("createMoment:") + momentText(record.creationTime)
              << QStringLiteral("size:%1").arg(record.pageSize) << QStringLiteral("pages:%1").arg(record.pages)
              << QStringLiteral("backupMoment:%1").arg(record.newestBackupTime)
              << QStringLiteral("oldestTR:%1").arg(record.oldestTransaction)
              << QStringLiteral("lastTR:%1").arg(record.oldestActiveTransaction)
              << QStringLiteral("nextTR:%1").arg(record.nextTransaction);
    }
    logMessage(tr("Мониторинг: ") + items.join(QLatin1Char(',')));
    updateDatabaseInfoWindow(false);
    if (record.state == 0) {
        const bool regen = record.flags & 1;
        if (m_monStatusLabel) {
            m_monStatusLabel->setProperty("regen", regen);
            m_monStatusLabel->style()->unpolish(m_monStatusLabel);
            m_monStatusLabel->style()->polish(m_monStatusLabel);
        }
        if (regen) {
            updateDatabaseInfoWindow(false);
            addEventLogLine(tr("Мониторинг: ") + tr("ТРЕБУЕТСЯ РЕГЕНЕРАЦИЯ!"), 2, 0, qulonglong(-1));
        }
    } else if (record.state == 2 && record.detail == 2) {
        addEventLogLine(tr("Мониторинг: ") + tr("начата регенерация БД"), 4);
        if (m_db)
            m_db->detach();
        updateDbConnectionStatus(false);
    } else if (record.state == 2 && record.detail == 3) {
        addEventLogLine(tr("Мониторинг: ") + tr("регенерация БД завершена"), 4);
        if (m_db)
            m_db->attach();
        updateDbConnectionStatus(false);
        emit dbReconnectPending();
    }
}

void MainWindow::onDB_BackupList(QString) {}
void MainWindow::updateItemVoices() {}
void MainWindow::updateItemChannels() {}
void MainWindow::dbQueryStart() {}
void MainWindow::dbQueryStop() {}

void MainWindow::onDB_BackupOperationStatus(QString filename, P3Protocol::DbOperationType op,
                                            P3Protocol::DbOperationStatus status)
{
    // A refused option write is no database operation: its text names the option and the reason.
    if (op == P3Protocol::dbOpOptionRefused) {
        addEventLogLine(dbOperationLine(filename, quint8(op), int(status)), 1, 0, qulonglong(-1));
        return;
    }
    if (!qobject_cast<dbtoolsremote*>(QApplication::activeModalWidget())) {
        const int severity = (status == 0 || status == 2) ? 4 : 1;
        addEventLogLine(dbOperationLine(filename, quint8(op), int(status)), severity, 0, qulonglong(-1));
    }
    if (status == 0) {
        m_currentDbOperation = quint8(op);
        updateDatabaseInfoWindow(false);
    } else if (status == 2 || status == 3) {
        m_currentDbOperation = 255;
        updateDatabaseInfoWindow(false);
        // A data initialisation replaced the monitoring rows.
        if (op == 8)
            reloadMonitoringData(true);
    }
}

void MainWindow::onDbReconnectPending()
{
    const QString error = loginAndLoad(currentUserName, currentUserPassword);
    if (error.isEmpty())
        return;
    ui->acExitToTech->trigger();
    loginAndLoad(currentUserName, currentUserPassword);
    emit p3ConnectionLost(false);
}

void MainWindow::openDbTools(int mode)
{
    ui->pSystemElementProps->hide();
    auto* dialog = new dbtoolsremote(m_p3Client, this);
    m_dbTools = dialog;
    connect(dialog, &dbtoolsremote::monitoringMessage, this, [this](const QString& msg) { logAction(ownHostId, msg); },
            Qt::DirectConnection);
    if (mode != 0)
        dialog->setMode(mode);
    // The file manager page lists the flash drives the journal pages see, now and as they change.
    FlashDrives* drives = m_journals ? m_journals->flashDrives() : nullptr;
    if (drives) {
        connect(drives, &FlashDrives::devicesListed, dialog, &dbtoolsremote::updateFlashDevices);
        dialog->updateFlashDevices(drives->entries());
        // Restore and file manager read the drives as they are now.
        if (mode != 0)
            drives->populateUSBDevices();
    }
    dialog->exec();
    delete dialog;
    m_dbTools = nullptr;
    // The dialog may have mounted or ejected a drive behind the export menus' back.
    if (drives && mode != 0)
        drives->usbRefreshTimer()->start(100);
    onDbReconnectTimer_Timeout();
}

void MainWindow::on_acDBBackup_triggered()
{
    openDbTools(0);
}

void MainWindow::on_acDBRestore_triggered()
{
    openDbTools(1);
}

void MainWindow::on_acDBFileman_triggered()
{
    openDbTools(2);
}

void MainWindow::logAction(int hostId, const QString& record)
{
    // A failed record is logged by the database object; the line shows in any case.
    if (m_db) {
        QString error;
        if (hostId != -1)
            m_db->dbLogAction(hostId, record, error);
        if (ownHostId != -1 && ownHostId != hostId)
            m_db->dbLogAction(ownHostId, record, error);
    }
    addEventLogLine(m_eventTexts ? m_eventTexts->translate(record) : record, 4);
}
