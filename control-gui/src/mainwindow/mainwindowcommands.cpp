// Commands of the element menu that act on the element itself: restart, shutdown, address
// change, wake-on-LAN, all terminals on or off, maintenance asked by the prober; and the
// terminal link state of the operator positions' items.
#include "mainwindow.h"

#include "log/onepassargs.h"

#include "actionrecord.h"
#include "appstate.h"
#include "controlsettings.h"
#include "cp3monitoringclient.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "mainwindowform.h"
#include "scriptrunner.h"
#include "zurvdatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

namespace {

bool isTerminalItem(const DiagramItem* item)
{
    return item->iconKind == 1 || item->iconKind == 16;
}

bool isActive(const DiagramItem* item)
{
    return !item->notInDatabase && item->updaterConnected;
}

QList<DiagramItem*> elementItems(const QGraphicsScene* scene)
{
    QList<DiagramItem*> items;
    for (QGraphicsItem* item : scene->items(Qt::DescendingOrder))
        if (item->type() == DiagramItem::Type)
            items << static_cast<DiagramItem*>(item);
    return items;
}

// The question before a command that ends controllers' work: Yes, No and Cancel, with No the
// default so that a stray Enter sends nothing. The text may hold element titles: plain text.
bool confirmedByUser(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, parent->windowTitle(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("MainWindow", "Да"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("MainWindow", "Нет"));
    box.button(QMessageBox::Cancel)->setText(QCoreApplication::translate("MainWindow", "Отмена"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool MainWindow::isWakeOnLanMac(const QString& mac)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return pattern.match(mac).hasMatch();
}

bool MainWindow::isValidIpAddress(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                       "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

void MainWindow::setupElementCommands()
{
    for (QAction* action : {m_rebootComputeAction, m_rebootServiceAction, m_rebootGuiAction, m_shutdownComputeAction,
                            m_manualAddressAction})
        connect(action, &QAction::triggered, this, &MainWindow::rebootItem);
    connect(m_rebootIpMenu, &QMenu::aboutToShow, this, &MainWindow::rebootMenuIpAboutToShow);
    connect(m_toolsMenu, &QMenu::aboutToShow, this, &MainWindow::sceneMenuAboutToShow);
    connect(m_elementMenu, &QMenu::aboutToShow, this, &MainWindow::itemMenuAboutToShow);
    connect(m_roleMenu, &QMenu::aboutToShow, this, &MainWindow::roleMenuAboutToShow);
    connect(m_reserveMenu, &QMenu::aboutToShow, this, &MainWindow::reserveMenuAboutToShow);
    connect(m_referMenu, &QMenu::aboutToShow, this, &MainWindow::referMenuAboutToShow);
    connect(m_geoAreaMenu, &QMenu::aboutToShow, this, &MainWindow::geoitemMenuAboutToShow);
    connect(m_textMenu, &QMenu::aboutToShow, this, &MainWindow::textitemMenuAboutToShow);
    connect(m_linkMenu, &QMenu::aboutToShow, this, &MainWindow::arrowitemMenuAboutToShow);
    connect(ui->mainTabs, &QTabWidget::currentChanged, this, &MainWindow::mainTabs_currentChanged);
    for (QAction* action : {m_updateConfigAction, m_updateNoConfirmAction, m_updateTrainerAction})
        connect(action, &QAction::triggered, this, &MainWindow::updateItem);
    connect(m_powerOnAction, &QAction::triggered, this, &MainWindow::poweronItem);
    connect(m_powerOnAllAction, &QAction::triggered, this, &MainWindow::poweronTerminalsGlobal);
    connect(m_powerOffAllAction, &QAction::triggered, this, &MainWindow::poweronTerminalsGlobal);
    connect(m_scene, &DiagramScene::itemRemoteAddressChanged, this, &MainWindow::itemRemoteAddressChanged);
    connect(m_scene, &DiagramScene::itemUpdaterConnected, this, &MainWindow::itemUpdaterConnected);
    connect(m_scene, &DiagramScene::itemUpdaterDisconnected, this, &MainWindow::itemUpdaterDisconnected);
    connect(m_scene, &DiagramScene::itemUpdaterReceivedVersionInfo, this,
            &MainWindow::itemUpdaterReceivedVersionInfo);
    // Errors of every terminal's link reach the event list, an update running or not.
    connect(m_scene, &DiagramScene::itemUpdaterError, this, &MainWindow::itemUpdaterError);
}

void MainWindow::itemUpdaterConnected(DiagramItem* item)
{
    updateAlarmIndicator();
    // The commands of a selected position follow its link.
    if (item && item->isSelected())
        applyElementCommandRules(false);
}

void MainWindow::itemUpdaterDisconnected(DiagramItem* item, bool)
{
    updateAlarmIndicator();
    if (item && item->isSelected())
        applyElementCommandRules(false);
}

void MainWindow::itemUpdaterReceivedVersionInfo(DiagramItem* item)
{
    if (item && checkConfigApplied(item))
        return;
    checkIfTerminalUpdateNeeded(item);
}

void MainWindow::rebootItem()
{
    DiagramItem* item = singleSelectedElement();
    auto* action = qobject_cast<QAction*>(sender());
    if (!item || !action)
        return;
    const QString title = item->title().simplified();
    const bool fromIpMenu = action->parent() == m_rebootIpMenu;
    if (action != m_manualAddressAction && !fromIpMenu) {
        item->sendRebootRequest(quint8(action->data().toUInt()), QString());
        if (action == m_shutdownComputeAction)
            logAction(item->hostId, ActionRecord::make(QStringLiteral("316"),
                                                       {title, item->address(), currentUserName, QString::number(currentUserId)}));
        else
            logAction(item->hostId, ActionRecord::make(QStringLiteral("301"),
                                                       {action->text().simplified().toLower(), title, item->address(),
                                                        currentUserName, QString::number(currentUserId)}));
        return;
    }

    auto* dialog = new QInputDialog(this);
    dialog->setWindowTitle(tr("Смена IP адреса"));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(tr("Введите новый IP адрес вычислительного модуля."));
    dialog->setOkButtonText(tr("OK"));
    dialog->setCancelButtonText(tr("Отмена"));
    dialog->resize(500, dialog->height());
    dialog->setTextValue(fromIpMenu ? action->data().toString() : QString());
    for (;;) {
        if (dialog->exec() != QDialog::Accepted) {
            dialog->deleteLater();
            return;
        }
        const QString address = dialog->textValue();
        if (!isValidIpAddress(address)) {
            QMessageBox::critical(this, windowTitle(), tr("Введен некорректный IP адрес."));
            continue;
        }
        DiagramItem* holder = nullptr;
        for (DiagramItem* other : elementItems(m_scene))
            if (isActive(other) && other->address() == address) {
                holder = other;
                break;
            }
        if (holder) {
            QMessageBox box(QMessageBox::Critical, windowTitle(),
                            tr("В системе уже есть активный объект с заданным IP адресом: %1")
                                .arg(holder->title().simplified()),
                            QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            continue;
        }
        item->requestAddressChange(address);
        logAction(item->hostId, ActionRecord::make(QStringLiteral("302"), {title, item->address(), address, currentUserName,
                                                                           QString::number(currentUserId)}));
        if (m_p3Client)
            m_p3Client->sendElementOperation(item->hostId, 5);
        dialog->deleteLater();
        return;
    }
}

void MainWindow::rebootMenuIpAboutToShow()
{
    // Clearing deletes the entries the menu owns; the manual entry belongs to the window.
    m_rebootIpMenu->clear();
    DiagramItem* selected = nullptr;
    for (QGraphicsItem* item : m_scene->selectedItems())
        if (item->type() == DiagramItem::Type) {
            selected = static_cast<DiagramItem*>(item);
            break;
        }
    if (!selected)
        return;
    m_rebootIpMenu->addAction(m_manualAddressAction);
    m_rebootIpMenu->addSeparator();
    m_rebootIpMenu->addAction(tr("Использовать адрес одного из терминалов"))->setEnabled(false);
    for (DiagramItem* item : elementItems(m_scene)) {
        if (item == selected || !isTerminalItem(item) || isActive(item) || (trainerEnabled && item->techStatus == 1))
            continue;
        DiagramItem sample(item->iconKind);
        auto* entry = new QAction(QIcon(sample.image()), item->title(), m_rebootIpMenu);
        entry->setData(item->address());
        entry->setStatusTip(tr("Сменить адрес на %1").arg(item->address()));
        connect(entry, &QAction::triggered, this, &MainWindow::rebootItem);
        m_rebootIpMenu->addAction(entry);
    }
}

void MainWindow::itemRemoteAddressChanged(DiagramItem* item)
{
    if (!item->requestedAddress.isEmpty()) {
        item->reconnectUpdater();
        if (m_p3Client)
            m_p3Client->sendElementOperation(item->hostId, 2);
        for (DiagramItem* other : elementItems(m_scene)) {
            if (other->address() == item->requestedAddress) {
                other->reconnectUpdater();
                if (m_p3Client)
                    m_p3Client->sendElementOperation(other->hostId, 2);
                break;
            }
        }
    }
    reloadMonitoringData(true);
    QTimer::singleShot(500, this, qOverload<>(&MainWindow::checkIfDeviceConfigUpdateNeeded));
}

ScriptRunner* MainWindow::startHelperProcess(const QString& program, const QStringList& arguments)
{
    auto* runner = new ScriptRunner(program, arguments, QString(), this);
    const QString command = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    connect(runner, &ScriptRunner::scriptStarted, this,
            [this, command] { logMessage(QStringLiteral("executeProcess(%1) scriptStarted").arg(command)); });
    connect(runner, qOverload<int, QProcess::ExitStatus>(&ScriptRunner::scriptFinished), this,
            [this, command, runner](int code, QProcess::ExitStatus status) {
                logMessage(OnePass(QStringLiteral("executeProcess(%1) scriptFinished, code %2, status %3"), command,
                                   code, int(status)));
                runner->deleteLater();
            });
    connect(runner, &ScriptRunner::scriptError, this, [this, command](QProcess::ProcessError error) {
        logMessage(OnePass(QStringLiteral("executeProcess(%1) scriptError: %2"), command, int(error)));
    });
    const auto output = [this, command](const QString& data) {
        logMessage(QStringLiteral("executeProcess(%1): %2").arg(command, data));
    };
    connect(runner, &ScriptRunner::outputDataAvailable, this, output);
    connect(runner, &ScriptRunner::errorDataAvailable, this, output);
    runner->start();
    return runner;
}

bool MainWindow::wakeItem(DiagramItem* item)
{
    QStringList sent;
    for (const QString& mac : item->macAddresses()) {
        // Only a plain MAC reaches the command line: anything else could be read as an option.
        if (!isWakeOnLanMac(mac)) {
            addEventLogLine(tr("Некорректный MAC адрес объекта '%1': %2")
                                .arg(item->title().simplified(), mac),
                            1);
            continue;
        }
        startHelperProcess(sudoProgram(), {etherWakeProgram(), QStringLiteral("-i"), wakeOnLanInterface(),
                                           QStringLiteral("-b"), mac});
        sent << mac;
    }
    if (sent.isEmpty())
        return false;
    logAction(item->hostId, ActionRecord::make(QStringLiteral("329"), {item->title().simplified(), item->address(),
                                                                       sent.join(QLatin1Char(' ')), currentUserName,
                                                                       QString::number(currentUserId)}));
    return true;
}

void MainWindow::poweronItem()
{
    if (DiagramItem* item = singleSelectedElement())
        wakeItem(item);
}

void MainWindow::poweronTerminalsGlobal()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (!confirmedByUser(this, action->statusTip() + QLatin1Char('?')))
        return;
    for (DiagramItem* item : elementItems(m_scene)) {
        if (!isTerminalItem(item))
            continue;
        if (action == m_powerOnAllAction) {
            if (!item->updaterConnected)
                wakeItem(item);
        } else if (item->updaterConnected) {
            item->sendRebootRequest(quint8(m_shutdownComputeAction->data().toUInt()), QString());
            logAction(item->hostId, ActionRecord::make(QStringLiteral("316"), {item->title().simplified(),
                                                                               item->address(), currentUserName,
                                                                               QString::number(currentUserId)}));
        }
    }
}

void MainWindow::setMaintenanceFromProber(int hostId, bool is_on)
{
    DiagramItem* item = findDiagramItem(hostId);
    const int state = is_on ? 1 : 0;
    if (!item || item->techStatus == state)
        return;
    QString error;
    if (m_db && m_db->dbSetElementTechStatus(hostId, state, error))
        applyMaintenance(item, state);
    updateAlarmIndicator();
}

void MainWindow::applyMaintenance(DiagramItem* item, int state)
{
    logAction(item->hostId, ActionRecord::make(state == 1 ? QStringLiteral("331") : QStringLiteral("332"),
                                               {item->title().simplified(), item->address(), currentUserName,
                                                QString::number(currentUserId)}));
    item->setTechStatus(state);
    item->sendRebootRequest(7, state == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    if (state == 0)
        checkIfTerminalUpdateNeeded(item);
    if (m_p3Client)
        m_p3Client->sendElementOperation(item->hostId, 2);
}
