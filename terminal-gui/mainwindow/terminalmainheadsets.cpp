// The operator's headsets in the main window: the dual-headset mode, the split offer for a
// stereo headset, the instructor's PTT of a trainee position; the signal and selective-calling
// changes of the settings dialogs.
#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "devices/cdeviceselector.h"
#include "devices/cvoiceselector.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "radio/radiofreq.h"
#include "radio/selcaller.h"
#include "vexadevicehelpers.h"

#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <algorithm>

namespace {

// Radios that follow the operator's headsets: no power switches, and of a best-signal group
// only the radio that carries the group's switch.
QList<TerminalChannel*> dualHeadsetRadios(const TerminalChannelManager* cm)
{
    QList<TerminalChannel*> radios;
    for (TerminalChannel* radio : cm->radioChannels(true, true))
        if (!radio->isBssOn() || radio->bssSwitch())
            radios << radio;
    return radios;
}

} // namespace

// Entries 3 to 5 of the default device tables are the split slots.
bool TerminalMain::isSplitConfigured() const
{
    for (const QVector<int>* devices : {&defaultPlayDeviceIds, &defaultTalkDeviceIds})
        for (int i = 3; i <= 5 && i < devices->size(); ++i)
            if (devices->at(i) != -1)
                return true;
    return false;
}

void TerminalMain::setDualHeadsetMode(int mode)
{
    if (!m_chanManager || mode == m_chanManager->dualHeadsetMode)
        return;
    // Every radio and call gives back what it saved, also a radio whose best signal selection
    // came on during the mode (it was given the headsets before).
    if (m_chanManager->dualHeadsetMode != 0)
        for (TerminalChannel* channel : m_chanManager->radioAndTelephoneChannels())
            channel->restoreDualHeadsetDevices();
    m_chanManager->dualHeadsetMode = mode;
    const QString buttonName = ui->btDualHeadset->accessibleName();
    if (mode == 0) {
        sendOperatorAction(177, buttonName);
    } else {
        QList<TerminalChannel*> headsets = m_chanManager->activeHeadsetDevices();
        if (headsets.size() < 2) {
            m_chanManager->dualHeadsetMode = 0;
            showMessage(tr("Работа с двумя гарнитурами."),
                        tr("Режим недоступен, требуется как минимум две подключенные гарнитуры."), false);
            if (ui->btDualHeadset->isDown()) {
                ui->btDualHeadset->setDown(false);
                QMetaObject::invokeMethod(ui->btDualHeadset, "released", Qt::QueuedConnection);
            }
        } else {
            sendOperatorAction(176, buttonName);
            headsets = headsets.mid(0, 2);
            auto position = [](TerminalChannel* c) { return getVexaDevicePosition(c->deviceName(), false); };
            if (position(headsets.at(1)) < position(headsets.at(0)))
                std::swap(headsets[0], headsets[1]);
            TerminalChannel* first = headsets.at(0);
            TerminalChannel* second = headsets.at(1);
            m_chanManager->setDualHeadsetPair(first, second);
            const int one = int(first->channelId);
            const int two = int(second->channelId);
            for (TerminalChannel* radio : dualHeadsetRadios(m_chanManager)) {
                if (mode == 1)
                    radio->setDualHeadsetDevices(one, one, {uint(one)});
                else
                    radio->setDualHeadsetDevices(one, one, {uint(one), uint(two)});
            }
            for (TerminalChannel* call : m_chanManager->ownTelephoneChannels()) {
                if (mode == 1)
                    call->setDualHeadsetDevices(two, two, {uint(two)});
                else
                    call->setDualHeadsetDevices(one, one, {uint(one), uint(two)});
            }
        }
    }
    if (m_chanManager->dualHeadsetMode == 0)
        m_chanManager->setDualHeadsetPair(nullptr, nullptr);
    ui->btVexas->setEnabled(m_chanManager->dualHeadsetMode == 0);
    if (m_chanManager->dualHeadsetMode != 0) {
        if (m_deviceSelector->isVisible()) {
            m_deviceSelector->setChannel(nullptr);
            m_deviceSelector->hide();
        }
        setDeviceSelectorActive(false);
    }
    ui->btDualHeadset->setIcon(
        QIcon(QStringLiteral(":/images/dualheadset-%1.png").arg(m_chanManager->dualHeadsetMode)));
}

void TerminalMain::chanManagerVexaDualHeadsetPresenceChanged(TerminalChannel* channel, bool presence)
{
    Q_UNUSED(channel)
    if (!presence && ui->btDualHeadset->isVisible())
        setDualHeadsetMode(0);
}

void TerminalMain::chanManagerVexaStereoHeadsetDied(TerminalChannel* channel, bool is_died)
{
    Q_UNUSED(channel)
    if (!ui->btSplit->isVisible() || !isSplitConfigured())
        return;
    if (is_died) {
        if (ui->btSplit->isChecked())
            ui->btSplit->setChecked(false);
        return;
    }
    if (ui->btSplit->isChecked())
        return;
    QPointer<QPushButton> split = ui->btSplit;
    askConfirmation(
        tr("Подключена стереогарнитура"), tr("Активировать режим СПЛИТ?"),
        [split] {
            if (split)
                split->setChecked(true);
        },
        {}, false);
}

bool TerminalMain::isInstructorPttOn(const TerminalChannel* device) const
{
    return device && device->instructorPttOn();
}

// ---- acoustic signals and selective calling from the settings dialogs ----

void TerminalMain::OnAcousticSetTestMode(bool set_on, int event_id)
{
    if (m_chanManager)
        m_chanManager->setAcousticTestMode(set_on, event_id);
}

void TerminalMain::OnAcousticLevelChanged(const CAcousticVoice& event)
{
    if (!m_chanManager)
        return;
    const int before = m_chanManager->incomingCallEventId(nullptr);
    m_chanManager->saveAcousticSignal(event);
    if (!(event.eventId == 6 || (event.eventId >= 12 && event.eventId <= 25)))
        return;
    updateToolbarButtonsState();
    const int inUse = m_chanManager->incomingCallEventId(nullptr);
    if (inUse != before)
        m_chanManager->muxAcousticSignal(before, true);
    if (event.muted) {
        m_chanManager->muxAcousticSignal(inUse, true);
        return;
    }
    if (m_chanManager->alertingCallCount(false, true, inUse) > 0)
        m_chanManager->playAcousticSignal(inUse, false);
}

void TerminalMain::onSelcalSwitched(TerminalChannel* chan)
{
    if (!chan)
        return;
    if (m_selcaller->channel() == chan && m_selcaller->isVisible()) {
        chan->setSelcalOn(false);
        m_selcaller->hide();
        return;
    }
    if (int(chan->calledStatus(0)) != 1 && chan->logicStateRx() == ZURV::LogicM && chan->logicStateTx() == ZURV::LogicM) {
        m_selcaller->setChannel(chan);
        m_selcaller->show();
        m_selcaller->raise();
        return;
    }
    refuseAction();
}

void TerminalMain::connectDeviceSignals()
{
    using TCM = TerminalChannelManager;
    connect(m_chanManager, &TCM::vexaStereoHeadsetDied, this, &TerminalMain::chanManagerVexaStereoHeadsetDied);
    connect(m_chanManager, &TCM::vexaDualHeadsetPresenceChanged, this,
            &TerminalMain::chanManagerVexaDualHeadsetPresenceChanged);
    connect(m_voiceSelector, &cvoiceselector::AcousticLevelChanged, this, &TerminalMain::OnAcousticLevelChanged);
    connect(m_voiceSelector, &cvoiceselector::AcousticSetTestMode, this, &TerminalMain::OnAcousticSetTestMode);
    connect(m_voiceSelector, &cvoiceselector::AcousticDeviceChanged, this, &TerminalMain::OnAcousticDeviceChanged);
    connect(m_radioFreq, &radioFreq::selcalSwitched, this, &TerminalMain::onSelcalSwitched);
}
