// A position's configuration update: the panel configuration and channel file exports, the
// voice files, the start of the upload through the scheme item and what the upload reports.
#include "mainwindow.h"

#include "actionrecord.h"
#include "log/onepassargs.h"

#include "appstate.h"
#include "controlsettings.h"
#include "cp3monitoringclient.h"
#include "diagramitem.h"
#include "elementtypes.h"
#include "mainwindowform.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QDateTime>
#include <QSettings>
#include <QTimer>
#include <QFile>
#include <QMessageBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>

namespace {

// Separators of a section's records as the terminal reads them, and the bars a record holds.
struct SectionShape
{
    const char* name;
    int bars;
};

QString sectionText(const QString& name, const QString& content)
{
    return QStringLiteral("\n<!--\n<%1>%2</%1>\n-->").arg(name, content);
}

// A file whose open or write failed is removed rather than left in the temporary folder: it
// holds no complete configuration and nothing would ever take it.
bool writeTempFile(const QString& nameTemplate, const QByteArray& bytes, QString& error, QString* path)
{
    *path = makeWritableTempFile(nameTemplate, error);
    if (path->isEmpty())
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = MainWindow::tr("Ошибка при создании временного файла. %1").arg(file.errorString());
        QFile::remove(*path);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error = MainWindow::tr("Ошибка при записи во временный файл. %1").arg(file.errorString());
        file.close();
        QFile::remove(*path);
        return false;
    }
    file.close();
    return true;
}

QString setupTypeWord(uchar setupType)
{
    switch (setupType) {
    case 1:
        return MainWindow::tr("интерфейса");
    case 2:
        return MainWindow::tr("акустических сигналов");
    default:
        return MainWindow::tr("каналов");
    }
}

} // namespace

void MainWindow::warnAboutFreeTexts(int hostId, const QString& section, const QStringList& records, int bars,
                                    bool commaSeparated)
{
    for (const QString& record : records) {
        const bool bad = record.contains(QLatin1String("-->")) || (commaSeparated && record.contains(QLatin1Char(',')))
            || (bars >= 0 && record.count(QLatin1Char('|')) != bars);
        if (bad)
            logMessage(QStringLiteral("WARNING: panel configuration of host %1, section \"%2\": a stored text holds "
                                      "\"|\", \",\" or \"-->\": %3")
                           .arg(hostId)
                           .arg(section, record));
    }
}

QString MainWindow::exportTerminalUi(int hostId, uint uiConfVersion, int& voiceVersion, QString& error)
{
    voiceVersion = 0;
    error.clear();
    if (!m_db)
        return QString();
    QByteArray bytes = m_db->dbGetUIConfig(hostId, error, voiceVersion, uiConfVersion);
    if (!error.isEmpty())
        return QString();

    QString text;
    QString sectionError;
    const auto add = [&text](const char* name, const QString& content) {
        text += sectionText(QLatin1String(name), content);
    };
    const auto list = [&](const char* name, const QStringList& records, int bars, bool commas = true) {
        warnAboutFreeTexts(hostId, QLatin1String(name), records, bars, commas);
        add(name, records.join(QLatin1Char(',')));
    };

    QStringList channels;
    const QHash<int, QString> channelHash = m_db->dbGetTerminalChannels(hostId, sectionError, true);
    for (auto it = channelHash.cbegin(); it != channelHash.cend(); ++it)
        channels << QString::number(it.key());
    add("vexachannels", channels.join(QLatin1Char(',')));

    QStringList gateways;
    const QHash<int, QString> gatewayHash =
        m_db->dbGetOuterGateways(uiConfVersion == uint(-1) ? -1 : int(uiConfVersion), true, sectionError);
    for (auto it = gatewayHash.cbegin(); it != gatewayHash.cend(); ++it)
        gateways << QStringLiteral("%1|%2").arg(it.key()).arg(it.value());
    list("outergws", gateways, 5);
    list("pbg", m_db->dbGetTerminalNotebookGroups(hostId, sectionError), 2);
    list("pb", m_db->dbGetTerminalNotebook(hostId, sectionError), 3);

    const QVector<int> alarmIds = m_db->dbGetAlarmIds(sectionError);
    QStringList alarms;
    QStringList alarmPaths;
    for (int id : alarmIds) {
        const QStringList records = m_db->dbGetAlarms(id, sectionError);
        warnAboutFreeTexts(hostId, QStringLiteral("alarms"), records, 6, true);
        alarms << records.join(QString());
        const QStringList paths = m_db->dbGetAlarmPaths(id, sectionError);
        warnAboutFreeTexts(hostId, QStringLiteral("alarmpaths"), paths, 7, true);
        alarmPaths << QStringLiteral("%1=%2").arg(id).arg(paths.join(QLatin1Char(',')));
    }
    add("alarms", alarms.join(QLatin1Char(',')));
    add("alarmpaths", alarmPaths.join(QStringLiteral("||")));
    list("resources", m_db->dbGetResources(sectionError), 7);
    list("agents", m_db->dbGetAgents(sectionError), 5);
    list("sips", m_db->dbGetSipEndpoints(hostId, sectionError), -1);
    list("aons", m_db->dbGetTerminalAons(hostId, sectionError), 1);
    list("radios", m_db->dbGetRadioStations(sectionError), 3);
    bool systemDefault = false;
    add("theme", m_db->dbGetColorTheme(hostId, systemDefault, sectionError));
    add("lang", m_db->dbLanguage(sectionError));

    const QHash<QString, QString> options = m_db->dbGetOptions(sectionError);
    const QHash<QString, QString> own = m_db->dbGetElementSettings(hostId, sectionError);
    const auto setting = [&](const QString& name) { return own.contains(name) ? own.value(name) : options.value(name); };
    add("logs", QStringLiteral("LogLevel=%1|LogAddress=%2")
                    .arg(setting(QStringLiteral("LOG_LEVEL_GUI")).toUInt())
                    .arg(setting(QStringLiteral("SYSLOG_ADDRESS"))));
    add("codecs", QStringLiteral("Audio=%1|Video=").arg(setting(QStringLiteral("PAYLOADS_AUDIO"))));
    add("reserveinfo", m_db->dbGetTerminalReserveInfo(hostId, sectionError).join(QLatin1Char(',')));
    list("reserves", m_db->dbGetTerminalReserves(hostId, sectionError), 2);
    QVector<int> buttonIds;
    add("emenu", m_db->dbGetEmergencyMenuContents(hostId, buttonIds, sectionError).join(QLatin1Char(',')));
    add("emenubt", m_db->dbGetEmergencyButtons(buttonIds, sectionError).join(QLatin1Char(',')));
    list("opers", m_db->dbGetOperators(sectionError), 4);

    bytes += text.toUtf8();
    QString path;
    if (!writeTempFile(tmpDir + QStringLiteral("/host_%1_XXXXXX.ui").arg(hostId), qCompress(bytes, 9), error, &path))
        return QString();
    return path;
}

QString MainWindow::exportTerminalChannels(int hostId, uint uiConfVersion, int& sysVersion, QString& error)
{
    sysVersion = 0;
    error.clear();
    if (!m_db)
        return QString();
    QByteArray text = m_db->dbGetTerminalSystemConfig(hostId, uiConfVersion, sysVersion, error);
    if (!error.isEmpty() && !error.startsWith(QLatin1String("ERROR:")))
        return QString();
    const QString warning = error;
    text += '\n';
    QString path;
    if (!writeTempFile(tmpDir + QStringLiteral("/host_%1_XXXXXX.ch").arg(hostId), text, error, &path))
        return QString();
    error = warning;
    return path;
}

IntStringHash MainWindow::prepareVoiceFiles(int voiceVersion, QString& error)
{
    IntStringHash files;
    if (!m_db)
        return files;
    QSqlQuery* query = m_db->dbExec(QStringLiteral("select vc_event_id, vc_event_name, vc_file_name, vc_file_id, "
                                                   "vc_file_content from load_voice_conf(?)"),
                                    QVariantList{voiceVersion});
    if (!query)
        return files;
    while (query->next()) {
        if (query->value(0).isNull())
            continue;
        const QString path = m_db->dbExtractVoiceFile(query->value(3).toInt(), tmpDir, false, error);
        if (!error.isEmpty())
            break;
        if (!path.isEmpty())
            files.insert(query->value(0).toInt(), path);
    }
    query->finish();
    delete query;
    return files;
}

IntStringHash MainWindow::prepareAlarmFiles(QString& error)
{
    IntStringHash files;
    if (!m_db)
        return files;
    QSqlQuery* query = m_db->dbQuery(QStringLiteral("select distinct signal_fileid from tb_alarms where signal_fileid > 0 "
                                                    "union select distinct voice_fileid from tb_alarms where voice_fileid > 0"));
    if (!query)
        return files;
    QList<int> ids;
    while (query->next())
        if (!query->value(0).isNull())
            ids << query->value(0).toInt();
    query->finish();
    delete query;
    for (int id : ids) {
        const QString path = m_db->dbExtractVoiceFile(id, tmpDir, false, error);
        if (error.isEmpty() && !path.isEmpty())
            files.insert(10000 + id, path);
    }
    return files;
}

void MainWindow::updateItem()
{
    if (ui->mainTabs->currentWidget() != ui->tbScheme)
        return;
    DiagramItem* item = singleSelectedElement();
    if (!item)
        return;
    if (sender() == m_updateTrainerAction) {
        ui->acTrainerUpdater->trigger();
        return;
    }
    updateTerminalConfiguration(item, sender() == m_updateNoConfirmAction);
}

void MainWindow::editorConfigUpdateRequested(int hostID, signed char op)
{
    DiagramItem* item = findDiagramItem(hostID);
    if (!item || (item->elementType != 1 && item->elementType != 16) || !item->updaterConnected)
        return;
    updateTerminalConfiguration(item, op == 4);
}

void MainWindow::editorConfigUpdateRequested(int hostID)
{
    editorConfigUpdateRequested(hostID, -1);
}

void MainWindow::updateTerminalConfiguration(DiagramItem* item, bool withoutConfirmation)
{
    if (!item)
        return;
    if (withoutConfirmation) {
        item->setRebootAfterUpdate(true);
        logAction(item->hostId, ActionRecord::make(QStringLiteral("322"), {QString(), item->title().simplified(),
                                                                           item->address(), currentUserName,
                                                                           QString::number(currentUserId)}));
    }
    startTerminalConfigUpload(item, withoutConfirmation);
}

bool MainWindow::prepareTerminalFiles(DiagramItem* item, uint uiVersion, ZURVTerminalConfigFilesInfo* files,
                                      QString* failure)
{
    const int host = item->hostId;
    const QString title = item->title().simplified();
    files->hostId = host;
    files->uiversion = uiVersion;
    QString error;
    int voiceVersion = 0;
    files->uifilename = exportTerminalUi(host, uiVersion, voiceVersion, error);
    if (!error.isEmpty()) {
        *failure = tr("Ошибка при подготовке файла с UI для обновления '%1'!\n%2").arg(title, error);
        return false;
    }
    int sysVersion = 0;
    files->sysfilename = exportTerminalChannels(host, uiVersion, sysVersion, error);
    // Files of a step that failed are of no use: they go at once.
    if (!error.isEmpty() && !error.startsWith(QLatin1String("ERROR:"))) {
        QFile::remove(files->uifilename);
        *failure = tr("Ошибка при подготовке файла с Каналами для обновления '%1'!\n%2").arg(title, error);
        return false;
    }
    if (!error.isEmpty()) {
        addEventLogLine(tr("Из состава '%1' удалены некоторые РП, но сохранилась их привязка к кнопкам. Каналы РП: %2.")
                            .arg(title, error.mid(7)),
                        3);
        error.clear();
    }
    files->voicefiles = prepareVoiceFiles(voiceVersion, error);
    if (!error.isEmpty()) {
        QFile::remove(files->uifilename);
        QFile::remove(files->sysfilename);
        for (const QString& path : qAsConst(files->voicefiles))
            QFile::remove(path);
        *failure = tr("Ошибка при подготовке звуковых файлов для обновления '%1'!\n%2").arg(title, error);
        return false;
    }
    files->sysversion = uint(sysVersion);
    files->voiceversion = uint(voiceVersion);
    return true;
}

void MainWindow::startTerminalConfigUpload(DiagramItem* item, bool withoutConfirmation)
{
    if (!m_db)
        return;
    const int host = item->hostId;
    const QString title = item->title().simplified();
    const auto fail = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    QString error;
    const int uiVersion = m_db->dbGetActualUIVersionNumber(host, error);
    if (!error.isEmpty()) {
        fail(tr("Ошибка при получении версии UI для обновления '%1'!\n%2").arg(title, error));
        return;
    }
    if (uiVersion == -1) {
        fail(tr("Для '%1' ещё не было создано конфигурации. Произведите настройку объекта.").arg(title));
        return;
    }
    ZURVTerminalConfigFilesInfo files;
    if (!prepareTerminalFiles(item, uint(uiVersion), &files, &error)) {
        fail(error);
        return;
    }
    IntStringHash voices = files.voicefiles;
    QString alarmError;
    const IntStringHash alarms = prepareAlarmFiles(alarmError);
    for (auto it = alarms.cbegin(); it != alarms.cend(); ++it)
        voices.insertMulti(it.key(), it.value());
    if (!withoutConfirmation) {
        logAction(host, ActionRecord::make(QStringLiteral("323"), {elementTypes.value(item->elementType).desc, title,
                                                                   item->address(), currentUserName,
                                                                   QString::number(currentUserId)}));
    }
    startItemUpdate(item, files.uiversion, files.uifilename, files.sysversion, files.sysfilename, files.voiceversion,
                    voices);
}

void MainWindow::startItemUpdate(DiagramItem* item, uint uiVersion, const QString& uiFile, uint sysVersion,
                                 const QString& channelFile, uint voiceVersion, const IntStringHash& voices)
{
    // Leftovers of an earlier update of the position are not sent again.
    removeUpdateFiles(item->hostId);
    QStringList files{uiFile, channelFile};
    for (const QString& path : voices)
        files << path;
    m_updateFiles.insert(item->hostId, files);
    QHash<quint8, quint32> sent{{1, uiVersion}, {0, sysVersion}};
    // The position keeps its voice version when no voice files go.
    if (!voices.isEmpty())
        sent.insert(2, voiceVersion);
    m_pushedVersions.insert(item->hostId, sent);
    m_pendingApply.remove(item->hostId);
    item->configApplyState = tr("Передаётся конфигурация");
    item->updateToolTip(true);
    connect(item, &DiagramItem::updaterSuccess, this, &MainWindow::itemUpdaterSuccess, Qt::UniqueConnection);
    connect(item, &DiagramItem::updaterProgress, this, &MainWindow::itemUpdaterProgress, Qt::UniqueConnection);
    connect(item, &DiagramItem::updaterDisconnected, this, &MainWindow::itemUpdateLinkLost, Qt::UniqueConnection);
    item->startTerminalUpdate(uiVersion, uiFile, sysVersion, channelFile, voiceVersion, voices);
}

void MainWindow::removeUpdateFiles(int hostId)
{
    for (const QString& path : m_updateFiles.take(hostId))
        QFile::remove(path);
}

void MainWindow::itemUpdateLinkLost(DiagramItem* item, bool)
{
    removeUpdateFiles(item->hostId);
}

void MainWindow::itemUpdaterProgress(DiagramItem* item, uchar setup_type, uchar percent)
{
    emit terminalUpdateProgress(item->hostId, setup_type, percent);
}

void MainWindow::itemUpdaterSuccess(DiagramItem* item, uchar setup_type, uint version)
{
    const QString title = item->title().simplified();
    addEventLogLine(OnePass(tr("%1: конфигурация %2 версии %3 получена"), title, setupTypeWord(setup_type), version),
                    4);
    QString error;
    if (m_db && !m_db->dbSetTerminalConfVersions(item->hostId, version, setup_type, int(currentUserId), error))
        addEventLogLine(tr("Протоколирование успешной загрузки конфигурации") + QStringLiteral(". ")
                            + tr("Ошибка: %1").arg(error),
                        1);
    if (setup_type != 0)
        return;
    removeUpdateFiles(item->hostId);
    if (!m_pushedVersions.contains(item->hostId)) {
        // A channel file sent on its own is no push of ours.
        completeConfigUpdate(item);
        return;
    }
    awaitConfigApplied(item);
}

namespace {

int configApplyTimeoutMs()
{
    QSettings main(mainConfigFile, QSettings::IniFormat);
    const int seconds = main.value(QStringLiteral("MAIN/ConfigApplyTimeout"), 600).toInt();
    return qMax(1, seconds) * 1000;
}

} // namespace

// The files are on the position; its server installs them once its operator (or the GUI by
// itself) accepts. Only the versions it then reports tell that they took effect.
void MainWindow::awaitConfigApplied(DiagramItem* item)
{
    const int timeout = configApplyTimeoutMs();
    m_pendingApply.insert(item->hostId, QDateTime::currentMSecsSinceEpoch() + timeout);
    addEventLogLine(tr("%1: конфигурация передана, ожидается её применение на терминале").arg(item->title().simplified()), 4);
    item->configApplyState = tr("Конфигурация передана, ожидает применения на терминале");
    item->updateToolTip(true);
    if (!m_applyWatch) {
        m_applyWatch = new QTimer(this);
        m_applyWatch->setInterval(2000);
        connect(m_applyWatch, &QTimer::timeout, this, &MainWindow::watchConfigApplied);
    }
    if (!m_applyWatch->isActive())
        m_applyWatch->start();
    // The updater leaves its push state only after this notice: the versions are asked once
    // it has.
    QTimer::singleShot(0, item, [item] { item->setMonitoringRecheckInterval(-1); });
}

void MainWindow::watchConfigApplied()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int host : m_pendingApply.keys()) {
        DiagramItem* item = findDiagramItem(host);
        if (!item) {
            m_pendingApply.remove(host);
            m_pushedVersions.remove(host);
            continue;
        }
        if (now >= m_pendingApply.value(host)) {
            failConfigUpdate(item, tr("терминал не применил её за %1 с").arg(configApplyTimeoutMs() / 1000));
            continue;
        }
        // Asks the versions again: the answer comes to itemUpdaterReceivedVersionInfo.
        item->setMonitoringRecheckInterval(-1);
    }
    if (m_pendingApply.isEmpty())
        m_applyWatch->stop();
}

bool MainWindow::checkConfigApplied(DiagramItem* item)
{
    if (!m_pendingApply.contains(item->hostId))
        return false;
    const QHash<quint8, quint32> sent = m_pushedVersions.value(item->hostId);
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        if (item->terminalVersions.value(it.key(), quint32(-1)) != it.value())
            return false;
    completeConfigUpdate(item);
    return true;
}

void MainWindow::completeConfigUpdate(DiagramItem* item)
{
    m_pendingApply.remove(item->hostId);
    m_pushedVersions.remove(item->hostId);
    item->configApplyState.clear();
    const QString title = item->title().simplified();
    QString error;
    addEventLogLine(tr("%1: вся конфигурация получена успешно").arg(title), 4);
    if (m_db && !m_db->dbApplyUploadedTerminalConfigs(item->hostId, error))
        addEventLogLine(tr("Протоколирование успешного получения конфигурации") + QStringLiteral(". ")
                            + tr("Ошибка: %1").arg(error),
                        1);
    checkIfTerminalUpdateNeeded(item);
    item->onUpdateCompleted();
    if (m_p3Client)
        m_p3Client->sendElementOperation(item->hostId, 2);
    emit terminalUpdateSuccess(item->hostId);
    emit trainerUpdateSuccess(item->hostId);
}

void MainWindow::failConfigUpdate(DiagramItem* item, const QString& reason)
{
    m_pendingApply.remove(item->hostId);
    m_pushedVersions.remove(item->hostId);
    const QString title = item->title().simplified();
    addEventLogLine(tr("%1: конфигурация не применена: %2").arg(title, reason), 1);
    item->configApplyState = tr("Конфигурация не применена: %1").arg(reason);
    item->updateToolTip(true);
}

void MainWindow::itemUpdaterError(DiagramItem* item, uint error, QString description)
{
    const QString title = item->title().simplified();
    switch (error) {
    case 0:
        return;
    case 777:
        addEventLogLine(tr("Обновление %1: %2").arg(title, description), 4);
        return;
    case 7771:
        addEventLogLine(QStringLiteral("%1: %2").arg(title, description), 1);
        // A transfer cut off is abandoned; files already sent may still be applied.
        if (m_pushedVersions.contains(item->hostId) && !m_pendingApply.contains(item->hostId))
            failConfigUpdate(item, description);
        break;
    case 7772:
        logMessage(QStringLiteral("%1: %2").arg(title, description));
        return;
    default:
        addEventLogLine(OnePass(tr("Ошибка при обновлении %1: %2 (%3)"), title, description, error), 1);
        // The position refused a part of the push: it does not take the configuration.
        if (m_pushedVersions.contains(item->hostId))
            failConfigUpdate(item, OnePass(QStringLiteral("%1 (%2)"), description, error));
        break;
    }
    // The upload ended with the error: its files are not sent any more.
    if (item->updaterState() == 0)
        removeUpdateFiles(item->hostId);
}

void MainWindow::trainerUpdater_prepareUpdateFiles(int hostId, uint customuiversion)
{
    DiagramItem* item = findDiagramItem(hostId);
    if (!item || !m_db)
        return;
    const QString title = item->title().simplified();
    QString error;
    const int newest = m_db->dbGetActualUIVersionNumber(hostId, error);
    if (!error.isEmpty()) {
        addEventLogLine(tr("Ошибка при получении версии UI для обновления '%1'!\n%2").arg(title, error), 1);
        return;
    }
    if ((newest & int(customuiversion)) == -1) {
        addEventLogLine(
            tr("Для '%1' ещё не было создано конфигурации. Произведите минимальную настройку объекта.").arg(title), 1);
        return;
    }
    ZURVTerminalConfigFilesInfo info;
    if (!prepareTerminalFiles(item, customuiversion, &info, &error)) {
        addEventLogLine(error, 1);
        return;
    }
    emit trainerUpdateFilesPrepared(info);
}

void MainWindow::trainerUpdater_updateTerminalConfig(int hostId, ZURVTerminalConfigFilesInfo filesInfo)
{
    DiagramItem* item = findDiagramItem(hostId);
    if (!item)
        return;
    startItemUpdate(item, filesInfo.uiversion, filesInfo.uifilename, filesInfo.sysversion, filesInfo.sysfilename,
                    filesInfo.voiceversion, filesInfo.voicefiles);
}
