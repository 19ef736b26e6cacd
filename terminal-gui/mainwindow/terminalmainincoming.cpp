// Incoming indirect calls on a temporary call button, and radio transfers between positions.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "core/dialoghelpers.h"
#include "core/generalsettings.h"
#include "core/radioinfolist.h"
#include "core/sipaddresses.h"
#include "core/stylehelpers.h"
#include "dialer/dialer.h"
#include "mainwindow/addresshelpers.h"
#include "mainwindow/radiotransferinfo.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The user part of a SIP address; empty for a text without "sip:" or "@".
QString sipUserPart(const QString& address)
{
    QStringList parts = address.split(QRegularExpression(QStringLiteral("sip:|@"),
                                                         QRegularExpression::CaseInsensitiveOption));
    parts << QString() << QString();
    return parts.at(1);
}

} // namespace

QMap<int, QString> TerminalMain::channelDeviceTable(TerminalChannel* channel) const
{
    QMap<int, QString> info;
    m_chanManager->getVexaChannelsInfo(info);
    QMap<int, QString> own;
    m_chanManager->channelDevicesInfo(own, channel);
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        info.insert(it.key(), it.value());
    return info;
}

QString TerminalMain::indirectCallerText(TerminalChannel* incoming) const
{
    const QString address = stripCallModePrefix(incoming->callerAddress(false, -1, false), true);
    QString text = m_chanManager->incomingCallerDisplayName(incoming, true);
    // The directory answers with the address itself when it knows no name.
    if (text == normalizeSipPrefix(address, false))
        text.clear();
    if (text.isEmpty())
        text = sipUserPart(address);
    return formatAddressForDisplay(text, false);
}

TerminalChannel* TerminalMain::createIndirectCallKey(TerminalChannel* incoming, ZURVButton** key, P1Protocol::P1CID id)
{
    const bool simplex = incoming->isSimplex();
    auto* button = new ZURVButton(this);
    button->hide();
    button->setButtonID(QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    button->setButtonKind(simplex ? ZURVButton::NoFixationKind : ZURVButton::FixationKind);
    button->setSimplex(simplex);
    enlargeRuntimeButtonFont(button);
    button->setText(indirectCallerText(incoming));
    button->setChannelID(id);
    button->setCaller(incoming->calledAddress(false, -1, true));
    button->setCalled(incoming->callerAddress(false, -1, false));
    connect(button, &ZURVButton::buttonPressed, this, &TerminalMain::ui_buttonPressed);
    connect(button, &ZURVButton::buttonReleased, this, &TerminalMain::ui_buttonReleased);
    connect(button, &ZURVButton::buttonClicked, this, &TerminalMain::ui_buttonClicked);
    m_indirectButtons << QPointer<ZURVButton>(button);
    queueIndirectCallButton(button);

    if (key)
        *key = button;
    TerminalChannel* channel = m_chanManager->createButtonChannel(button);
    if (!channel)
        return nullptr;
    m_chanManager->applyChannelDeviceSettings(button, channel, false);
    if (channel->maxCallSilenceMs() < 0)
        channel->setMaxCallSilence(generalSettings.MaxSilence);
    channel->setVexaChannelsInfo(channelDeviceTable(channel));
    channel->indirect = true;
    // Deleted again when its incoming call ends.
    channel->setProperty("dynamicChannel", true);
    m_chanManager->linkIncomingChannel(incoming, channel);
    channel->setConfOn(incoming->confOn());
    channel->setCalledStatus(P1Protocol::P1AddressStatus(1), 0);
    channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
    connect(channel, &TerminalChannel::calledStatusChanged, this,
            [this, channel](P1Protocol::P1AddressStatus status, P1Protocol::P1AddressStatus prev, P1Protocol::P1CID sub) {
                m_calledStatusSender = channel;
                ui_buttonCalledStatusChanged(int(status), int(prev), sub == P1Protocol::P1CID(-1) ? -1 : int(sub));
                m_calledStatusSender = nullptr;
            },
            Qt::QueuedConnection);
    return channel;
}

void TerminalMain::chanManagerIncomingAlarmCallback(TerminalChannel* incoming)
{
    if (!incoming || !m_chanManager)
        return;
    // Answered by the manager with the alarm's message once its player is up; the key shows the
    // call and ends it.
    writeLog(QStringLiteral("INALARM_NEW_DESTINATION_PHASE_0: show the alarm callback call on a key"), 8);
    // A position without indirect channels would get a disabled key: this one only ends its call.
    if (TerminalChannel* key = createIndirectCallKey(incoming, nullptr, indirectChannelId ? indirectChannelId : incoming->channelId))
        key->setProperty("showsAlarmCallback", true);
}

void TerminalMain::chanManagerIncomingCall(TerminalChannel* incoming)
{
    if (!incoming || !m_chanManager)
        return;
    writeLog(QStringLiteral("Incoming call started"), 8);
    ZURVButton* button = nullptr;
    TerminalChannel* channel = createIndirectCallKey(incoming, &button, indirectChannelId);
    if (!channel)
        return;

    TerminalChannel* device = nullptr;
    if (ui->btGlobalHandset->isChecked())
        device = m_chanManager->connectedHandsetChannel();
    else if (ui->btGlobalHeadset->isChecked() && channel->globalHeadsetAllowed())
        device = m_chanManager->headsetChannel();
    if (device)
        channel->setInstalledVexaDevices(device->channelId, device->channelId);

    bool mute = false;
    if (!incoming->isIntrusion())
        mute = (generalSettings.SGORPtt && m_chanManager->transmittingRadioCount(true) != 0) ||
               (generalSettings.SGORRx && m_chanManager->receivingRadioCount(true) != 0) ||
               (generalSettings.SGOG && m_chanManager->activeCallCount(true) != 0);
    writeLog(QStringLiteral("INCOMING CALL: MUTE %1").arg(mute ? 1 : 0), 8);

    if (incoming->isSessionChannel && incoming->isSimplex() && !mute) {
        m_chanManager->activateChannel(incoming, 0, QString());
    } else {
        channel->setAlerting(true);
        channel->setPriorityOn(incoming->isPriority());
        m_chanManager->activateChannel(incoming, 1, QString());
    }
    showIndirectCallName(button->text());
    if (!mute && channel->alerting()) {
        const int event = m_chanManager->incomingCallEventId(channel);
        if (!channel->muteIncomingCall()) {
            if (!m_chanManager->playAcousticSignal(event, false))
                m_chanManager->playAcousticSignal(11, false);
        } else {
            m_chanManager->muteAcousticSignal(event);
            m_chanManager->playAcousticSignal(11, false);
        }
    }
}

void TerminalMain::queueIndirectCallButton(ZURVButton* button)
{
    if (!m_dialer)
        return;
    // The queue page recounts and reports the count to btIndirect.
    m_dialer->addQueueButton(button);
    button->show();
}

QString TerminalMain::indirectCallTitle(const TerminalChannel* shownOn) const
{
    return shownOn ? shownOn->title(false, true) : QString();
}

void TerminalMain::showIndirectCallName(const QString& fallback)
{
    QString name = fallback;
    if (TerminalChannel* waiting = m_chanManager->findIncomingIndirectCall(true, nullptr))
        if (waiting->parentChannel)
            name = indirectCallTitle(waiting->parentChannel);
    if (auto* label = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indAddr"))) {
        label->setText(name);
        label->setProperty("fullText", name);
        updateIndirectDisplayName();
        setPropertyAndPolish(label, "hasText", !name.isEmpty());
    }
}

void TerminalMain::chanManagerIncomingRadioTransfer(QString address, QString channelsInfo, QString transferId)
{
    if (!m_chanManager)
        return;
    QString source = m_chanManager->addressDisplayName(normalizeSipPrefix(address, true), generalSettings.DefaultAON,
                                                       false);
    if (source.isEmpty())
        source = sipUserPart(address);
    source = normalizeSipPrefix(source, false);
    const RadioTransferInfo info = parseRadioTransferInfo(channelsInfo, radioInfoList);
    // The names come from another position: escaped, they show as written instead of as markup.
    QString text = tr("Запрос на переадресацию радио") + QStringLiteral("<br><br>") + tr("Источник:") +
                   QStringLiteral(" <b>%1</b><br>");
    if (!info.title.isEmpty())
        text += tr("Радио:") + QStringLiteral(" <b>%1</b><br>").arg(info.title.simplified().toHtmlEscaped());
    text += tr("Каналы:") + QStringLiteral(" <b>%2</b><br>");
    text = text.arg(source.toHtmlEscaped(), info.names.join(QStringLiteral(", ")).toHtmlEscaped());
    const QString actionAddress = address + QStringLiteral(" -> ") + info.names.join(QLatin1Char(','));
    askConfirmation(
        text, tr("Принять переадресацию?"),
        [this, address, channelsInfo, transferId, info, actionAddress] {
            acceptRadioTransfer(address, channelsInfo, transferId, info, actionAddress);
        },
        [this, address, channelsInfo, transferId, actionAddress] {
            if (!m_chanManager)
                return;
            m_chanManager->sendRadioTransfer(address, channelsInfo, transferId, QStringLiteral("-"));
            sendOperatorAction(177, ui->btRadioTransfer->accessibleName(), actionAddress);
        },
        false);
}

void TerminalMain::acceptRadioTransfer(const QString& address, const QString& channelsInfo, const QString& transferId,
                                       const RadioTransferInfo& info, const QString& actionAddress)
{
    if (!m_chanManager)
        return;
    const QList<TerminalChannel*> free = m_chanManager->freeTransferRadios(true);
    if (free.isEmpty()) {
        // The radio went while the question was open: the offering position must not wait for ever.
        writeLog(QStringLiteral("GUI: radio transfer from %1: no free radio any more").arg(address), 8);
        m_chanManager->sendRadioTransfer(address, channelsInfo, transferId, QStringLiteral("-"));
        sendOperatorAction(177, ui->btRadioTransfer->accessibleName(), actionAddress);
        m_chanManager->playAcousticSignal(4, false);
        return;
    }
    TerminalChannel* radio = free.first();
    uncheckModeButtons(nullptr);
    for (int i = 0; i < info.rxIds.size() && i < 4; ++i) {
        radio->setSubchannelChannelId(i, info.rxIds.at(i), true);
        radio->setSubchannelChannelId(i, info.txIds.value(i), false);
    }
    radio->setRadioTitle(info.title.isEmpty() ? info.names.value(0) : info.title);
    radio->setStandbySwitch(info.options.contains(QLatin1String("stbsw")));
    m_chanManager->reregisterChannel(radio);
    radio->setVexaChannelsInfo(channelDeviceTable(radio));
    radio->setLogicStateTx(ZURV::LogicWM);
    radio->clickRadioRx();
    m_chanManager->sendRadioTransfer(address, channelsInfo, transferId, QString());
    sendOperatorAction(176, ui->btRadioTransfer->accessibleName(), actionAddress);
}

void TerminalMain::chanManagerOutgoingRadioTransferResult(TerminalChannel* radio, QString address,
                                                          QString channelsInfo, QString transferId, QString result)
{
    Q_UNUSED(transferId)
    const QString name = radio ? radio->title(true, true) : QString();
    const bool refused = !result.isEmpty();
    const RadioTransferInfo info = parseRadioTransferInfo(channelsInfo, radioInfoList);
    sendOperatorAction(refused ? 177 : 176, ui->btRadioTransfer->accessibleName(),
                       QStringLiteral("%1 (%2) -> %3").arg(name, info.names.join(QLatin1Char(',')), address));
    if (!refused && radio) {
        if (radio->logicStateTx() == ZURV::LogicM)
            radio->clickRadioTx();
        if (radio->logicStateRx() == ZURV::LogicM)
            radio->clickRadioRx();
    }
    showMessage(tr("Переадресация радио."),
                refused ? tr("В переадресации отказано.") : tr("Переадресация успешно завершена."), refused);
}
