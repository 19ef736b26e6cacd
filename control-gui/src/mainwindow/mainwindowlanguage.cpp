// The collector's resynchronisation reports and the system language change.
#include "mainwindow.h"

#include "appstate.h"
#include "controlsettings.h"
#include "cp3monitoringclient.h"
#include "eventlanguagedictionary.h"
#include "mainwindowform.h"
#include "textformat.h"

#include <QAction>
#include <QDateTime>
#include <QSettings>
#include <QTimer>

void MainWindow::onDB_ResyncStatus(P3Protocol::P3DBReSYNCStatus record)
{
    const int s = record.result;
    const int e = record.error;
    logMessage(tr("Мониторинг: ") + QStringLiteral("ResyncStatus: %1, err %2").arg(s).arg(e));
    QString text;
    switch (s) {
    case 0: text = QObject::tr("Операция выполняется"); break;
    case 1: text = QObject::tr("Операция поставлена в очередь"); break;
    case 2: text = QObject::tr("Ошибка выполнения операции"); break;
    case 3: text = QObject::tr("Операция завершена"); break;
    default: text = QString::number(s); break;
    }
    text = text.toLower();
    int severity = 4;
    if (s == 2) {
        QString error;
        switch (e) {
        case 0: error = QObject::tr("Ошибок нет"); break;
        case 1: error = QObject::tr("Ошибка в процессе подготовки данных"); break;
        case 2: error = QObject::tr("Коллектор находится в резерве"); break;
        case 3: error = QObject::tr("Резервирование отключено"); break;
        default: error = QString::number(e); break;
        }
        text += QStringLiteral(": ") + error.toLower();
        severity = 1;
    }
    addEventLogLine(tr("Синхронизация: ") + text, severity, 0, qulonglong(-1));
    ui->acMonitoringSync->setEnabled(s != 0);
}

void MainWindow::saveDatabaseOption(const QString& name, const QString& value, const QString& type)
{
    if (name == QLatin1String("LANGUAGE")) {
        m_languageChangeConfirmed = false;
        if (!m_p3Client)
            return;
        if (m_p3Client->isConnected())
            m_languageChangeRequested = true;
    }
    if (m_p3Client)
        m_p3Client->dbSaveOption(name, value, type);
}

void MainWindow::onDB_OptionsChanged(P3Protocol::P3DBOptions record)
{
    if (record.name != "LANGUAGE")
        return;
    QByteArray value = record.value;
    const int zero = value.indexOf('\0');
    if (zero >= 0)
        value.truncate(zero);
    const QString lang = QString::fromUtf8(value).left(2).toLower();
    setMainSetting(QStringLiteral("MAIN/Lang"), lang);
    if (m_eventTexts)
        m_eventTexts->reload();
    addEventLogLine(tr("Системный язык изменен. Требуется перезапуск графического интерфейса."), 4, 0, qulonglong(-1));
    m_languageChangeConfirmed = true;
    if (!m_languageChangeRequested
        && askQuestion(tr("<b>Системный язык изменен.</b>"),
                       tr("Требуется&nbsp;перезапуск&nbsp;графического&nbsp;интерфейса.<br>Продолжить?"), this))
        QTimer::singleShot(100, this, &MainWindow::restartApplication);
}

void MainWindow::restartAfterLanguageChange()
{
    if (!m_p3Client || !m_p3Client->isConnected()) {
        restartApplication();
        return;
    }
    showSplash(tr("Ожидание Системы Мониторинга...."));
    const qint64 shownAt = QDateTime::currentMSecsSinceEpoch();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer, shownAt] {
        if (!m_languageChangeConfirmed && QDateTime::currentMSecsSinceEpoch() - shownAt <= 120000)
            return;
        timer->stop();
        timer->deleteLater();
        hideSplash();
        restartApplication();
    });
    timer->start(500);
}

void MainWindow::restartApplication()
{
    ui->acPowerRestartApp->trigger();
}
