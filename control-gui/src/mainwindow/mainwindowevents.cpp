// What the event list sets off around its lines: the alarm sound and its repetition, the alarm
// pop-up, raw printing of important lines and the blinking monitoring label.
#include "mainwindow.h"

#include "appstate.h"
#include "chalvomonitoring.h"
#include "cp3monitoringclient.h"
#include "csemonitoringstatusholder.h"
#include "mainwindowform.h"
#include "monitoringalerter.h"
#include "rawprinter.h"
#include "textformat.h"
#include "toolwindowfactory.h"

#include <QApplication>
#include <QAudio>
#include <QLabel>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

// Turns a monitoring status into a severity, where a smaller number is more urgent. Bit 0x08
// overrides the rest, so status 9 gives 254. Otherwise status 4 gives 0, status 1 gives 3, status
// 0 gives 5, and an unlisted value such as 5 gives 6. Alarms cover 0 to 3, so 254 and 6 stay
// silent.
int MainWindow::statusSeverity(int status)
{
    if (status & 0x08)
        return 254;
    switch (status) {
    case 0: return 5;
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    case 4: return 0;
    default: return 6;
    }
}

// Writes a line to the log and to the event panel, then decides about the pop-up and the printer.
// The panel reports whether it listed the line, and a line it didn't list wakes nobody.
void MainWindow::addEventLogLine(const QString& text, int severity, quint8 usage, qulonglong logId)
{
    if (!m_eventLog)
        return;
    logMessage(text);
    const EventLogPanel::Line line = m_eventLog->addLine(text, severity, usage, logId);
    // Severities 0 to 3 are important. The value 4, used for refused editor openings, and negative
    // values are not.
    const bool important = severity >= 0 && severity <= 3;
    if (line.listed && important) {
        emit screensaverCancelRequested();
        // The pop-up is meant for moments when a modal dialog or an editor is open and may cover
        // the event list. Severities 0 and 1 show its stronger form.
        if (alerterEnabled && m_alerter && (QApplication::activeModalWidget() || isEditorWindowOpen()))
            m_alerter->showAlarm(severity <= 1);
    }
    // Lines without a log number aren't printed. Printing doesn't depend on whether the panel
    // listed the line.
    if (eventPrintingEnabled && logId != EventLogPanel::NoLogId && important)
        printRawLine(line.text + QLatin1Char('\n'));
}

// Collects tool windows from the whole application by class name, so windows without a parent are
// found too. Hidden ones are included, which showEditorWindows depends on to bring them back.
QList<QWidget*> MainWindow::editorWindows() const
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isToolWindowClass(QLatin1String(w->metaObject()->className())))
            windows << w;
    return windows;
}

// Closes every tool window of a host and tells whether at least one agreed to close. Windows
// without a hostid property are passed over, because their invalid value would otherwise read as
// host 0.
bool MainWindow::closeHostWindows(int hostId)
{
    bool closed = false;
    for (QWidget* w : editorWindows()) {
        const QVariant id = w->property("hostid");
        // The close call stands first on purpose: with the operands swapped, the first success
        // would short-circuit the rest and leave the host's other windows open.
        if (id.isValid() && id.toInt() == hostId)
            closed = w->close() || closed;
    }
    return closed;
}

bool MainWindow::isEditorWindowOpen() const
{
    // Windows hidden on a journal page count as open as well.
    return !editorWindows().isEmpty();
}

bool MainWindow::showEditorWindows()
{
    const QList<QWidget*> windows = editorWindows();
    for (QWidget* w : windows)
        w->show();
    return !windows.isEmpty();
}

// With hideOnly the windows keep their contents and can be shown again. Otherwise they are asked
// to close. The result says that there were windows, not that each of them closed.
bool MainWindow::hideEditorWindows(bool hideOnly)
{
    const QList<QWidget*> windows = editorWindows();
    for (QWidget* w : windows) {
        if (hideOnly)
            w->hide();
        else
            w->close();
    }
    return !windows.isEmpty();
}

void MainWindow::mainTabs_currentChanged(int newTab)
{
    // An index of -1 means that no page is current, and it is treated like a journal page.
    const bool scheme = newTab != -1 && ui->mainTabs->widget(newTab) == ui->tbScheme;
    // The editors belong to the scheme page: hidden, not closed, on the journal pages.
    if (scheme) {
        showEditorWindows();
    } else {
        ui->pSystemElementProps->hide();
        hideEditorWindows(true);
    }
    m_createElementMenu->setEnabled(scheme);
    m_createElementMenu->menuAction()->setEnabled(scheme);
    m_powerMenu->setEnabled(scheme);
    m_powerMenu->menuAction()->setEnabled(scheme);
    ui->miSchemePrint->setEnabled(scheme);
    // The element menu needs a selected object in addition to the scheme page.
    const bool objects = scheme && !m_scene->selectedItems().isEmpty();
    m_elementMenu->setEnabled(objects);
    m_elementMenu->menuAction()->setEnabled(objects);
    // The toolbars are looked up by object name, and one that doesn't exist is skipped.
    for (const char* name : {"textToolBar", "optionsToolBar", "editToolBar", "colorToolBar", "pointerToolBar"})
        if (QToolBar* bar = findChild<QToolBar*>(QLatin1String(name)))
            bar->setEnabled(scheme);
}

// Hands a line to the printing thread, which is created with the first line, so the interface
// doesn't wait for the printer.
void MainWindow::printRawLine(const QString& text)
{
    if (eventPrinterName.isEmpty())
        return;
    if (!m_rawPrinter) {
        // The device is set just before the worker is created. While that worker exists, a
        // different eventPrinterName has no effect here; it is picked up after stopRawPrinter has
        // dropped the worker.
        RawPrinter::setPrintDevice(eventPrinterName);
        m_rawPrinter = new RawPrinter(this);
        m_rawPrinter->start(QThread::InheritPriority);
    }
    m_rawPrinter->enqueue(text.toUtf8());
}

void MainWindow::stopRawPrinter()
{
    if (!m_rawPrinter)
        return;
    m_rawPrinter->requestStop();
    m_rawPrinter->quit();
    // An idle worker leaves within 100 ms; one blocked on a printer that takes no bytes (offline,
    // a device nobody reads) would hold the exit for ever, so it is cancelled after a second. It
    // holds no lock of ours there: the queue is unlocked before any output.
    if (!m_rawPrinter->wait(1000))
        m_rawPrinter->terminate();
    // Returns at once if the thread has already ended. After terminate it is needed, because
    // termination may take effect later and a QThread must not be deleted while it is running.
    m_rawPrinter->wait();
    delete m_rawPrinter;
    // Lets printRawLine create a new worker for the next line.
    m_rawPrinter = nullptr;
}

// Converts the slider position, taken as a logarithmic loudness, to the linear volume the player
// expects. Position 0 gives 0, 50 gives about 15 and 100 gives 100. Dividing by a qreal avoids an
// integer division, which would give 0 for everything below 100.
int MainWindow::playerVolume() const
{
    const qreal linear = QAudio::convertVolume(ui->sliderAlarmVolume->value() / qreal(100), QAudio::LogarithmicVolumeScale,
                                               QAudio::LinearVolumeScale);
    return qRound(100 * linear);
}

// Plays a sound file, replacing the one before it. An empty path means silence and stops the
// player.
void MainWindow::playSound(const QString& path)
{
    // Nothing plays before the first sound: no player to stop.
    if (path.isEmpty() && !m_mediaPlayer)
        return;
    if (!m_mediaPlayer) {
        m_mediaPlayer = new QMediaPlayer(this, QMediaPlayer::LowLatency);
        m_mediaPlayer->setAudioRole(QAudio::NotificationRole);
        // The signal shares its name with the getter error(), so the overload has to be spelled
        // out. A sound that can't be played is logged and doesn't disturb the caller.
        connect(m_mediaPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
                [this](QMediaPlayer::Error error) {
                    const QString text = QStringLiteral("MediaPlayer error %1").arg(int(error));
                    logMessage(text);
                    qWarning().noquote() << text;
                },
                Qt::DirectConnection);
    }
    if (path.isEmpty()) {
        m_mediaPlayer->stop();
        return;
    }
    m_mediaPlayer->setMedia(QUrl::fromLocalFile(path));
    // Set at every start, since the slider may have moved before there was a player to receive the
    // change.
    m_mediaPlayer->setVolume(playerVolume());
    m_mediaPlayer->play();
}

QString MainWindow::soundFile(const QString& name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sounds/%1.wav").arg(name);
}

// Repeats the alarm sound for the severity that updateAlarmIndicator stored in the timer, and is
// also called by it directly for the first sound. A severity above 3 ends the repetition and hides
// the pop-up.
void MainWindow::onEventNotificationTimer_Timeout()
{
    const int s = m_eventNotificationTimer->property("severity").toInt();
    if (m_p3Client && s >= 0 && s <= 3 && ui->btAlarmSound->isChecked()) {
        playSound(soundFile(severityIconName(s, 0)));
    } else if (s > 3) {
        m_eventNotificationTimer->stop();
        if (m_alerter)
            m_alerter->hide();
        return;
    }
    // With the sound button off nothing was played above, and the timer has no reason to run on.
    if (!ui->btAlarmSound->isChecked())
        m_eventNotificationTimer->stop();
}

// Matches the alarm sound to the worst monitoring status. It may be called often: an unchanged
// severity returns early, so the running sound isn't started afresh.
void MainWindow::updateAlarmIndicator()
{
    if (!m_eventNotificationTimer)
        return;
    if (!ui->btAlarmSound->isChecked()) {
        m_eventNotificationTimer->stop();
        playSound(QString());
        // Storing the quiet value 5 makes the next comparison differ. If severity 1 still holds
        // when the button is switched on again, 1 is not 5 and the alarm starts at once.
        m_eventNotificationTimer->setProperty("severity", 5);
        return;
    }
    // Without a client or a status holder the severity stays 5, so a lost connection silences the
    // alarm.
    int s = 5;
    if (m_p3Client && m_p3Client->statusHolder())
        s = statusSeverity(m_p3Client->statusHolder()->worstStatus({}, false));
    if (s == m_eventNotificationTimer->property("severity").toInt())
        return;
    m_eventNotificationTimer->stop();
    // Must be stored before the handler is called below, as the handler takes the severity from
    // this property.
    m_eventNotificationTimer->setProperty("severity", s);
    if (s < 4) {
        // Sounds the alarm immediately. The timer alone would wait a whole interval before the
        // first sound.
        onEventNotificationTimer_Timeout();
        m_eventNotificationTimer->start();
    } else {
        playSound(QString());
        if (m_alerter)
            m_alerter->hide();
    }
}

void MainWindow::onMessageLogRefreshTimer_Timeout()
{
    ui->messageLog->scrollToBottom();
    // Lets the scrolling be drawn before the alarm is worked out, while network sockets are left
    // alone so that no new data is handled in the middle of this slot.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    updateAlarmIndicator();
}

void MainWindow::on_btAlarmSound_toggled(bool)
{
    updateAlarmIndicator();
}

void MainWindow::on_sliderAlarmVolume_valueChanged(int)
{
    // Before the first sound there is no player, and playSound takes the slider position itself
    // when it starts one.
    if (m_mediaPlayer)
        m_mediaPlayer->setVolume(playerVolume());
}

void MainWindow::on_btLastEvent_clicked()
{
    ui->mainTabs->setCurrentWidget(ui->tbLog);
}

// Tells whether the monitoring label should blink. After a lost connection updateMonitoringStatus
// leaves operation 255, state 255 and collector status 1, which makes all three conditions false,
// so a lost connection doesn't blink.
bool MainWindow::monitoringFlashReason() const
{
    return m_currentDbOperation != 255 || (m_dbStatus.state == 0 && (m_dbStatus.flags & 1))
        || (m_collectorStatus != 1 && m_collectorStatus != 2);
}

void MainWindow::monitoringFlashTimer()
{
    if (!m_monStatusLabel)
        return;
    // Each tick inverts the property while there is a reason. Once the reason is gone the next
    // tick sets it to false, so the label can't remain in its lit phase.
    const bool on = monitoringFlashReason() && !m_monStatusLabel->property("alerton").toBool();
    m_monStatusLabel->setProperty("alerton", on);
    // The look depends on a dynamic property, and Qt doesn't apply the style again by itself when
    // such a property changes.
    m_monStatusLabel->style()->polish(m_monStatusLabel);
    m_monStatusLabel->update();
}

// Shows whether the monitoring connection is up and, when it is down, discards the states that
// came through it.
void MainWindow::updateMonitoringStatus()
{
    const bool up = m_p3Client && m_p3Client->isConnected();
    if (m_monStatusLabel) {
        m_monStatusLabel->setText(tr("МОНИТОРИНГ\n%1").arg(up ? tr("ВКЛЮЧЕН") : tr("ВЫКЛЮЧЕН")));
        m_monStatusLabel->setProperty("online", up);
        m_monStatusLabel->style()->polish(m_monStatusLabel);
    }
    if (m_halvo)
        // The position itself works either way; the comment tells whether monitoring does.
        m_halvo->setOwnState(tr("Исправно"), up ? tr("Всё работоспособно") : tr("Мониторинг недоступен"));
    if (!up) {
        // Resets to values that give monitoringFlashReason no cause, so old database and collector
        // states don't keep the label blinking.
        m_dbStatus.state = 255;
        m_collectorStatus = 1;
        m_currentDbOperation = 255;
        updateDatabaseInfoWindow(false);
        if (m_monStatusLabel) {
            m_monStatusLabel->setProperty("regen", false);
            m_monStatusLabel->style()->polish(m_monStatusLabel);
        }
    }
    updateDatabaseInfoWindow(false);
}

void MainWindow::on_HalvoStatus()
{
    if (!m_halvo || !m_halvoStatusLabel)
        return;
    // 2: no automation server heard; 0: the deciding server is healthy; 1: it reports a fault.
    const int status = m_halvo->status();
    const QString state = status == 2 ? tr("НЕДОСТУПЕН") : status == 0 ? tr("НОРМА") : tr("НЕИСПРАВНОСТЬ");
    m_halvoStatusLabel->setText(tr("ХАЛВО\n%1").arg(state));
    // The line break makes the tooltip rich text, so the texts received from the peer are escaped
    // to appear literally and not as markup.
    m_halvoStatusLabel->setToolTip(status == 2 ? QString()
                                               : m_halvo->peerStates().toHtmlEscaped() + QStringLiteral("<br>")
                                                     + m_halvo->peerComments().toHtmlEscaped());
    // The style uses its own numbering: status 2 becomes 0, status 0 becomes 1 and status 1
    // becomes 2.
    m_halvoStatusLabel->setProperty("online", status == 2 ? 0 : status == 0 ? 1 : 2);
    m_halvoStatusLabel->style()->polish(m_halvoStatusLabel);
    m_halvoStatusLabel->update();
}

// Finds the counter buttons by the start of their object name and marks them for the style. The
// unique connection allows repeated calls without a click being handled twice.
void MainWindow::connectEventLogCounters()
{
    auto* counters = findChild<QWidget*>(QStringLiteral("pEventLogCounters"));
    if (!counters)
        return;
    for (QToolButton* button : counters->findChildren<QToolButton*>()) {
        if (!button->objectName().startsWith(QLatin1String("btEventCount")))
            continue;
        button->setProperty("eventcnt", true);
        // The buttons may have been styled before the property existed, so the old style is
        // removed and applied again.
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
        connect(button, &QToolButton::clicked, this, &MainWindow::eventLogCounter_clicked, Qt::UniqueConnection);
    }
}

// Moves the selection in the event table to the next line of the severity that the clicked counter
// stands for.
void MainWindow::eventLogCounter_clicked()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    auto* table = findChild<QTableView*>(QStringLiteral("tableEventLog"));
    if (!button || !table || !table->model())
        return;
    const QString name = button->objectName();
    // The severity comes from the button's object name, so renaming a button changes what it
    // finds. A name without any of the four words keeps 5.
    int severity = 5;
    if (name.contains(QLatin1String("Emergency")))
        severity = 0;
    else if (name.contains(QLatin1String("Error")))
        severity = 1;
    else if (name.contains(QLatin1String("Alarm")))
        severity = 2;
    else if (name.contains(QLatin1String("Warning")))
        severity = 3;
    // Column 1 is searched for a rank that runs opposite to severity: Emergency 4, Error 3, Alarm
    // 2, Warning 1 and 0 for the rest.
    const int wanted = severity <= 3 ? 4 - severity : 0;
    QAbstractItemModel* model = table->model();
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    // Starting one row below the current one makes repeated clicks walk through the matches. With
    // row 9 of 10 current, the start would be 10 and goes back to 0.
    int start = table->currentIndex().isValid() ? table->currentIndex().row() + 1 : 0;
    if (start >= rows)
        start = 0;
    // One hit is enough. The search wraps past the end, so a match above the start is found too,
    // and a sole match on the current row is found again.
    const QModelIndexList hits = model->match(model->index(start, 1), Qt::EditRole, wanted, 1,
                                              Qt::MatchExactly | Qt::MatchWrap);
    if (hits.isEmpty())
        return;
    const QModelIndex hit = hits.first();
    // Makes the hit the current row as well as the selected one, and the next click continues from
    // there.
    table->selectionModel()->setCurrentIndex(hit, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(hit, QAbstractItemView::PositionAtCenter);
    table->setFocus();
}
