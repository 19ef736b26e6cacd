// Dialogs opened by a mode on something without a panel widget of its own: the device
// selector for a toolbar function, the radio parameters for one radio.
#include "channel/terminalchannel.h"
#include "devices/cdeviceselector.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "radio/radiofreq.h"
#include "zurvbutton.h"

#include <QPushButton>
#include <QTimer>
#include <memory>

void TerminalMain::showDeviceSelectorFor(const QString& text, const QString& buttonId, uint channelId, bool indirect)
{
    if (!m_chanManager)
        return;
    auto* button = new ZURVButton(this);
    button->hide();
    button->setButtonID(buttonId);
    button->setButtonKind(ZURVButton::FixationKind);
    button->setText(text);
    if (channelId != 0)
        button->setChannelID(channelId);
    TerminalChannel* channel = m_chanManager->createButtonChannel(button);
    if (!channel) {
        button->deleteLater();
        return;
    }
    m_chanManager->applyChannelDeviceSettings(button, channel, false);
    channel->indirect = indirect;
    // Lives only while the selector is bound to it; its settings are stored by then.
    channel->setProperty("temporaryChannel", true);
    QPointer<TerminalChannel> guarded = channel;
    auto finished = std::make_shared<QMetaObject::Connection>();
    *finished = connect(m_deviceSelector, &cdeviceselector::channelConfigFinished, this,
                        [this, guarded, finished](TerminalChannel* done) {
                            if (done != guarded)
                                return;
                            disconnect(*finished);
                            // The selector is still inside its own notice and may touch the
                            // channel afterwards: delete it once the selector has returned.
                            QTimer::singleShot(0, this, [this, guarded] {
                                if (guarded && m_chanManager && m_chanManager->containsChannel(guarded))
                                    m_chanManager->deleteChannel(guarded);
                            });
                        });
    showDeviceSelector(channel);
    if (m_deviceSelector->channel() != channel) {
        // Refused: the selector never took it.
        disconnect(*finished);
        m_chanManager->deleteChannel(channel);
    }
}

void TerminalMain::showRadioParameters(TerminalChannel* channel)
{
    if (!channel)
        return;
    if (channel->logicState() != ZURV::LogicS && !channel->bssSwitch()) {
        refuseAction();
        return;
    }
    ui->btFreqRadio->setChecked(false);
    m_radioFreq->setChannels({channel});
    m_radioFreq->show();
}
