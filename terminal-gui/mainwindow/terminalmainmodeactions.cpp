// What a mode does to the channel of the widget it was used on: device selection, tone
// generator, quick conference add, radio transfer offer.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "core/dialoghelpers.h"
#include "core/generalsettings.h"
#include "core/numberlists.h"
#include "core/p1/terminalp1processor.h"
#include "core/radioinfolist.h"
#include "core/stylehelpers.h"
#include "devices/cdeviceselector.h"
#include "dialer/dialer.h"
#include "mainwindow/terminalmainform.h"
#include "manager/channelstats.h"
#include "manager/terminalchannelmanager.h"

#include <QLabel>
#include <QPushButton>

// Acts on one channel at a time and answers most requests it cannot serve with refuseAction().
// Device selection is a mode that showDeviceSelector() ends once its window opens;
// setDeviceSelectorActive() keeps the button property and the dialer's flag in step. A radio
// transfer needs two calls in order: chooseTransferRadio() stores the radio's key on the button
// and the radio in m_transferRadio, then requestRadioTransfer() reads both. The quick conference
// leaves its id in quickConferenceId, by which conferenceDestroyed() later recognises it.
// Retranslation is switched per radio, and the resulting list goes out over the P1 link.
void TerminalMain::showDeviceSelector(TerminalChannel* channel)
{
    if (!channel || !m_chanManager)
        return;
    if (channel->conferenceId() > 0) {
        refuseAction();
        return;
    }
    // The flash shows which function stands in the way.
    if (channel->radioToTelSingle()) {
        refuseAction();
        flashWidgetProperty(ui->btRadioToTelSingle, QStringLiteral("indicator_error"));
        return;
    }
    // Unlike the two refusals above, this one also ends the selection mode, so currentButtonMode()
    // stops reporting DEV_SELECTOR.
    if (generalSettings.HSASS && channel->kind == 3 && m_chanManager->handsetChannel()) {
        setDeviceSelectorActive(false);
        refuseAction();
        flashWidgetProperty(ui->btVexas, QStringLiteral("indicator_error"));
        return;
    }
    TerminalChannel* target = channel;
    // The refusal tone does not end the call here: the selector still opens, for the group's
    // switch radio if there is one, otherwise for the pressed channel.
    if (channel->kind == 1 && channel->isBssOn() && !channel->bssSwitch()) {
        refuseAction();
        if (channel->bssGroupSwitchRadio)
            target = channel->bssGroupSwitchRadio;
    }
    m_deviceSelector->setChannel(target);
    m_deviceSelector->setVexaChannels(offeredDeviceChannels());
    m_deviceSelector->setWindowTitle(ui->btVexas->accessibleName() + QStringLiteral(": ") +
                                     (target->buttonID() == QLatin1String("{INDIRECT_CALL_BUTTON}")
                                          ? tr("Косвенная связь")
                                          : target->title(true, true)));
    setDeviceSelectorActive(false);
    // A position of (0, 0) is taken as not placed yet. Once the window stands elsewhere, it
    // reopens where it was left.
    if (m_deviceSelector->pos() == QPoint(0, 0))
        m_deviceSelector->move(ui->btVexas->mapToGlobal(QPoint(0, ui->btVexas->height() + 4)));
    m_deviceSelector->show();
    // The record names the pressed channel, even when the selector opened for another target.
    sendDeviceSelectorAction(176, channel);
}

// The channel must not be null: its title is read unchecked.
void TerminalMain::sendDeviceSelectorAction(uchar code, const TerminalChannel* channel)
{
    const QString selector = ui->btVexas->accessibleName();
    const QString title = channel->title(true, true);
    if (deviceSelectorActionNamesChannel())
        sendOperatorAction(code, title, selector);
    else
        sendOperatorAction(code, selector, title);
}

void TerminalMain::setDeviceSelectorActive(bool on)
{
    setPropertyAndPolish(ui->btVexas, "isActive", on);
    if (m_dialer)
        m_dialer->deviceSelection = on;
}

// Returns the state the channel reports after the switch, so false means either no channel or a
// generator that is now off.
bool TerminalMain::toggleGenerator(TerminalChannel* channel)
{
    if (!channel)
        return false;
    ui->btGenerator->setChecked(false);
    const bool on = !channel->generatorState();
    channel->setGeneratorState(on, false);
    // Outside these states only the generator flag changes and no audio is rerouted. Kind 3 needs
    // LogicS alone, other kinds also need LogicM as their PTT state.
    if (channel->logicState() == ZURV::LogicS && (channel->kind == 3 || channel->logicStatePtt() == ZURV::LogicM)) {
        if (on)
            m_chanManager->muxGeneratorToChannel(channel, false);
        else
            m_chanManager->remuxTalker(channel);
    }
    return channel->generatorState();
}

bool TerminalMain::addChannelToConferenceQuick(TerminalChannel* channel)
{
    const QString address = channel ? channel->calledAddress(false, -1, true) : QStringLiteral("?");
    writeLog(QStringLiteral("CONF: addChannelToConference_Quick(%1): ....").arg(address), 8);
    bool ok = false;
    // One preset text covers every failure: no channel, a channel already in a conference, or no
    // conference manager.
    QString outcome = QStringLiteral("FAIL|NOTINSESSION|ALREADYINCONF");
    ConferenceManager* conferences = ConferenceManager::instance();
    if (channel && channel->conferenceId() <= 0 && conferences) {
        int id = conferences->activeConference();
        // A negative id means no conference is active, so one is created; an id of 0 or more is
        // reused.
        if (id < 0) {
            id = conferences->createConference(1, {});
            if (m_confRoom)
                m_confRoom->setOperatorChecked(true);
        }
        quickConferenceId = id;
        conferences->setActiveConference(id);
        conferences->setConferenceChannels(id, {channel}, ConferenceManager::AddChannels);
        outcome = QStringLiteral("OK");
        ok = true;
    }
    writeLog(QStringLiteral("CONF: addChannelToConference_Quick(%1): %2").arg(address, outcome), 8);
    return ok;
}

void TerminalMain::requestRadioTransfer(TerminalChannel* channel)
{
    if (!channel || !m_chanManager)
        return;
    // Empty or "0" means that no radio has been chosen, and the request is refused.
    const QString info = ui->btRadioTransfer->property("ratrdest").toString();
    if (info.isEmpty() || info == QLatin1String("0")) {
        refuseAction();
        return;
    }
    // A reload may have dropped the chosen radio while its object still waits for deletion.
    TerminalChannel* radio = m_transferRadio.data();
    if (radio && !m_chanManager->hasChannel(radio))
        radio = nullptr;
    ui->btRadioTransfer->setChecked(false);
    const QString address = channel->calledAddress(false, channel->firstFreeCalledIndex(false), true);
    // The radio may be null here; the key in info is still passed on.
    m_chanManager->startRadioTransfer(radio, address, info);
}

void TerminalMain::setTransferRadio(TerminalChannel* radio)
{
    m_transferRadio = radio;
}

void TerminalMain::chooseTransferRadio(TerminalChannel* radio)
{
    if (!radio)
        return;
    const QVector<P1Protocol::P1CID> ids = radio->channelIDs(0, 0);
    if (ids.isEmpty()) {
        refuseAction();
        return;
    }
    QString name = radio->title(true, true);
    if (name.isEmpty() && radioInfoList)
        name = radioInfoList->name(int(ids.first()));
    setPropertyAndPolish(ui->btRadioTransfer, "ratrdest", radio->radioTransferKey());
    setTransferRadio(radio);
    if (auto* label = ui->btRadioTransfer->findChild<QLabel*>(QStringLiteral("indRadioTransfer"))) {
        // Only the part before the first " [" is shown: "North [2]" becomes "North".
        showFittedName(label, name.section(QStringLiteral(" ["), 0, 0));
        setPropertyAndPolish(label, "hasText", !label->text().isEmpty());
    }
}

void TerminalMain::toggleRadioRetranslation(TerminalChannel* radio)
{
    if (!radio || !m_chanManager)
        return;
    // A radio that already retransmits is switched off without the check for other positions,
    // which guards only switching on.
    if (radio->retranslateMode() != 0) {
        radio->toggleRetranslateMode(true);
    } else {
        const QVector<P1Protocol::P1CID> ids = isRetransFull() ? radio->channelIDs(0, 0) : radio->channelIDs(0, 2);
        // Another position retransmits one of these channels already.
        for (P1Protocol::P1CID id : ids) {
            // One id found is enough to refuse the whole radio, and the return also skips the
            // RETRST message below.
            if (m_chanManager->retranslationStats && m_chanManager->retranslationStats->channelAddresses.contains(id)) {
                refuseAction();
                return;
            }
        }
        radio->toggleRetranslateMode(isRetransFull());
    }
    // Sent after the toggle, so the list already reflects the change; it is the full current list,
    // not a difference.
    if (m_p1)
        m_p1->sendMessage(m_p1->nextCommandId(), QByteArray(),
                          QStringLiteral("%1|%2")
                              .arg(QStringLiteral("RETRST"), uintVectorToString(m_chanManager->retranslateChannelIds()))
                              .toUtf8());
}
