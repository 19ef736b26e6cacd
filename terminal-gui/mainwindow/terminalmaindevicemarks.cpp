// Operator device information on the panel: the device map passed to every channel, the device
// marks of the toolbar and the order of the device indicators, the handset reaction.
#include "mainwindow/terminalmain.h"

#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSet>

#include <algorithm>

#include "channel/terminalchannel.h"
#include "core/devicepriority.h"
#include "core/generalsettings.h"
#include "devices/cdeviceselector.h"
#include "devices/devicetester.h"
#include "dialer/dialer.h"
#include "zurvbutton.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

float mainPlayVolume = 0;
float mainTalkVolume = 0;

void TerminalMain::chanManagerVexaChannelInfoChanged()
{
    if (m_chanManager) {
        for (TerminalChannel* channel : m_chanManager->channelList())
            refreshChannelDeviceInfo(channel);
        const QList<TerminalChannel*> devices = offeredDeviceChannels();
        if (m_deviceSelector && m_deviceSelector->isVisible())
            m_deviceSelector->setVexaChannels(devices);
        if (m_deviceTester && m_deviceTester->isVisible())
            m_deviceTester->setDeviceChannels(devices);
        // The toolbar's device marks show the devices as they are now.
        updateToolbarDeviceIndicators();
        sortVexaDeviceIndicators();
        checkPositionAttended();
    }
    updateGlobalVexaFunctions();
}

QList<TerminalChannel*> TerminalMain::offeredDeviceChannels() const
{
    if (!m_chanManager)
        return {};
    return m_chanManager->deviceChannels(false) + m_chanManager->extraDeviceChannels();
}

void TerminalMain::chanManagerVexaHandsetStateChanged(TerminalChannel* handset)
{
    updateToolbarDeviceIndicators();
    if (!handset || !generalSettings.HSASS)
        return;
    const bool lifted = handset->property("lastPlaceInd").toUInt() & 0x01;
    if (!lifted || !m_deviceSelector || !m_deviceSelector->isVisible())
        return;
    TerminalChannel* current = m_deviceSelector->channel();
    if (!current || current->kind != CT_SIP)
        return;
    // A lifted handset takes the call: the telephone's device choice is over.
    m_deviceSelector->setChannel(nullptr);
    m_deviceSelector->hide();
    setDeviceSelectorActive(false);
}

void TerminalMain::setDeviceIndicator(QObject* button, const QString& name, const QString& icon, int count)
{
    if (!button)
        return;
    if (auto* mark = button->findChild<QLabel*>(name))
        mark->setPixmap(QPixmap(icon));
    auto* number = button->findChild<QLabel*>(name + QLatin1Char('p'));
    if (!number)
        return;
    // A single device only gets a number when it is a loudspeaker: that is the one that is ambiguous.
    const bool speaker = icon.contains(QLatin1String("~audio-speaker~"), Qt::CaseInsensitive)
                         || icon.contains(QLatin1String("Speaker"), Qt::CaseInsensitive);
    const bool shown = count >= 2 || (count == 1 && speaker);
    number->setText(shown ? QStringLiteral("%1").arg(count) : QString());
    QPalette palette = number->palette();
    const QColor colour = icon.contains(QLatin1String("red")) ? QColor(Qt::red) : QColor(88, 88, 88);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, colour);
    number->setPalette(palette);
}

namespace {

QString iconTip(QLayoutItem* item)
{
    return item->widget() ? item->widget()->toolTip() : QString();
}

// Device icons by the display priority of their tool tips, equal ones by the tips.
bool vexaIconLessThan(QLayoutItem* a, QLayoutItem* b, Qt::CaseSensitivity tipCase)
{
    const QString ta = iconTip(a);
    const QString tb = iconTip(b);
    const int pa = getVexaDisplayNamePriority(ta);
    const int pb = getVexaDisplayNamePriority(tb);
    return pa != pb ? pa < pb : QString::compare(ta, tb, tipCase) < 0;
}

} // namespace

void TerminalMain::sortVexaDeviceIndicators()
{
    QLayout* layout = ui->btVexas->layout();
    if (!layout)
        return;
    QList<QLayoutItem*> items;
    while (QLayoutItem* item = layout->takeAt(0))
        items << item;
    const Qt::CaseSensitivity tipCase = vexaIndicatorTipCase();
    std::stable_sort(items.begin(), items.end(),
                     [tipCase](QLayoutItem* a, QLayoutItem* b) { return vexaIconLessThan(a, b, tipCase); });
    for (QLayoutItem* item : qAsConst(items))
        layout->addItem(item);
    layout->setGeometry(layout->geometry());
}

void TerminalMain::loadMainVolumes()
{
    if (!m_chanManager)
        return;
    const ChannelDeviceSettings saved = m_chanManager->readChannelDeviceSettings(QStringLiteral("{MAINVOL}"));
    mainPlayVolume = saved.playValue;
    mainTalkVolume = saved.talkValue;
    // The levels the calls and radios are mixed at and the slider shows: as stored, after a
    // restart or reload too.
    m_chanManager->radioVolumeOffset = mainPlayVolume;
    m_chanManager->telephoneVolumeOffset = mainTalkVolume;
}

void TerminalMain::updateToolbarDeviceIndicators()
{
    if (!m_chanManager)
        return;
    QMap<int, QString> devices;
    m_chanManager->getVexaChannelsInfo(devices);
    // A never shown button with the tool function's identifier gets the devices a panel button
    // with that identifier would get; its painted icons become the tool button's marks.
    const auto probe = [this, &devices](const QString& id, int listener = -2, int talker = -2) {
        auto* button = new ZURVButton(nullptr);
        button->setButtonID(id);
        m_chanManager->applyChannelDeviceSettings(button, nullptr, true);
        if (listener != -2)
            button->setVexaListener(listener);
        if (talker != -2)
            button->setVexaTalker(talker);
        button->setVexaChannelsInfo(devices);
        button->updateVexasInfo();
        button->deleteLater();
        return button;
    };
    const auto mark = [this, &probe](QPushButton* target, const QString& id, bool talk, int listener = -2,
                                     int talker = -2) {
        if (!target->property("tbvis").toBool())
            return;
        ZURVButton* button = probe(id, listener, talker);
        setDeviceIndicator(target, QStringLiteral("l"), button->listenerIcon(), button->listenerPosition());
        if (talk)
            setDeviceIndicator(target, QStringLiteral("t"), button->talkerIcon(), button->talkerPosition());
    };
    // The indirect calls use the devices of the indirect-call channel once it exists.
    TerminalChannel* indirect = indirectChannelId ? m_chanManager->channelById(int(indirectChannelId)) : nullptr;
    const auto assigned = [](int id) { return id >= 0 ? id : -2; };
    mark(ui->btIndirect, QStringLiteral("{INDIRECT_CALL_BUTTON}"), true,
         indirect ? assigned(indirect->vexaListener()) : -2, indirect ? assigned(indirect->vexaTalker()) : -2);
    mark(ui->btConf, QStringLiteral("{CONFERENCE}"), true);
    mark(ui->btConfRoom, QStringLiteral("{CONFERENCE}"), true);
    mark(ui->btShortDoc, QStringLiteral("{SHORTDOC}"), false);
    mark(ui->btEavesdrop, QStringLiteral("{EAVESDROP}"), false);

    if (ui->btAcoustics->property("tbvis").toBool()) {
        // Only a device shared by every signal playing now can be shown.
        QSet<int> used;
        for (const CAcousticVoice& voice : qAsConst(m_chanManager->acousticSignalList())) {
            TerminalChannel* player = m_chanManager->eventPlayerChannel(voice.eventId);
            if (player && m_chanManager->channelSessionId(player, false, false) != 0)
                used.insert(voice.device);
        }
        if (used.size() == 1 && *used.begin() != -1) {
            ZURVButton* button = probe(QStringLiteral("acoustic-signals"), *used.begin());
            setDeviceIndicator(ui->btAcoustics, QStringLiteral("l"), button->listenerIcon(), button->listenerPosition());
        } else {
            setDeviceIndicator(ui->btAcoustics, QStringLiteral("l"), QString(), -1);
        }
    }
    if (m_dialer)
        m_dialer->refreshDeviceBinding();
}
