// The main window's side of the P1 link: status events, network and power indicators,
// the configuration update and the loss of the link.
#include "mainwindow/terminalmain.h"

#include "log/onepassargs.h"
#include "protocols/p1/p1eventlog.h"

#include "alarms/alarmerincoming.h"
#include "alarms/emergencymenu.h"
#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "core/p1/terminalp1processor.h"
#include "transport/qtpktclienttransport.h"
#include "core/statustexts.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "dialer/dialer.h"
#include "dialer/pttpanel.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatormanager.h"
#include "operators/reservemanager.h"
#include "radio/selcaller.h"
#include "radio/shortdoc.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

using TerminalP1Namespace::TerminalP1Processor;

namespace {

bool networkUp(quint8 flags)
{
    return (flags & 0x03) == 0x03;
}

QString networkIcon(bool up)
{
    return QStringLiteral(":/images/network/network-%1.png").arg(up ? QStringLiteral("on") : QStringLiteral("off"));
}

} // namespace

void TerminalMain::createP1Processor()
{
    stopP1Processor(0);
    writeLog(QStringLiteral("Creating P1 processor"), 8);
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString address = settings.value(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:37000")).toString();
    m_p1 = new TerminalP1Processor(nullptr, address);
    // Shorter for tests that stop the program until its server drops it.
    bool ok = false;
    const int pingTimeout = settings.value(QStringLiteral("Debug/PingTimeout"), TerminalP1Processor::DefaultPingTimeoutMs).toInt(&ok);
    if (ok && pingTimeout >= 3000 && pingTimeout <= 65534)
        m_p1->pingTimeoutMs = pingTimeout;
    else
        writeLog(OnePass(QStringLiteral("Debug/PingTimeout %1 is not a time-out of 3000 to 65534 ms, %2 ms taken"),
                         settings.value(QStringLiteral("Debug/PingTimeout")).toString(),
                         TerminalP1Processor::DefaultPingTimeoutMs),
                 0);
    // The client stores the form where the reader looks for it: "<program>/config/terminalgui.ui".
    m_p1->setProgramDirectory(QFileInfo(QFileInfo(uiConfigFilePath).absolutePath()).absolutePath());
    connect(m_p1, &TerminalP1Processor::logMsg, this, &TerminalMain::P1LogEvent);
    connect(m_p1, &TerminalP1Processor::guireloadpending, this, &TerminalMain::P1GuiReloadPendingEvent);
    connect(m_p1, &TerminalP1Processor::guireloadrequired, this, &TerminalMain::P1GuiReloadRequiredEvent);
    connect(m_p1, &TerminalP1Processor::guireloadfailed, this, &TerminalMain::P1GuiReloadFailedEvent);
    m_p1->formRefusal = [this](const QByteArray& form) { return formLoaderRefusal(form); };
    connect(m_p1, &TerminalP1Processor::updateProgressed, this, [this] {
        if (m_updateLimitTimer->isActive())
            m_updateLimitTimer->start(updateLimitMs);
    });
    connect(m_p1, &TerminalP1Processor::netDisconnected, this, &TerminalMain::P1NetDisconnected);
    connect(m_p1, &TerminalP1Processor::p1Error, this, &TerminalMain::P1Error);
    connect(m_p1, &TerminalP1Processor::p1AddressStatus, this, &TerminalMain::P1AddressStatus);
    connect(m_p1, &TerminalP1Processor::p1NetworkStatus, this, &TerminalMain::P1NetworkStatus);
    connect(m_p1, &TerminalP1Processor::p1SessionStatus, this, &TerminalMain::P1SessionStatus);
    connect(m_p1, &TerminalP1Processor::p1SessionInfo, this, &TerminalMain::P1SessionInfo);
    connect(m_p1, &TerminalP1Processor::p1GuiStatus, this, &TerminalMain::P1GuiStatus);
    connect(m_p1, &TerminalP1Processor::p1DevCtlStatus, this, &TerminalMain::P1DevCtlStatus);
    connect(m_p1, &TerminalP1Processor::p1DevCtlInfo, this, &TerminalMain::P1DevCtlInfo);
    setGuiLoading(true);
}

void TerminalMain::startP1Processor(bool fullRestart)
{
    if (!m_p1)
        return;
    writeLog(QStringLiteral("Starting P1 processor"), 8);
    m_p1->start(fullRestart);
}

void TerminalMain::stopP1Processor(int farewell)
{
    if (!m_p1)
        return;
    writeLog(QStringLiteral("Stopping P1 processor"), 8);
    if (farewell) {
        // The server is to see the position without an operator before the link goes, and no
        // longer forwarding: no program is left here to refer its calls.
        m_p1->operatorStatusText.clear();
        m_p1->referText.clear();
        m_p1->referAddress.clear();
        m_p1->sendPing(QStringLiteral("-"));
        if (m_p1->transport)
            m_p1->transport->flush();
    }
    m_p1->reportDisconnect = false;
    m_p1->stop();
    delete m_p1;
    m_p1 = nullptr;
}

void TerminalMain::P1LogEvent(int LogLevel, QString msg)
{
    Q_UNUSED(LogLevel)
    writeLog(QStringLiteral("P1 ") + msg, 8);
}

void TerminalMain::P1GuiReloadPendingEvent()
{
    writeLog(QStringLiteral("CONFIG: New configuration available, update mode is %1")
                 .arg(m_manualUpdate ? QStringLiteral("MANUAL") : QStringLiteral("AUTO")),
             8);
    if (m_manualUpdate && !m_forcedUpdate) {
        // With authentication on and nobody logged in there is nobody to ask.
        const bool nobodyToAsk = operatorManager && operatorManager->authSupport &&
                                 !operatorManager->operators().isEmpty() && operatorManager->currentId <= 0;
        if (!nobodyToAsk) {
            ui->btConfigUpdate->show();
            m_configTimer->start();
            restartIdleDetector();
            return;
        }
    }
    P1GuiReloadPendingEvent_Proceed();
}

void TerminalMain::configStartManualUpdate()
{
    if (ui->btConfigUpdate->isHidden())
        return;
    writeLog(QStringLiteral("CONFIG: New configuration available, MANUAL configuration update started..."), 8);
    P1GuiReloadPendingEvent_Proceed();
}

void TerminalMain::P1GuiReloadPendingEvent_Proceed()
{
    writeLog(QStringLiteral("CONFIG: New configuration available, setting GUI not ready, preparing to receive..."), 8);
    restartIdleDetector();
    m_forcedUpdate = false;
    m_configTimer->stop();
    ui->btConfigUpdate->hide();
    // From here the update ends in a reload: of the new form, or of the old one when it fails.
    m_formAwaited = true;
    m_updateLimitTimer->start(updateLimitMs);
    setGuiLoading(true);
    setTerminalLock(true);
    m_chanManager->setShutdownInProgress(true);
    m_pendingBssTimer->stop();
    m_radioStatesTimer->stop();
    m_indirectAlertTimer->stop();
    hideSubwindows();
    ui->btAlarmIn->hide();
    ui->btAlarmInLarge->hide();
    replayToggled(ui->btToolbarSwitcher);
    ui->btToolbarSwitcher->setEnabled(true);
    writeLog(QStringLiteral("CONFIG: Deactivating all file channels..."), 8);
    deactivateFileChannels();
    m_chanManager->deactivateShortdocPlayer();
    writeLog(QStringLiteral("CONFIG: Deactivating all radio power switches..."), 8);
    deactivateRadioChannels();
    // Calls end before the devices go, as on a role switch: the server applies the new
    // set-up only once the devices are down, and a call must not outlive its panel.
    deactivateGgs();
    writeLog(QStringLiteral("CONFIG: Deactivating all vexa channels..."), 8);
    m_vexaDevicesTimer->stop();
    deactivateVexaChannels();
    m_shutdownWaitStart = QDateTime::currentMSecsSinceEpoch();
    m_vexaShutdownTimer->start(200);
}

void TerminalMain::P1GuiReloadFailedEvent(const QString& reason)
{
    m_updateLimitTimer->stop();
    // Without the link the position stays locked: the next link fetches the form again.
    if (!m_p1 || !m_p1->linkUp()) {
        writeLog(QStringLiteral("CONFIG: Configuration update failed (%1), waiting for the link").arg(reason), 0);
        return;
    }
    if (!m_formAwaited) {
        // Nothing was taken down for it (a form fetched outside an update): the panel goes on
        // serving as it is, and an update waiting for the operator still waits.
        writeLog(QStringLiteral("CONFIG: Configuration update failed (%1), the configuration in use stays").arg(reason), 0);
        return;
    }
    // As before the update: nothing pending, the update key hidden and still.
    m_p1->reloadPending = false;
    m_configTimer->stop();
    ui->btConfigUpdate->hide();
    setPropertyAndPolish(ui->btConfigUpdate, "alarmOn", false);
    writeLog(QStringLiteral("CONFIG: Configuration update failed (%1), reloading the configuration kept").arg(reason), 0);
    // The reload of the file kept brings back what the update took down (calls, radios,
    // devices, the lock) as after any update.
    P1GuiReloadRequiredEvent();
}

void TerminalMain::deactivateFileChannels()
{
    for (const QPointer<TerminalChannel>& channel : guardedChannels(m_chanManager->channelList())) {
        if (!channel || channel->kind != 4)
            continue;
        writeLog(QStringLiteral("CONFIG: Deactivating file channel %1 %2")
                     .arg(channel->channelId)
                     .arg(channel->calledAddress(false, 0, false)),
                 8);
        m_chanManager->deactivateChannel(channel, 16, false, 0);
    }
    yieldToSessions();
}

void TerminalMain::deactivateRadioChannels()
{
    for (TerminalChannel* channel : m_chanManager->channelList()) {
        if (!(channel->kind == 1 || channel->kind == 6 || channel->kind == 7) || channel->logicState() != ZURV::LogicS)
            continue;
        writeLog(QStringLiteral("CONFIG: Deactivating radio channel %1").arg(channel->channelId), 8);
        m_chanManager->deactivateChannel(channel, 16, false, 0);
    }
}

void TerminalMain::deactivateVexaChannels()
{
    for (const QPointer<TerminalChannel>& channel : guardedChannels(m_chanManager->deviceChannels(false))) {
        if (!channel)
            continue;
        if (channel->logicState() != ZURV::LogicS && channel->lastStatus.sigStatus == P1Protocol::CS_NONE)
            continue;
        writeLog(QStringLiteral("CONFIG: Deactivating vexa channel %1 %2")
                     .arg(channel->channelId)
                     .arg(channel->calledAddress(false, 0, false)),
                 8);
        m_chanManager->deactivateChannel(channel, 16, false, 0);
    }
    yieldToSessions();
}

QList<TerminalChannel*> TerminalMain::deviceChannelsStillUp() const
{
    QList<TerminalChannel*> up;
    for (TerminalChannel* channel : m_chanManager->deviceChannels(false)) {
        const int state = channel->logicState();
        if (state != 0 && state != 2)
            up << channel;
    }
    return up;
}

void TerminalMain::vexaDevicesShutdownTimer()
{
    m_vexaShutdownTimer->stop();
    writeLog(QStringLiteral("CONFIG: Checking for all vexa channels down..."), 8);
    const QList<TerminalChannel*> up = deviceChannelsStillUp();
    if (!up.isEmpty()) {
        // A channel that never goes down must not keep the position locked for ever.
        const qint64 waited = QDateTime::currentMSecsSinceEpoch() - m_shutdownWaitStart;
        if (m_shutdownWaitStart == 0 || waited < deviceShutdownLimitMs) {
            m_vexaShutdownTimer->start(200);
            return;
        }
        QStringList names;
        for (TerminalChannel* channel : up)
            names << QStringLiteral("%1 %2").arg(channel->channelId).arg(channel->calledAddress(false, 0, false));
        writeLog(QStringLiteral("CONFIG: vexa channels still up after %1 ms, proceeding anyway: %2")
                     .arg(waited)
                     .arg(names.join(QStringLiteral(", "))),
                 0);
    } else {
        writeLog(QStringLiteral("CONFIG: All vexa channels down. Proceeding with configuration update..."), 8);
    }
    m_shutdownWaitStart = 0;
    if (m_p1)
        m_p1->applyPendingSetup();
}

void TerminalMain::P1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec)
{
    const QString refer = utf8TextFromZeroPadded(rec.text);
    const QString desc = utf8TextFromZeroPadded(rec.text2);
    writeLog(QStringLiteral("< P1GuiStatus: c=%1 status=%2 refer=%3 desc=%4").arg(cmdID).arg(rec.kind).arg(refer, desc), 8);
    // Both windows read the server's argument (role, passive "1", language, maintenance "1") from
    // the first text, where the server puts it (it leaves the second out), and the refer state
    // from the second; reading them the other way round, the conference console would restart
    // at every role command.
    switch (rec.kind) {
    case 0:
        if (refer.isEmpty())
            restartApp();
        else if (roleNames.contains(refer) && refer != currentRoleName)
            roleSelected(refer, true);
        break;
    case 1:
        close();
        break;
    case 2: {
        const QString state = desc == QLatin1String("-") ? QString() : desc;
        m_chanManager->saveReferSnapshot();
        // A refer group being put together on the panel ends: the control position's state wins.
        setReferGroupMode(0);
        m_chanManager->setReferState(state);
        ui->btRefer->setChecked(!m_chanManager->referAddress.isEmpty());
        if (desc == QLatin1String("-"))
            m_chanManager->restoreReferBackup();
        else if (desc.isEmpty())
            m_chanManager->clearReferBackup();
        break;
    }
    case 3:
        writeLog(QStringLiteral("CONFIG: MANUAL configuration update forced on Control cmd..."), 8);
        if (!ui->btConfigUpdate->isHidden())
            configStartManualUpdate();
        else
            m_forcedUpdate = true;
        break;
    case 4:
        setTerminalPassiveMode(refer == QLatin1String("1") ? 1 : 0, false);
        break;
    case 5:
        switchLanguage(refer, true);
        break;
    case 6:
        setMaintenanceMode(refer == QLatin1String("1"));
        break;
    default:
        break;
    }
}

void TerminalMain::P1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec)
{
    writeLog(OnePass(QStringLiteral("< P1NetworkStatus: c=%1, name='%2', mac=%3, flags=%4"), cmdID,
                     utf8TextFromZeroPadded(rec.name), utf8TextFromZeroPadded(rec.hwAddress), rec.flags),
             8);
    applyNetworkStatus(rec);
}

void TerminalMain::applyNetworkStatus(const P1Protocol::P1MSGNetworkStatus& rec)
{
    writeLog(QStringLiteral("CONFIG: network status changed..."), 8);
    // The texts end at their first zero byte: a server that sends them zero-terminated clears
    // the indication with a record of two bare zeros.
    const QString name = utf8TextFromZeroPadded(rec.name);
    const QString mac = utf8TextFromZeroPadded(rec.hwAddress);
    if (rec.flags == 0 && mac.isEmpty() && name.isEmpty()) {
        clearNetworkStatus(true);
        writeLog(QStringLiteral("CONFIG: network status cleared"), 8);
        return;
    }
    clearNetworkStatus(false);
    bool changed = false;
    int index = -1;
    for (int i = 0; i < m_networks.size(); ++i)
        if (sameNetwork(m_networks.at(i), rec))
            index = i;
    if (index >= 0) {
        P1Protocol::P1MSGNetworkStatus& entry = m_networks[index];
        const bool wasUp = networkUp(entry.flags);
        entry.flags = rec.flags;
        entry.hwAddress = rec.hwAddress;
        entry.name = rec.name;
        changed = wasUp != networkUp(rec.flags);
        for (QAction* action : ui->btNetworkStatus->actions()) {
            if (action->data().toString() != QStringLiteral("i%1").arg(index))
                continue;
            action->setText(QStringLiteral("%1 (%2)").arg(name, mac));
            action->setIcon(QIcon(networkIcon(networkUp(rec.flags))));
        }
    } else {
        m_networks << rec;
        auto* action = new QAction(QIcon(networkIcon(networkUp(rec.flags))), QStringLiteral("%1 (%2)").arg(name, mac), this);
        action->setData(QStringLiteral("i%1").arg(m_networks.size() - 1));
        ui->btNetworkStatus->addAction(action);
    }
    bool allDown = true;
    for (const auto& entry : qAsConst(m_networks))
        if (networkUp(entry.flags))
            allDown = false;

    // A tool button's size hint ignores a layout on it: the width is set for the labels.
    auto* layout = new QHBoxLayout(ui->btNetworkStatus);
    layout->setSpacing(0);
    layout->setContentsMargins(2, 0, 2, 0);
    const int count = m_networks.size();
    ui->btNetworkStatus->setFixedWidth(count < 3 ? 60 : 26 * count);
    for (const auto& entry : qAsConst(m_networks)) {
        auto* label = new QLabel(ui->btNetworkStatus);
        label->setProperty("net_indicator", true);
        label->setProperty("net_status", networkUp(entry.flags) ? QStringLiteral("on") : QStringLiteral("off"));
        label->setFixedSize(24, 24);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(tr("Интерфейс: %1\nMAC: %2")
                              .arg(utf8TextFromZeroPadded(entry.name),
                                   utf8TextFromZeroPadded(entry.hwAddress)));
        layout->addWidget(label);
    }
    ui->btNetworkStatus->adjustSize();
    if (!changed)
        return;
    restartIdleDetector();
    if (!reserveManager)
        return;
    if (allDown) {
        if (reserveManager->networkUp) {
            reserveManager->networkUp = false;
            reserveManager->dropPeers();
        }
    } else {
        if (reserveManager->networkUp)
            return;
        reserveManager->networkUp = true;
    }
    const int status = m_p1 ? m_p1->passiveStatus : 2;
    if (reserveManager->isConfigured() && (allDown || status == 2)) {
        // A position in maintenance stays passive: the line names the status it really takes.
        const int next = automaticReserveStatus(2);
        writeLog(QStringLiteral("CONFIG: all networks %1down, reserve status %2 -> %3")
                     .arg(allDown ? QString() : QStringLiteral("not "), reserveStatusName(status), reserveStatusName(next)),
                 8);
        setTerminalPassiveMode(next, true);
    }
}

bool TerminalMain::sameNetwork(const P1Protocol::P1MSGNetworkStatus& known, const P1Protocol::P1MSGNetworkStatus& rec) const
{
    return known.name == rec.name;
}

void TerminalMain::clearNetworkStatus(bool clearList)
{
    if (QLayout* layout = ui->btNetworkStatus->layout()) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        delete layout;
    }
    if (!clearList)
        return;
    m_networks.clear();
    const QList<QAction*> actions = ui->btNetworkStatus->actions();
    for (int i = actions.size() - 1; i >= 0; --i) {
        ui->btNetworkStatus->removeAction(actions.at(i));
        delete actions.at(i);
    }
}

void TerminalMain::showAuxPowerStatus(P1Protocol::P1Mode mode)
{
    if (mode > 3)
        mode = 0;
    ui->lPowerStatus->setPixmap(QPixmap(QStringLiteral(":/images/power/power2_%1.png").arg(mode)));
    ui->lPowerStatus->setVisible(mode != 0);
}

void TerminalMain::P1NetDisconnected()
{
    m_formAwaited = true;
    ConferenceManager::instance()->reset();
    connectionLost();
    clearNetworkStatus(true);
    showAuxPowerStatus(0);
    // The devices' states are unknown without the link: their indicators go with the channels.
    clearVexaDeviceIndicators();
    detachToolWindows();
    dialerFunctionCodeEntered(0);
    ui->btAlarmIn->hide();
    ui->btAlarmInLarge->hide();
    m_chanManager->init(true);
    reloadUi(1);
    // The conference room must not offer the channels just deleted.
    reloadConferenceRoomSources();
    if (!ui->btToolbarSwitcher->isEnabled()) {
        replayToggled(ui->btToolbarSwitcher);
        ui->btToolbarSwitcher->setEnabled(true);
    }
    refreshToolFunctions();
    setTerminalLock(true);
}

void TerminalMain::P1Error(uint cmdID, uint errorCode, QString errorMsg)
{
    writeLog(P1Protocol::ErrorLogText(cmdID, errorCode, errorMsg), 8);
}

// Only the log line: the channel manager's own connections, made later, act on the records.
void TerminalMain::P1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec)
{
    writeLog(P1Protocol::AddressStatusLogText(cmdID, rec), 8);
}

void TerminalMain::P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec)
{
    writeLog(P1Protocol::SessionStatusLogText(cmdID, rec), 8);
}

void TerminalMain::P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec)
{
    writeLog(P1Protocol::SessionInfoLogText(cmdID, rec), 8);
}

void TerminalMain::P1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec)
{
    writeLog(P1Protocol::DevCtlStatusLogText(cmdID, rec), 8);
}

void TerminalMain::P1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec)
{
    writeLog(P1Protocol::DevCtlInfoLogText(cmdID, rec), 8);
}
