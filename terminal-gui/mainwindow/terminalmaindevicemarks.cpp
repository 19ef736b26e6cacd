// Operator device information on the panel: the device map passed to every channel, the device
// marks of the toolbar and the order of the device indicators, the handset reaction.
#include "mainwindow/terminalmain.h"

#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

#include "channel/terminalchannel.h"
#include "core/devicepriority.h"
#include "core/generalsettings.h"
#include "devices/cdeviceselector.h"
#include "devices/devicetester.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

void TerminalMain::chanManagerVexaChannelInfoChanged()
{
    if (m_chanManager) {
        for (TerminalChannel* channel : m_chanManager->channelList())
            refreshChannelDeviceInfo(channel);
        const QList<TerminalChannel*> devices = m_chanManager->deviceChannels(false);
        if (m_deviceSelector && m_deviceSelector->isVisible())
            m_deviceSelector->setVexaChannels(devices);
        if (m_deviceTester && m_deviceTester->isVisible())
            m_deviceTester->setDeviceChannels(devices);
        sortVexaDeviceIndicators();
    }
    updateGlobalVexaFunctions();
}

void TerminalMain::chanManagerVexaHandsetStateChanged(TerminalChannel* handset)
{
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
    const bool speaker = icon.contains(QLatin1String("~audio-speaker~"), Qt::CaseInsensitive) ||
                         icon.contains(QLatin1String("Speaker"), Qt::CaseInsensitive);
    QString text;
    if (count >= 2 || (count == 1 && speaker))
        text = QStringLiteral("%1").arg(count);
    number->setText(text);
    QPalette palette = number->palette();
    palette.setColor(QPalette::All, QPalette::ButtonText,
                     icon.contains(QLatin1String("red")) ? QColor(Qt::red) : QColor(88, 88, 88));
    number->setPalette(palette);
}

void TerminalMain::sortVexaDeviceIndicators()
{
    QLayout* layout = ui->btVexas->layout();
    if (!layout)
        return;
    QList<QLayoutItem*> items;
    while (QLayoutItem* item = layout->takeAt(0))
        items << item;
    const auto tip = [](QLayoutItem* item) { return item->widget() ? item->widget()->toolTip() : QString(); };
    std::stable_sort(items.begin(), items.end(), [&tip](QLayoutItem* a, QLayoutItem* b) {
        const QString ta = tip(a);
        const QString tb = tip(b);
        const int pa = getVexaDisplayNamePriority(ta);
        const int pb = getVexaDisplayNamePriority(tb);
        return pa != pb ? pa < pb : ta < tb;
    });
    for (QLayoutItem* item : qAsConst(items))
        layout->addItem(item);
    layout->setGeometry(layout->geometry());
}
