// The global device functions of the toolbar (all calls on the handset, on the headset, or split
// between two operators on a stereo headset) and the incoming call mute.
#include "mainwindow/terminalmain.h"

#include <QPushButton>

#include "channel/terminalchannel.h"
#include "core/statustexts.h"
#include "core/stylehelpers.h"
#include "core/sipaddresses.h"
#include "core/generalsettings.h"
#include "devices/cdeviceselector.h"
#include "devices/cvoiceselector.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "protocols/p1/p1protocol.h"

namespace {

// Sets the check state without emitting toggled, so code that corrects a button from inside its
// own toggle handling does not start that handling again. The earlier block state is put back
// rather than simply cleared, so a caller that had already blocked the button stays in control of
// it.
void setCheckedQuietly(QPushButton* button, bool checked)
{
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(blocked);
}

// Takes the first handset or headset, in the manager's order, whose last signalling state is
// CS_UP. Null means no device of that type is up, which globalDeviceToggled treats as a reason to
// refuse.
TerminalChannel* upDevice(TerminalChannelManager* cm, bool handset)
{
    for (TerminalChannel* device : cm->deviceChannels(false))
        if ((handset ? device->isHandset() : device->isHeadset()) &&
            device->lastStatus.sigStatus == P1Protocol::CS_UP)
            return device;
    return nullptr;
}

// Radios first, then the own telephone channels: the channels a global device function moves.
QList<TerminalChannel*> generatorChannels(TerminalChannelManager* cm)
{
    // The radio list is the base, and the telephones are appended only if absent, so a channel
    // found in both lists is moved once.
    QList<TerminalChannel*> list = cm->radioChannels(false, true);
    for (TerminalChannel* channel : cm->ownTelephoneChannels())
        if (!list.contains(channel))
            list << channel;
    return list;
}

bool radioKind(const TerminalChannel* channel)
{
    return channel->kind == 1 || channel->kind == 6 || channel->kind == 7;
}

// Channels outside radioKind always pass. A radio with best signal selection on passes only if
// bssSwitch() permits it; otherwise the headset and split functions leave its devices alone.
bool bssAllows(const TerminalChannel* channel)
{
    return !radioKind(channel) || !channel->isBssOn() || channel->bssSwitch();
}

// Gives the position in defaultPlayDeviceIds and defaultTalkDeviceIds that splitToggled reads: 3
// for radios, 4 for simplex SIP channels, 5 for other SIP channels and 0 for the rest.
int splitClass(const TerminalChannel* channel)
{
    if (radioKind(channel))
        return 3;
    if (channel->kind == P1Protocol::CT_SIP)
        return channel->isSimplex() ? 4 : 5;
    return 0;
}

} // namespace

void TerminalMain::globalDeviceToggled(QPushButton* button, bool checked)
{
    const bool handsetButton = button == ui->btGlobalHandset;
    TerminalChannel* device = upDevice(m_chanManager, handsetButton);
    // Only switching on needs a device that is up. Switching off must work after the device has
    // gone, so device may be null below and is used only on the checked path.
    if (checked && !device) {
        // Unchecking runs this handling again as an uncheck.
        button->setChecked(false);
        m_chanManager->playAcousticSignal(4, false);
        return;
    }
    if (checked) {
        // The other functions are switched off before any channel is moved here. Their handling
        // gives channels their saved devices back, and doing that afterwards would replace the
        // devices set below.
        for (QPushButton* other : {ui->btGlobalHandset, ui->btGlobalHeadset, ui->btSplit})
            if (other != button && other->isChecked())
                other->setChecked(false);
    }
    // The handset function moves only the own telephone channels, while the headset function also
    // moves the radios. The same choice applies when switching off, so each button restores the
    // set it works on.
    const QList<TerminalChannel*> channels =
        handsetButton ? m_chanManager->ownTelephoneChannels() : deviceFunctionChannels();
    for (TerminalChannel* channel : channels) {
        // The way back is for every channel that saved its devices: best signal selection may
        // have come on for a radio meanwhile.
        if (!checked) {
            channel->restorePresetDevices();
            continue;
        }
        if (!handsetButton && (!channel->globalHeadsetAllowed() || !bssAllows(channel)))
            continue;
        // The one device is used for both listening and talking.
        channel->presetDevices(device->channelId, device->channelId);
    }
    button->setIcon(QIcon(handsetButton ? QStringLiteral(":/images/vexa/handset24%1.png").arg(QString())
                                        : QStringLiteral(":/images/vexa/headset24%1.png").arg(QString())));
}

QList<TerminalChannel*> TerminalMain::deviceFunctionChannels() const
{
    return generatorChannels(m_chanManager);
}

// Switches split mode in three steps: decide whether it can be on, move or restore the channels,
// then bring the manager, icon and device button in line with the button's final state. Switching
// on needs both the configuration and a second stereo headset channel; switching off needs no
// headset.
void TerminalMain::splitToggled(bool checked)
{
    writeLog(QStringLiteral("SPLIT: toggled"), 8);
    TerminalChannel* stereo = m_chanManager->stereoHeadsetSecondChannel();
    const bool configured = isSplitConfigured();
    if (configured) {
        if (checked && !stereo) {
            // No channel has been moved yet, so the button is put back quietly and there is
            // nothing to restore.
            setCheckedQuietly(ui->btSplit, false);
        } else {
            m_chanManager->splitMode = checked;
            if (checked) {
                // The global functions release their channels first, so splitDevices starts from
                // the channels' own devices and not from a global preset.
                for (QPushButton* other : {ui->btGlobalHandset, ui->btGlobalHeadset})
                    if (other->isChecked())
                        other->setChecked(false);
            }
            for (TerminalChannel* channel : deviceFunctionChannels()) {
                if (!checked) {
                    channel->restorePresplitDevices();
                    continue;
                }
                if (!channel->splitAllowed() || !bssAllows(channel))
                    continue;
                const int index = splitClass(channel);
                // A class without an entry yields -1, passed on as uint 4294967295. For example, a
                // SIP channel that is not simplex looks up index 5 in both tables.
                channel->splitDevices(uint(defaultPlayDeviceIds.value(index, -1)),
                                      uint(defaultTalkDeviceIds.value(index, -1)));
            }
        }
    } else if (checked) {
        setCheckedQuietly(ui->btSplit, false);
    }
    // Read back from the button because a refusal above may have cleared it. With checked true and
    // no stereo headset, on is false, so splitMode ends up false and the message below is shown.
    const bool on = ui->btSplit->isChecked();
    m_chanManager->splitMode = on;
    ui->btSplit->setIcon(QIcon(QStringLiteral(":/images/split_%1.png").arg(on ? QStringLiteral("on") : QStringLiteral("off"))));
    ui->btVexas->setEnabled(!on);
    // Choosing devices by hand is closed while split mode is on: the device button is disabled and
    // an open selector is detached from its channel and hidden.
    if (on) {
        if (m_deviceSelector->isVisible()) {
            m_deviceSelector->setChannel(nullptr);
            m_deviceSelector->hide();
        }
        setDeviceSelectorActive(false);
    }
    if (checked && !on)
        showMessage(tr("Режим СПЛИТ."),
                    configured ? tr("Стереогарнитура не подключена, режим СПЛИТ недоступен.")
                               : tr("Режим СПЛИТ недоступен. Требуется настройка на СТКУ."),
                    false);
}

// Switching on has three outcomes, tried in this order: silence only the current rings, silence
// only the calls alerting now, or store the mute for the incoming signals. Switching off stores
// the unmuted state and starts the sounds for calls that are still ringing.
void TerminalMain::incomingMuteToggled(bool checked)
{
    // Incoming signals are 6 and 12 to 25 inclusive, so 11 and 26 are left untouched by everything
    // below.
    const auto isIncomingSignal = [](int id) { return id == 6 || (id >= 12 && id <= 25); };
    if (checked && incomingMuteSilencesRingsOnly() && m_chanManager->alertingCallCount(false, true, -1) > 0) {
        // The rings stop now; the stored switches stay as they are.
        for (const CAcousticVoice& voice : qAsConst(m_chanManager->acousticSignalList()))
            if (isIncomingSignal(voice.eventId))
                m_chanManager->muxAcousticSignal(voice.eventId, true);
        return;
    }
    if (checked && m_chanManager->alertingCallCount(true, true, -1) > 0) {
        // A one-shot silencing of the calls that ring now.
        for (TerminalChannel* channel : m_chanManager->alertingChannels(true)) {
            // Here the mute goes on the alerting channels themselves, and is saved with each,
            // instead of on the signals.
            channel->setMuteIncomingCall(true);
            m_chanManager->saveMuteIncoming(channel);
        }
        ui->btIncomingMute->setChecked(false);
        return;
    }
    if (m_voiceSelector->isVisible())
        m_voiceSelector->hide();
    // This is a reference to the manager's own list. Each entry is copied, changed and handed back
    // through saveAcousticSignal, and the loop goes by index so that no iterator is held across
    // that call.
    QList<CAcousticVoice>& signalList = m_chanManager->acousticSignalList();
    for (int i = 0; i < signalList.size(); ++i) {
        if (!isIncomingSignal(signalList.at(i).eventId))
            continue;
        CAcousticVoice changed = signalList.at(i);
        changed.muted = checked;
        m_chanManager->saveAcousticSignal(changed);
    }
    updateToolbarButtonsState();
    if (checked) {
        for (const CAcousticVoice& voice : qAsConst(signalList))
            if (isIncomingSignal(voice.eventId))
                m_chanManager->muxAcousticSignal(voice.eventId, true);
        return;
    }
    const QList<TerminalChannel*> ringing = m_chanManager->alertingChannels(true);
    if (ringing.isEmpty())
        return;
    QList<int> events;
    // Signal 6 is used unless an incoming signal is marked preferred; the first such mark in list
    // order wins.
    int preferred = 6;
    for (const CAcousticVoice& voice : qAsConst(signalList))
        if (isIncomingSignal(voice.eventId) && voice.preferred) {
            preferred = voice.eventId;
            break;
        }
    events << preferred;
    // The signal that rings for the call: a session's is its button's, and a signal without a
    // running player gives way to the preferred one, as when the call came in.
    for (TerminalChannel* channel : ringing) {
        const int event = m_chanManager->incomingCallEventId(channel);
        // Each signal is started once, however many calls share it. With 14 preferred and three
        // calls mapped to 14, 20 and 20, the list becomes 14, 20.
        if (!events.contains(event))
            events << event;
    }
    for (int event : qAsConst(events))
        m_chanManager->playAcousticSignal(event, false);
}

namespace {

// An empty property means no channel is linked, which is how alarmInReleased leaves it after
// clearing. A number left from a channel that has since gone also gives null, so callers need no
// separate check for stale links.
TerminalChannel* alarmChannel(TerminalChannelManager* cm, const QVariant& stored)
{
    if (!stored.isValid())
        return nullptr;
    // The property keeps the pointer as a number; only a channel the manager still has counts.
    auto* channel = reinterpret_cast<TerminalChannel*>(quintptr(stored.toULongLong()));
    return cm->containsChannel(channel);
}

} // namespace

void TerminalMain::alarmInReleased()
{
    QPushButton* button = ui->btAlarmIn;
    // More than 9 clicks is a long press. Counts of 5 to 9 are in doubt: they are dropped below
    // unless alarmHoldInDoubtActs() lets them act as a short press. So 4 is always short, 7
    // depends on that setting and 10 is long.
    const bool longPress = button->property("clicks").toInt() > 9;
    TerminalChannel* in = alarmChannel(m_chanManager, button->property("alarmChanIn"));
    TerminalChannel* out = alarmChannel(m_chanManager, button->property("alarmChanOut"));
    writeLog(incomingAlarmLogLine(QStringLiteral("INALARM_NEW_PHASE_4: alarm gui button pressed %1, channels in=%2 out=%3")
                                      .arg(longPress ? QStringLiteral("long") : QStringLiteral("short"))
                                      .arg(quintptr(in), 16, 16, QLatin1Char('0'))
                                      .arg(quintptr(out), 16, 16, QLatin1Char('0'))),
             8);
    sendOperatorAction(162, button->text().simplified());
    const int clicks = button->property("clicks").toInt();
    if (clicks >= 5 && !longPress && !alarmHoldInDoubtActs()) {
        setClicks(button, 0, false);
        return;
    }
    // In both windows an incoming alarm call may be ended only once the caller allowed it (its
    // message was heard), and a short press on a running call-back ends it, whatever its state.
    const auto endFlash = [this, button] {
        m_alertTimer->stop();
        setPropertyAndPolish(button, "alarmOn", true);
    };
    if (longPress) {
        // A refused long press only sounds signal 4; the button stays visible and keeps its links,
        // so the operator can try again.
        if (in && !in->alarmHangupAllowed) {
            m_chanManager->playAcousticSignal(4, false);
        } else {
            if (TerminalChannel* end = in ? in : out)
                m_chanManager->deactivateChannel(end, 16, false, 0);
            button->hide();
            for (const char* name : {"alarmChanIn", "alarmChanOut", "alarmId", "alarmAddr"})
                button->setProperty(name, QVariant());
            m_alertTimer->stop();
        }
    } else if (in) {
        writeLog(QStringLiteral("INALARM_NEW_PHASE_4.1: incoming channel still exists, hangup?"), 8);
        if (in->alarmHangupAllowed) {
            // The link is cleared before the call is ended, so the button no longer refers to a
            // channel that is being taken down. The button itself stays, and the next short press
            // can call back.
            button->setProperty("alarmChanIn", QVariant());
            m_chanManager->deactivateChannel(in, 16, false, 0);
            endFlash();
        } else {
            writeLog(QStringLiteral("INALARM_NEW_PHASE_4.1: incoming call still exists, hangup not allowed yet"), 8);
            m_chanManager->playAcousticSignal(4, false);
        }
    } else {
        // With no incoming call left, short presses alternate: one starts the call-back, the next
        // ends it. alarmChanOut is not cleared on ending, because alarmChannel yields null once
        // the manager no longer has that channel.
        if (out) {
            writeLog(QStringLiteral("INALARM_NEW_PHASE_4.1: outgoing callback channel exists, state %1")
                         .arg(logicStateShortName(out->logicState(), false)),
                     8);
            m_chanManager->deactivateChannel(out, 16, false, 0);
        } else {
            const QString address = normalizeSipPrefix(button->property("alarmAddr").toString(), true);
            // Calls without a panel button of their own run on the indirect-call channel id.
            TerminalChannel* callback = m_chanManager->createAlarmCallbackChannel(
                P1Protocol::P1CID(indirectChannelId), address, button->property("alarmId").toInt());
            if (callback) {
                // The flag and the link are set before activation, so both are in place if the
                // session ends early.
                callback->deleteOnSessionEnd = true;
                button->setProperty("alarmChanOut", quint64(reinterpret_cast<quintptr>(callback)));
                m_chanManager->activateChannel(callback, 0, QString());
            }
        }
        button->setProperty("alarmChanIn", QVariant());
        endFlash();
    }
    // The count is reset after every handled press, as a leftover value such as 12 would make the
    // next one look long.
    setClicks(button, 0, false);
}
