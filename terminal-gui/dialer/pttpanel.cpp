/*
 * Keeps a grid of push-to-talk buttons in step with a list of channels. A channel enters through
 * setChannels() or, on reaching LogicS, through updateChannel(); both can lead to
 * rebuildButtons(), which lays the list out in order and shows or hides the window. Buttons are
 * made once per channel and kept in m_buttons, so a channel that leaves and returns gets its old
 * button back. buttonsNeedEvents() is emitted after each rebuild, when new buttons may exist.
 */
#include "dialer/pttpanel.h"

#include "channel/terminalchannel.h"
#include "dialer/dialoghelpers.h"
#include "zurvbutton.h"

#include <QGridLayout>
#include <QSpacerItem>

PTTPanel::PTTPanel(TerminalChannelManager* manager, QWidget* parent) : QDialog(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("PTTPanel"));
    setWindowTitle(QStringLiteral("PTT"));
    resize(760, 80);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layout = new QGridLayout(this);
    m_layout->setObjectName(QStringLiteral("pttLayout"));
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(2, 2, 2, 2);
    markLastAction(this, true);
}

bool PTTPanel::accepts(const TerminalChannel* channel)
{
    return channel && !channel->powerSwitch() && !channel->bssSwitch();
}

void PTTPanel::setChannels(const QList<TerminalChannel*>& channels)
{
    if (channels == m_channels)
        return;
    m_channels.clear();
    for (TerminalChannel* c : channels)
        if (accepts(c))
            m_channels << c;
    rebuildButtons();
}

void PTTPanel::updateChannel(TerminalChannel* channel)
{
    if (!accepts(channel))
        return;
    const ZURV::ButtonLogicState state = channel->logicState();
    // LogicS adds a channel and LogicNone removes it; in other states its membership stays as it
    // is.
    if (state == ZURV::LogicS && !m_channels.contains(channel)) {
        // A full panel passes over further channels until one leaves.
        if (m_channels.size() < maxButtons) {
            m_channels << channel;
            rebuildButtons();
        }
    } else if (state == ZURV::LogicNone && m_channels.contains(channel)) {
        m_channels.removeAll(channel);
        rebuildButtons();
    }
    if (m_channels.contains(channel)) {
        if (ZURVButton* b = m_buttons.value(channel)) {
            b->setAlerting(channel->alertOn());
            b->setLogicState(channel->logicStatePtt());
            b->setCalledStatus(channel->calledStatus(0), 0);
        }
    }
}

ZURVButton* PTTPanel::createButton(TerminalChannel* channel)
{
    auto* b = new ZURVButton(this);
    b->setProperty("rdchan", QVariant::fromValue(channel));
    const QString id = QStringLiteral("PTTButton_%1").arg(channel->buttonID());
    b->setObjectName(id);
    b->setButtonID(id);
    b->setButtonKind(ZURVButton::ZURVButtonKind(channel->buttonKind()));
    // No idle device icons in the corner: the strip shows the radio, not its devices.
    b->setDeviceIndicatorVisible(false);
    if (auto* own = qobject_cast<QWidget*>(channel->widget)) {
        b->setFont(own->font());
    } else {
        // pixelSize() is -1 for a font sized in points, so the enlargement has to use whichever
        // unit is set.
        QFont f = b->font();
        if (f.pixelSize() > 0)
            f.setPixelSize(f.pixelSize() + 2);
        else
            f.setPointSizeF(f.pointSizeF() + 3);
        f.setWeight(QFont::Bold);
        b->setFont(f);
    }
    b->setText(channel->title(false, true));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_buttons.insert(channel, b);
    // When destroyed arrives, the channel pointer is good only as a key. Removing it from both
    // containers keeps rebuildButtons() from reaching it.
    connect(channel, &QObject::destroyed, this, [this, channel] {
        m_channels.removeAll(channel);
        delete m_buttons.take(channel);
    });
    return b;
}

void PTTPanel::rebuildButtons()
{
    ++m_rebuilds;
    // Buttons that stay are re-laid but never hidden: hiding a held button makes Qt report its
    // release, which would end the transmission the operator is holding.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        QWidget* w = item->widget();
        if (w) {
            const TerminalChannel* owner = w->property("rdchan").value<TerminalChannel*>();
            if (!m_channels.contains(const_cast<TerminalChannel*>(owner)))
                w->hide();
        }
        // takeAt() hands over the layout item, not the widget, so the button outlives this.
        delete item;
    }
    for (int i = 0; i < m_channels.size(); ++i) {
        TerminalChannel* c = m_channels.at(i);
        ZURVButton* b = m_buttons.value(c);
        if (!b)
            b = createButton(c);
        // Ten to a row: index 13 goes to row 1, column 3.
        m_layout->addWidget(b, i / 10, i % 10);
        b->show();
    }
    // The spacer takes the column after the last button of row 0: column 4 for four buttons,
    // column 10 for ten or more.
    m_layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                      qMin(int(m_channels.size()), 10));
    setVisible(requested && !m_channels.isEmpty());
    emit buttonsNeedEvents();
}

void PTTPanel::on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState)
{
    if (state != ZURV::LogicS)
        hide();
}

void PTTPanel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    markLastAction(this);
}

void PTTPanel::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
