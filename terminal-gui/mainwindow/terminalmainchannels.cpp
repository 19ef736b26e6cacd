// The main window's side of the channel manager and the reserve group: the manager's
// notifications, the device dialogs' changes, the PTT panel's place and the screens.
#include "channel/terminalchannel.h"
#include "conference/conferenceroom.h"
#include "core/dialoghelpers.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/sipaddresses.h"
#include "core/stylehelpers.h"
#include "devices/cdeviceselector.h"
#include "dialer/dialer.h"
#include "dialer/dialerdtmf.h"
#include "dialer/interceptlist.h"
#include "dialer/pttpanel.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "operators/reservemanager.h"
#include "radio/shortdoc.h"
#include "gui/screensaverex.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>

namespace {

// Names for the log. An unknown status gives an empty string, so the log line then shows a gap
// instead of a name.
QString reserveStatusText(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Active");
    case 1:
        return QStringLiteral("Passive");
    case 2:
        return QStringLiteral("ActiveNone");
    default:
        return QString();
    }
}

// Gives position and then size, for example "10 20 800 x 600".
QString rectText(const QRect& rect)
{
    return QStringLiteral("%1 %2 %3 x %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Moves rect inside area: raised to its left and top edges, pulled back from its right and bottom.
QPoint clampedInto(QRect rect, const QRect& area)
{
    if (rect.x() < area.left())
        rect.moveLeft(area.left());
    if (rect.y() < area.top())
        rect.moveTop(area.top());
    // The right and bottom edges are checked last and win when rect is larger than area.
    // QRect::right() is left + width - 1, so the result ends one pixel inside: with area 0 to 999
    // and a width of 200, a rect at x 900 moves to 799 and ends at 998.
    if (rect.right() > area.right())
        rect.moveLeft(area.right() - rect.width());
    if (rect.bottom() > area.bottom())
        rect.moveTop(area.bottom() - rect.height());
    return rect.topLeft();
}

} // namespace

// Ties the channel manager, the conference manager and the P1 processor to this window.
// Connections without an explicit type run at once when sender and receiver share a thread, so
// those handlers can run in the middle of the manager's own work.
void TerminalMain::connectChannelManager()
{
    // Qt finds the types of queued arguments by name, so the pointer is registered under both
    // spellings.
    qRegisterMetaType<TerminalChannel*>("TerminalChannelPtr");
    qRegisterMetaType<TerminalChannel*>("TerminalChannel*");
    TerminalChannelManager* cm = m_chanManager;
    using TCM = TerminalChannelManager;
    connect(cm, &TCM::LogMsg, this, &TerminalMain::logMessage);
    connect(cm, &TCM::cancelScreensaver, this, &TerminalMain::chanManagerCancelScreensaver);
    connect(cm, &TCM::incomingCallEnded, this, &TerminalMain::chanManagerIncomingCallEnded);
    connect(cm, &TCM::shortdocChannelSignallingChanged, this, &TerminalMain::chanManagerShortdocChannelSignallingChanged);
    // The signal exists for a channel and for a name. qOverload picks the matching pair, as the
    // bare member address would be ambiguous.
    connect(cm, qOverload<TerminalChannel*>(&TCM::referChannelChanged), this,
            qOverload<TerminalChannel*>(&TerminalMain::chanManagerReferChannelChanged));
    connect(cm, qOverload<QString>(&TCM::referChannelChanged), this,
            qOverload<QString>(&TerminalMain::chanManagerReferChannelChanged));
    connect(cm, &TCM::referCancelRequired, this, &TerminalMain::chanManagerReferCancelRequired);
    connect(cm, &TCM::incomingQueueChangedRemote, this, &TerminalMain::chanManagerIncomingQueueChangedRemote);
    connect(cm, &TCM::incomingAlarmCall, this, &TerminalMain::chanManagerIncomingAlarmCall);
    connect(cm, &TCM::incomingAlarmCallEnded, this, &TerminalMain::chanManagerIncomingAlarmCallEnded);
    connect(cm, &TCM::outgoingAlarmRecorderReady, this, &TerminalMain::chanManagerOutgoingAlarmRecorderReady);
    connect(cm, &TCM::outgoingAlarmRecorderFailed, this, &TerminalMain::chanManagerOutgoingAlarmRecorderFailed);
    // Queued, so the handler runs from the event loop after the manager has finished the code that
    // emitted the signal.
    connect(cm, &TCM::outgoingAlarmRepeatsCompleted, this, &TerminalMain::chanManagerOutgoingAlarmRepeatsCompleted,
            Qt::QueuedConnection);
    connect(cm, &TCM::holdStateChanged, this, &TerminalMain::chanManagerHoldStateChanged);
    connect(cm, &TCM::muteStateChanged, this, &TerminalMain::chanManagerMuteStateChanged);
    // Also queued: the dialling pad is opened only after the manager has returned, not from inside
    // its call handling.
    connect(cm, &TCM::channelNeedDialer, this, &TerminalMain::chanManagerChannelNeedDialer, Qt::QueuedConnection);
    connect(cm, &TCM::auxPowerStatusChanged, this, &TerminalMain::showAuxPowerStatus);
    connect(cm, &TCM::incomingCall, this, &TerminalMain::chanManagerIncomingCall);
    connect(cm, &TCM::incomingAlarmCallback, this, &TerminalMain::chanManagerIncomingAlarmCallback);
    connect(cm, &TCM::incomingAlarmPlayerReady, this, &TerminalMain::chanManagerIncomingAlarmPlayerReady);
    connect(cm, &TCM::incomingRadioTransfer, this, &TerminalMain::chanManagerIncomingRadioTransfer);
    connect(cm, &TCM::outgoingRadioTransferResult, this, &TerminalMain::chanManagerOutgoingRadioTransferResult);
    connect(cm, &TCM::channelLogicStateChanged, this, &TerminalMain::chanManagerChannelLogicStateChanged);
    connect(cm, &TCM::channelLogicStateChanged_Radio, this, &TerminalMain::chanManagerChannelLogicStateChanged_Radio);
    connect(cm, &TCM::channelDisplayStateChanged_Radio, this, &TerminalMain::chanManagerChannelDisplayStateChanged_Radio);
    connect(cm, &TCM::outerGatewayAddressStatusChanged, this, &TerminalMain::updateGatewayMenus);
    connect(cm, &TCM::addToConferenceModeChanged, this, &TerminalMain::chanManagerAddToConferenceModeChanged);
    connect(ConferenceManager::instance(), &ConferenceManager::conferenceDestroyed, this,
            &TerminalMain::conferenceDestroyed);
    // A reset (link lost, reload, login, role) leaves no conference to add to, nor the mode.
    connect(ConferenceManager::instance(), &ConferenceManager::managerInitialized, this, [this] {
        if (isConferenceActive())
            setAddToConferenceMode(false);
    });
    using namespace TerminalP1Namespace;
    // These four reports go from the P1 processor straight to the manager. The window learns of
    // them through the manager's own signals connected above.
    connect(m_p1, &TerminalP1Processor::p1AddressStatus, cm, &TCM::P1AddressStatus);
    connect(m_p1, &TerminalP1Processor::p1SessionStatus, cm, &TCM::P1SessionStatus);
    connect(m_p1, &TerminalP1Processor::p1SessionInfo, cm, &TCM::P1SessionInfo);
    connect(m_p1, &TerminalP1Processor::p1Error, cm, &TCM::P1Error);
}

void TerminalMain::connectReserveManager()
{
    connect(reserveManager, &ReserveManager::managerInitialized, this, [this] {
        writeLog(QStringLiteral("ReserveMan: group %1, prio %2").arg(reserveManager->groupId).arg(reserveManager->prio), 8);
        // Until an election gives a result, a configured new manager starts from status 2, which
        // is logged as ActiveNone, and applies it as forced.
        if (m_newReserveManager && reserveManager->isConfigured())
            setTerminalPassiveMode(automaticReserveStatus(2), true);
    });
    // Direct, not queued: the manager lives on this thread, and the position takes the status the
    // election gave before it reads the next peer report, so it never answers with the old one.
    connect(reserveManager, &ReserveManager::selfStatusChanged, reserveManager,
            [this](int status, int prevStatus, bool forced) {
                writeLog(QStringLiteral("ReserveMan: status %1 -> %2 %3")
                             .arg(reserveStatusText(prevStatus), reserveStatusText(status),
                                  forced ? QStringLiteral("FORCED") : QString()),
                         8);
                // The status is logged in either case, but it changes the position's mode only
                // when the new reserve manager is in use.
                if (m_newReserveManager)
                    setTerminalPassiveMode(automaticReserveStatus(status), forced);
            },
            Qt::DirectConnection);
    // Checked once, when connecting, unlike the test inside the lambda above, which is made anew
    // at each status change.
    if (m_newReserveManager)
        connect(reserveManager, &ReserveManager::managerLogMsg, reserveManager,
                [this](const QString& msg) { writeLog(QStringLiteral("ReserveMan: ") + msg, 8); },
                Qt::DirectConnection);
}

void TerminalMain::chanManagerCancelScreensaver()
{
    // The log line is written only when restartIdleDetector() returns true, so ordinary channel
    // events do not fill the log.
    if (restartIdleDetector())
        writeLog(QStringLiteral("CONFIG: saver stopped by channel event"), 8);
}

// Cleans up after an incoming call. A channel made just for that call is deleted, while a
// permanent one only stops alerting and lets the eavesdropping children resume. Without a
// destination nothing beyond the log entry happens.
void TerminalMain::chanManagerIncomingCallEnded(TerminalChannel* destinationChannel)
{
    writeLog(QStringLiteral("Incoming call ended"), 8);
    if (!destinationChannel)
        return;
    // The indirect-call buttons are the channels this window made for incoming sessions; their
    // maker marks them with "dynamicChannel".
    if (destinationChannel->property("dynamicChannel").toBool()) {
        // The device selector is hidden while the channel can still be asked whether it is the
        // selected one. After deleteChannel() the pointer must not be used.
        if (destinationChannel->widget && destinationChannel->widget->property("selectedInDesigner").toBool())
            m_deviceSelector->hide();
        m_chanManager->deleteChannel(destinationChannel);
    } else {
        destinationChannel->setAlerting(false);
        m_chanManager->resumeAllEavesdropperChildChannels();
    }
    // Starting a running QTimer again restarts its interval, so calls that end less than 100 ms
    // apart postpone the update instead of each causing one.
    m_hangupAnswerTimer->start(100);
}

// Gives up the refer and any half-finished transfer, then brings the toolbar key in line. It is
// written to be called directly as well as by the manager's signal.
void TerminalMain::chanManagerReferCancelRequired()
{
    // Remembered before the refer channel is cleared, as it is needed at the end to show the
    // refusal on that button.
    TerminalChannel* previous = m_chanManager->referChannel;
    m_chanManager->setReferChannel(nullptr);
    // A call chosen for a transfer is given up with the refer: no later click sends it.
    if (TerminalChannel* source = m_chanManager->transferSource) {
        source->setSelectedInDesigner(false);
        m_chanManager->transferSource = nullptr;
    }
    // The key follows the manager's address, so it stays checked if a forwarding address remains
    // after the channel was cleared.
    ui->btRefer->setChecked(!m_chanManager->referAddress.isEmpty());
    // Only the manager's own request is answered with the refusal signal.
    if (sender() != m_chanManager)
        return;
    if (previous)
        previous->indicateOverloaded();
    m_chanManager->playAcousticSignal(4, false);
}

// Writes the target's name on the single or the group key. The group key's label is emptied only
// when the single key is being written and clearGroupLabel is set, so an ordinary single target
// leaves it standing.
void TerminalMain::showReferName(const QString& name, bool groupLabel, bool clearGroupLabel)
{
    auto* single = ui->btRefer->findChild<QLabel*>(QStringLiteral("indReferAddr"));
    auto* group = ui->btReferGroup->findChild<QLabel*>(QStringLiteral("indReferGroupAddr"));
    // A forwarding target is an address as often as a name: fitted to the key's strip.
    if (groupLabel) {
        showFittedName(group, name);
    } else {
        showFittedName(single, name);
        if (clearGroupLabel && group)
            showFittedName(group, QString());
    }
}

void TerminalMain::passReferData(const QString& name)
{
    // The button's check mark decides whether forwarding is on, so callers must bring btRefer up
    // to date before calling this. When it is off, the processor's two fields and the
    // screensaver's target are emptied.
    const bool on = ui->btRefer->isChecked();
    m_p1->referText = on ? m_chanManager->referName : QString();
    m_p1->referAddress = on ? m_chanManager->referAddress : QString();
    // The ping is sent after both fields have their new values.
    m_p1->sendPing(QStringLiteral("-"));
    m_screensaver->forwardTarget = on ? name : QString();
}

// Overload for a target chosen as a channel. Null means the target was withdrawn: the name becomes
// empty and, outside group mode, the group label is emptied as well.
void TerminalMain::chanManagerReferChannelChanged(TerminalChannel* newReferChannel)
{
    const QString name = newReferChannel ? newReferChannel->title(true, true) : QString();
    const bool groupMode = ui->btReferGroup->property("isActive").toBool();
    showReferName(name, groupMode, !newReferChannel);
    passReferData(name);
}

// Overload for a target given as text, which is put into a normal SIP form first. With an empty
// refer group it belongs to the single key, otherwise to the group key.
void TerminalMain::chanManagerReferChannelChanged(QString newReferName)
{
    const QString name = normalizeSipPrefix(newReferName, false);
    if (m_chanManager->referGroup.isEmpty()) {
        // The check mark only mirrors referAddress here. Without the block, changing it would emit
        // signals as though the operator had switched forwarding.
        const bool blocked = ui->btRefer->blockSignals(true);
        ui->btRefer->setChecked(!m_chanManager->referAddress.isEmpty());
        ui->btRefer->blockSignals(blocked);
        showReferName(name, false, false);
    } else {
        // The group's destination is set: the group mode is done, so the toolbar is usable again
        // and the refer group button ends it.
        setReferGroupMode(3);
        showReferName(name, true, false);
    }
    passReferData(name);
}

// Places the dialling pad over the button of the channel that needs it, then pushes it inside the
// main panel. With no visible button it aims for the middle of the screen.
void TerminalMain::chanManagerChannelNeedDialer(TerminalChannel* channel)
{
    m_dtmf->setChannel(channel);
    QPoint centre;
    auto* widget = channel ? qobject_cast<QWidget*>(channel->widget) : nullptr;
    if (widget && widget->isVisible()) {
        centre = widget->mapToGlobal(widget->rect().center());
    } else {
        // A widget has no window handle until its native window exists, so the primary screen
        // stands in until then.
        QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
        centre = screen->availableGeometry().center();
    }
    // Half the pad's size is taken off the centre to get its corner: a 200 by 300 pad centred on
    // 500, 400 starts at 400, 250. The pad and the panel are both in global coordinates, which the
    // clamping needs.
    const QRect pad(centre - QPoint(m_dtmf->width() / 2, m_dtmf->height() / 2), m_dtmf->size());
    const QRect panel(ui->guiContainer->mapToGlobal(QPoint(0, 0)), ui->guiContainer->size());
    m_dtmf->move(clampedInto(pad, panel));
    m_dtmf->show();
    m_dtmf->raise();
}

void TerminalMain::chanManagerShortdocChannelSignallingChanged(P1Protocol::P1ChannelStatus signalling)
{
    // Only signalling value 2 counts as up. Other values turn off both the recorder key and the
    // say-again key.
    const bool up = signalling == P1Protocol::P1ChannelStatus(2);
    setPropertyAndPolish(ui->btShortDoc, "isActive", up);
    ui->btShortDoc->update();
    setPropertyAndPolish(ui->btSayAgain, "isAvail", up);
    ui->btSayAgain->update();
}

void TerminalMain::updateIntercept()
{
    // The key is touched only while its "tbvis" property is true, and is then active as long as
    // there is at least one remote queue.
    if (m_chanManager && ui->btIntercept->property("tbvis").toBool())
        setPropertyAndPolish(ui->btIntercept, "isActive", !m_chanManager->remoteQueues.isEmpty());
}

void TerminalMain::chanManagerIncomingQueueChangedRemote(QString address)
{
    Q_UNUSED(address)
    updateIntercept();
    // The list is refreshed after the key and under the same condition. The address is not used,
    // since the whole list is rebuilt from the manager's data rather than one entry.
    if (ui->btIntercept->property("tbvis").toBool())
        m_intercept->refresh();
}

void TerminalMain::chanManagerHoldStateChanged(TerminalChannel* chan, bool holdOn)
{
    Q_UNUSED(holdOn)
    m_confRoom->updateChannelState(chan);
}

void TerminalMain::chanManagerMuteStateChanged(TerminalChannel* chan, bool muted)
{
    Q_UNUSED(muted)
    m_confRoom->updateChannelState(chan);
}

// Gives the channel a fresh table of devices, built from the general list and the channel's own
// entries.
void TerminalMain::refreshChannelDeviceInfo(TerminalChannel* chan)
{
    QMap<int, QString> devices;
    m_chanManager->getVexaChannelsInfo(devices);
    QMap<int, QString> own;
    m_chanManager->channelDevicesInfo(own, chan);
    // The channel's own entries go in last because insert() overwrites equal keys. If both maps
    // hold key 4, the channel's text is the one kept. The opposite order would hide it.
    devices.insert(own);
    chan->setVexaChannelsInfo(devices);
}

// The new device is saved first, then the channel's device table is rebuilt, and finally the
// indirect calls are handed over. The flag is true for playback here and false in
// OnTalkDeviceChanged().
void TerminalMain::OnPlayDeviceChanged(TerminalChannel* chan, int oldChanId)
{
    Q_UNUSED(oldChanId)
    if (!chan || !m_chanManager)
        return;
    m_chanManager->savePlayDevice(chan);
    refreshChannelDeviceInfo(chan);
    handOverIndirectDevices(chan, true);
}

void TerminalMain::OnTalkDeviceChanged(TerminalChannel* chan, int oldChanId)
{
    Q_UNUSED(oldChanId)
    if (!chan || !m_chanManager)
        return;
    m_chanManager->saveTalkDevice(chan);
    refreshChannelDeviceInfo(chan);
    handOverIndirectDevices(chan, false);
}

// Saves and refreshes like the two device handlers but hands nothing over to indirect calls.
void TerminalMain::OnPttListChanged(TerminalChannel* chan, QString oldPttList)
{
    Q_UNUSED(oldPttList)
    if (!chan || !m_chanManager)
        return;
    m_chanManager->savePttDeviceList(chan);
    refreshChannelDeviceInfo(chan);
}

void TerminalMain::OnPttButtonListChanged(TerminalChannel* chan, P1Protocol::P1CID pttid, QList<quint8> oldButtonList)
{
    Q_UNUSED(pttid)
    Q_UNUSED(oldButtonList)
    if (!chan || !m_chanManager)
        return;
    m_chanManager->savePttButtonList(chan);
    refreshChannelDeviceInfo(chan);
}

void TerminalMain::OnPlayVolumeChanged(TerminalChannel* chan)
{
    if (chan && m_chanManager)
        m_chanManager->savePlayVolume(chan);
}

// The self-listening volume has no store of its own in this window and is saved along with the
// playback volume.
void TerminalMain::onSelflistenVolumeChanged(TerminalChannel* chan)
{
    OnPlayVolumeChanged(chan);
}

void TerminalMain::OnChangeRadioFrequency(P1Protocol::P1SessionID ssn, P1Protocol::P1RadioChanID chanID,
                                          P1Protocol::P1Frequency freq)
{
    // The channel id is narrowed to one byte for the request, so only values from 0 to 255 arrive
    // unchanged.
    m_chanManager->sendRadioModify(ssn, uchar(chanID), freq);
}

void TerminalMain::OnTalkVolumeChanged(TerminalChannel* chan)
{
    if (chan && m_chanManager)
        m_chanManager->saveTalkVolume(chan);
}

void TerminalMain::OnMuteIncomingChanged(TerminalChannel* chan)
{
    if (chan && m_chanManager) {
        m_chanManager->saveMuteIncoming(chan);
        // Indirect calls take over the changed setting after it is saved. The flag is true for
        // muting and false for the voice event handled below.
        indirectCallsFollow(chan, true);
    }
}

void TerminalMain::OnIncomingVoiceEventChanged(TerminalChannel* chan, int oldEventId)
{
    Q_UNUSED(oldEventId)
    if (chan && m_chanManager) {
        m_chanManager->saveIncomingVoiceEvent(chan);
        indirectCallsFollow(chan, false);
    }
}

// The say-again key shows a say-again replay while it plays, not a playback the operator chose
// in the dialog. btShortDoc is not marked by the player in either window: it shows the
// recorder's state, and the dialog reports its player stopped when the recording comes up.
void TerminalMain::shortdocPlayerStarted()
{
    // The dialog clears its say-again mark only after telling that its player started.
    if (!m_shortDoc || !m_shortDoc->isSayAgainActive())
        return;
    setPropertyAndPolish(ui->btSayAgain, "isActive", true);
    ui->btSayAgain->update();
}

void TerminalMain::shortdocPlayerStopped()
{
    // No test of the dialog is needed here: whatever was being played, the key must not stay
    // marked once the player has stopped.
    setPropertyAndPolish(ui->btSayAgain, "isActive", false);
    ui->btSayAgain->update();
}

// Runs some time after it was requested, so it first checks that the window has not been closed in
// the meantime. It picks the screen, then switches to full screen, and only then places the PTT
// panel, which depends on the final size.
void TerminalMain::setFullscreenDelayed()
{
    if (m_closed)
        return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Screen 0 and numbers beyond the list leave the window where it is. With two screens only
    // number 1 moves it.
    if (m_screenNum > 0 && m_screenNum < screens.size())
        move(screens.at(m_screenNum)->geometry().topLeft());
    ui->btFullscreen->setChecked(true);
    // The toolbar's full-screen handler may not be connected: switch here as well. Without a
    // window manager the full-screen state alone changes nothing, so the window takes the
    // screen's size too.
    if (!isFullScreen()) {
        // The screen is found from the window's centre, which the move above may have changed. If
        // the centre lies on no screen, the size is left alone.
        if (QScreen* screen = QGuiApplication::screenAt(geometry().center()))
            setGeometry(screen->geometry());
        showFullScreen();
    }
    updatePttPanel(true);
}

// Updates the radios on the PTT panel and fits it to the bottom of the main panel. With
// positionOnly the radios are untouched, and otherwise a given channel updates just its own entry
// and null reloads them all.
void TerminalMain::updatePttPanel(bool positionOnly, TerminalChannel* channel)
{
    if (!generalSettings.PTTP || !m_pttPanel)
        return;
    if (!positionOnly) {
        if (channel)
            m_pttPanel->updateChannel(channel);
        else
            // The radios in session, in both windows: the panel's keys key a radio's main
            // sub-button, which a group-call key with a circular list does not have.
            m_pttPanel->setChannels(m_chanManager->radioChannelsInSession());
    }
    const QRect area(ui->guiContainer->mapToGlobal(QPoint(0, 0)), ui->guiContainer->size());
    // Read after the channels are updated, because their number sets the height: 10 buttons give
    // 74 pixels, 11 give 148.
    const int height = m_pttPanel->buttonCount() <= 10 ? 74 : 148;
    // QRect built from two points includes both. With the area ending at y 999 and a height of 74,
    // the panel runs from 925 to 998, which is 74 rows and leaves one pixel free at the edge.
    m_pttPanel->setGeometry(QRect(QPoint(area.left() + 1, area.bottom() - height), QPoint(area.right() - 1, area.bottom() - 1)));
}

void TerminalMain::clearVexaDeviceIndicators()
{
    // Both timers stop first, so that neither fires later for indicators that are gone.
    m_vexaDevicesTimer->stop();
    m_vexaShutdownTimer->stop();
    if (QLayout* layout = ui->btVexas->layout()) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            // Deleting a layout or its item does not delete the widget it manages, so the widget
            // is deleted explicitly. takeAt(0) shortens the layout each time and returns null when
            // it is empty, which ends the loop.
            delete item->widget();
            delete item;
        }
        // A widget can hold only one layout, so the old one has to go before another can be
        // installed on the button.
        delete layout;
    }
    ui->btVexas->setIcon(QIcon(QStringLiteral(":/images/vexas.png")));
}

// Logs the number of screens, the primary one and the geometry of each. The available geometry
// leaves out areas the desktop reserves, such as a task bar, so it can be smaller than the full
// one.
void TerminalMain::logScreens()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    writeLog(QStringLiteral("Number of screens: %1").arg(screens.size()), 8);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        writeLog(QStringLiteral("Primary screen: %1").arg(primary->name()), 8);
    for (QScreen* screen : screens) {
        writeLog(QStringLiteral("Information for screen: %1").arg(screen->name()), 8);
        writeLog(QStringLiteral("  Available geometry: %1").arg(rectText(screen->availableGeometry())), 8);
        writeLog(QStringLiteral("  Geometry: %1").arg(rectText(screen->geometry())), 8);
    }
}
