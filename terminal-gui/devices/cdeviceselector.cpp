/*
 * Lets the user choose, for one channel, the playing and talking devices, the PTT inputs, both
 * volumes and the incoming voice event. setVexaChannels sorts the offered devices into three lists
 * and builds their buttons, marking them from m_channel, so setChannel has to come first for the
 * marks to match. A user's choice is written into m_channel at once, or after a short delay for
 * volumes, and then announced by a signal. Hiding or closing the dialog ends in
 * finishChannelConfig, which lets go of the channel.
 */
#include "devices/cdeviceselector.h"
#include "gui/plaintooltip.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "channel/terminalchannel.h"
#include "gui/clickablelabel.h"
#include "core/devicepriority.h"
#include "core/generalsettings.h"
#include "core/dialoghelpers.h"
#include "core/stylehelpers.h"
#include "devices/cdeviceselectorform.h"
#include "devices/devicebuttons.h"
#include "devices/voiceeventselector.h"
#include "manager/logtexts.h"
#include "manager/terminalchannelmanager.h"
#include "vexadevicehelpers.h"
#include "widgets/textslider.h"

namespace {

// Qt's upper limit for widget sizes (QWIDGETSIZE_MAX). Given to setFixedSize it lifts an earlier
// fixed size, so the layout can find a new one.
constexpr int releasedSize = 16777215;

// The search is recursive, so it also finds the PTT buttons, which sit inside holder widgets and
// not directly in their area.
QList<QToolButton*> toolButtonsUnder(QWidget* area)
{
    return area->findChildren<QToolButton*>();
}

bool allPttInputsDown(TerminalChannel* device)
{
    VexaButtonStatus none;
    none.id = 0xFF;
    return device->pttButtonsAllDown(none);
}

// Rows of a grid from row 0 down (or columns across) while the cell holds a widget.
int filledCells(QGridLayout* grid, bool rows)
{
    int n = 0;
    while (true) {
        QLayoutItem* item = rows ? grid->itemAtPosition(n, 0) : grid->itemAtPosition(0, n);
        // A spacer has no widget and ends the count, so the filler added for short lists is not
        // taken for a device. Five devices, laid out four to a column, count as 4 rows and 2
        // columns.
        if (!item || !item->widget())
            return n;
        ++n;
    }
}

} // namespace

cdeviceselector::cdeviceselector(TerminalChannelManager* manager, QWidget* parent)
    : QDialog(parent), ui(new CDeviceSelectorForm), m_manager(manager)
{
    qRegisterMetaType<TerminalChannel*>("TerminalChannelPtr");
    ui->setupUi(this);
    m_voiceEventSelector = new voiceeventSelector(manager, this);
    m_voiceEventSelector->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_voiceEventSelector->hide();
    m_incomingVoiceNumLabel = new QLabel(ui->btMuteIncoming);
    m_incomingVoiceNumLabel->setObjectName(QStringLiteral("lIncomingVoiceNum"));
    m_incomingVoiceNumLabel->setGeometry(0, 10, 17, 20);
    m_incomingVoiceNumLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The label lies on top of the button and would otherwise swallow clicks meant for it.
    m_incomingVoiceNumLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_incomingVoiceNumLabel->show();
    m_volumeTimer = new QTimer(this);
    m_volumeTimer->setSingleShot(true);
    connect(m_volumeTimer, &QTimer::timeout, this, &cdeviceselector::volumeDelayTimer);

    connect(ui->btClose, &QToolButton::clicked, this, [this] {
        reportAction(162, ui->btClose->accessibleName());
        hide();
    });
    // Both sliders share one slot and one timer; volumeDelayTimer finds out by comparison which
    // volume changed.
    connect(ui->sliderReceiveVolume, &QSlider::valueChanged, this, &cdeviceselector::volumeSlider_valueChanged);
    connect(ui->sliderSendVolume, &QSlider::valueChanged, this, &cdeviceselector::volumeSlider_valueChanged);
    // Clicking a volume label moves the slider, so the change takes the same delayed path as a
    // drag.
    connect(ui->lPlayVolume, &ClickableLabel::clicked, this, [this] { ui->sliderReceiveVolume->setValue(0); });
    connect(ui->lTalkVolume, &ClickableLabel::clicked, this, [this] { ui->sliderSendVolume->setValue(0); });
    connect(ui->btMuteIncoming, &QToolButton::clicked, this, [this] {
        if (!m_channel)
            return;
        TerminalChannel* base = baseChannel();
        // -1 stands for "muted" here, and eventSelected reads it back with the same meaning.
        m_voiceEventSelector->showForEvent(m_channel->muteIncomingCall() ? -1 : base->incomingVoiceEvent);
    });
    connect(ui->btMuteIncoming, &QToolButton::pressed, this, [this] { m_incomingVoiceNumLabel->move(1, 11); });
    connect(ui->btMuteIncoming, &QToolButton::released, this, [this] { m_incomingVoiceNumLabel->move(0, 10); });
    connect(m_voiceEventSelector, &voiceeventSelector::eventSelected, this, &cdeviceselector::eventSelected);
    setProperty("lastactiontime", 0);
}

cdeviceselector::~cdeviceselector()
{
    // The widgets go with the dialog as its children; the form object has no parent and is deleted
    // by hand.
    delete ui;
}

// Milliseconds since the epoch, 0 until the first call. Refreshing the page titles stamps as well,
// so the value covers more than user input.
void cdeviceselector::stamp()
{
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void cdeviceselector::reportAction(uchar action, const QString& address)
{
    reportDialogAction(m_manager, action, windowTitle(), address);
}

// Orders by name priority, then by the name itself; a device without a called address goes by its
// caller address. A null compares equal to everything, which std::sort cannot work with, so the
// lists must hold none; setVexaChannels keeps nulls out.
bool cdeviceselector::deviceChannelLessThan(TerminalChannel* a, TerminalChannel* b)
{
    if (!a || !b)
        return false;
    auto name = [](TerminalChannel* c) {
        const QString called = c->calledAddress(false, -1, true);
        return called.isEmpty() ? c->callerAddress(false, -1, false) : called;
    };
    const QString na = name(a);
    const QString nb = name(b);
    const int pa = getVexaDisplayNamePriority(na);
    const int pb = getVexaDisplayNamePriority(nb);
    if (pa != pb)
        return pa < pb;
    return na < nb;
}

// Event 6 gives 1, 12 gives 2 and 25 gives 15; other ids give 0, which updateIncomingVoiceNum
// shows as no number.
int cdeviceselector::incomingVoiceNumber(int eventId)
{
    if (eventId == 6)
        return 1;
    if (eventId >= 12 && eventId <= 25)
        return eventId - 10;
    return 0;
}

// Climbs from a session channel through its parents to the first one that is not a session or has
// no parent. The result is null only when no channel is set.
TerminalChannel* cdeviceselector::baseChannel() const
{
    TerminalChannel* c = m_channel;
    while (c && c->isSessionChannel && c->parentChannel)
        c = c->parentChannel;
    return c;
}

// Decides both whether PTT buttons are built and whether their box is visible, so the two cannot
// disagree within one build.
bool cdeviceselector::channelUsesPtt() const
{
    if (!m_channel)
        return false;
    const int kind = m_channel->kind;
    return (kind == 1 || kind == 3 || kind == 6 || kind == 7) && !m_channel->powerSwitch() && !m_channel->pttSwitch();
}

TerminalChannel* cdeviceselector::findPlayDevice(int id) const
{
    for (TerminalChannel* c : m_playDevices)
        if (int(c->channelId) == id)
            return c;
    // Null is an ordinary answer: the channel may name a device that is not on offer, and the page
    // title then shows the default text.
    return nullptr;
}

TerminalChannel* cdeviceselector::findTalkDevice(int id) const
{
    for (TerminalChannel* c : m_talkDevices)
        if (int(c->channelId) == id)
            return c;
    return nullptr;
}

void cdeviceselector::setChannel(TerminalChannel* channel)
{
    // An open event list belongs to the previous channel; a choice made in it later would be
    // applied to the new one.
    m_voiceEventSelector->hide();
    if (m_channel) {
        TerminalChannel* old = m_channel;
        old->setSelectedInDesigner(false);
        // Cleared before the signal, so a slot that calls back into the dialog finds no channel
        // being configured.
        m_channel = nullptr;
        emit channelConfigFinished(old);
    }
    m_channel = channel;
    const bool adjust = !channel || channel->volumeAdjustAllowed();
    if (channel) {
        channel->setSelectedInDesigner(true);
        // With self-listening on, the receive side shows the sum of both volumes. volumeDelayTimer
        // compares against the same sum; a different formula there would see a change nobody made.
        const float self = channel->selfListening() ? channel->selflistenVolume : 0.0f;
        setSliderVolumes(channel->playVolume + self, channel->talkVolume);
    }
    for (QWidget* w : QList<QWidget*>{ui->sliderReceiveVolume, ui->sliderSendVolume, ui->lPlayVolume, ui->lTalkVolume})
        w->setEnabled(adjust);
}

// Sliders count in tenths and the value is cut towards zero, so 1.27 becomes 12. Signals are
// blocked because loading a value must not start the volume timer and write it back to the
// channel.
void cdeviceselector::setSliderVolumes(float play, float talk)
{
    const auto set = [](QSlider* slider, float value) {
        const bool blocked = slider->blockSignals(true);
        slider->setValue(int(std::trunc(value * 10)));
        slider->blockSignals(blocked);
    };
    set(ui->sliderReceiveVolume, play);
    set(ui->sliderSendVolume, talk);
}

// With an area, empties that one alone. Without one, empties all four button areas, lifts the
// dialog's fixed size and hides the number row.
void cdeviceselector::clearDeviceAreas(QWidget* area)
{
    QList<QWidget*> areas;
    if (area) {
        areas << area;
    } else {
        setFixedSize(releasedSize, releasedSize);
        areas << ui->wdReceiveDevices << ui->wdSendDevices << ui->wdPtt << ui->pPttButtons;
    }
    for (QWidget* w : areas) {
        QLayout* layout = w->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            // A layout item does not own its widget, so both are deleted. The widget goes at once,
            // not through the event loop, so a slot must not clear the area that holds its own
            // sender.
            delete item->widget();
            delete item;
        }
    }
    if (!area)
        ui->pPttButtons->hide();
}

// The lists and the buttons keep plain pointers to the channels, which therefore have to stay
// alive until the next call replaces them.
void cdeviceselector::setVexaChannels(const QList<TerminalChannel*>& channels)
{
    clearDeviceAreas();
    m_talkDevices.clear();
    m_playDevices.clear();
    m_pttDevices.clear();
    for (TerminalChannel* c : channels) {
        if (!c)
            continue;
        // The tests do not exclude one another: a device that talks, listens and has a PTT name
        // gets a button in all three areas.
        if (c->isTalkerDevice())
            m_talkDevices << c;
        if (c->isListenerDevice())
            m_playDevices << c;
        const QString name = c->calledAddress(false, -1, true);
        int position = 0;
        if (isVexaPttDevice(name, position, false) || name.contains(QLatin1String("Aux_Control_B")) ||
            name.contains(QLatin1String("Tangenta_x4")) || name.contains(QLatin1String("MHub_Control_3")))
            m_pttDevices << c;
    }
    buildDeviceButtons();
    // Disabling an area disables the buttons in it whatever their own state, so this setting
    // overrides the device status.
    for (QWidget* w : QList<QWidget*>{ui->wdReceiveDevices, ui->wdSendDevices, ui->wdPtt})
        w->setEnabled(generalSettings.LRA);
}

QToolButton* cdeviceselector::createDeviceButton(QWidget* parent, TerminalChannel* device)
{
    auto* button = new QToolButton(parent);
    button->setMinimumSize(58, 58);
    button->setMaximumSize(58, 58);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    button->setAutoRaise(true);
    const QString name = device->deviceName();
    button->setText(deviceButtonText(name));
    button->setToolTip(plainToolTip(OnePass(tr("%1 (канал %2)"), device->deviceDisplayName(), device->channelId)));
    // The slots store "channelid" in the channel; "channelobj" lets on_vexaPttSelected reach the
    // device without searching the lists.
    button->setProperty("channelid", uint(device->channelId));
    button->setProperty("channelobj", QVariant::fromValue(device));
    button->setProperty("vexa_indicator", true);
    button->setProperty("vexa_roomdoc", m_manager && m_manager->roomDocumentorId == int(device->channelId));
    const int status = device->lastStatus.sigStatus;
    QString type = getVexaIconName(name, true, QString(), QStringLiteral("images"));
    // Having all PTT inputs down outranks the signalling status, so such a device gets the "-free"
    // picture even while it is up.
    if (allPttInputsDown(device) || status == 6)
        type += QStringLiteral("-free");
    else
        type += deviceStatusSuffix(status);
    button->setProperty("vexa_devicetype", type);
    return button;
}

QToolButton* cdeviceselector::createPttNumberButton(QWidget* parent, P1Protocol::P1CID deviceId, int n)
{
    auto* button = new QToolButton(parent);
    button->setMinimumSize(58, 58);
    button->setMaximumSize(58, 58);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setText(QString::number(n));
    // Tells on_vexaPttNumberButtonSelected whose inputs the row shows. "buttonnid" counts from 1,
    // as the input ids passed to the device do.
    button->setProperty("buttoncid", uint(deviceId));
    button->setProperty("buttonnid", n);
    button->setProperty("vexa_indicatorbtn", true);
    button->setProperty("vexa_devicetype", QStringLiteral("button"));
    return button;
}

void cdeviceselector::buildDeviceButtons()
{
    // Painting stays off until the end, so the half-built layouts in between are not shown.
    setUpdatesEnabled(false);
    std::sort(m_playDevices.begin(), m_playDevices.end(), deviceChannelLessThan);
    std::sort(m_talkDevices.begin(), m_talkDevices.end(), deviceChannelLessThan);
    std::sort(m_pttDevices.begin(), m_pttDevices.end(), deviceChannelLessThan);
    // Sizes fixed by the previous build are lifted first; otherwise a different number of devices
    // would be squeezed into the old frame.
    setFixedSize(releasedSize, releasedSize);
    ui->gbReceive->setFixedSize(releasedSize, releasedSize);
    ui->gbSend->setFixedSize(releasedSize, releasedSize);
    ui->gbReceive->setMinimumSize(0, 0);
    ui->gbSend->setMinimumSize(0, 0);

    const auto fillGrid = [this](QWidget* area, const QList<TerminalChannel*>& devices, int chosen) {
        auto* grid = static_cast<QGridLayout*>(area->layout());
        for (int k = 0; k < devices.size(); ++k) {
            TerminalChannel* device = devices.at(k);
            QToolButton* button = createDeviceButton(area, device);
            if (m_channel && int(device->channelId) == chosen) {
                button->setChecked(true);
                button->setProperty("vexa_selected", true);
            }
            const int status = device->lastStatus.sigStatus;
            button->setProperty("vexa_signalling_status", p1ChannelStatusName(quint8(status), false));
            // Connected after setChecked, so marking the current device does not run the slot as
            // if the user had clicked.
            connect(button, &QToolButton::toggled, this, &cdeviceselector::on_vexabuttonSelected);
            // A chosen device that is not up keeps its mark but cannot be clicked.
            button->setEnabled(status == P1Protocol::CS_UP);
            // Fills columns of four from the top: the fifth device (k = 4) lands in row 0, column
            // 1.
            grid->addWidget(button, k % 4, k / 4);
        }
        // Takes the place of the missing rows, two of them for two devices, so a short list does
        // not spread over the full height.
        if (devices.size() < 4)
            grid->addItem(new QSpacerItem(58, 58, QSizePolicy::Expanding, QSizePolicy::Expanding), grid->rowCount(), 0,
                          4 - devices.size(), 1);
    };
    fillGrid(ui->wdReceiveDevices, m_playDevices, m_channel ? m_channel->vexaListener() : -1);
    fillGrid(ui->wdSendDevices, m_talkDevices, m_channel ? m_channel->vexaTalker() : -1);

    int pttWidth = 0;
    if (channelUsesPtt()) {
        int inputCount = 0;
        const QStringList chosen = m_channel->vexaPttList();
        for (TerminalChannel* device : m_pttDevices) {
            if (generalSettings.GlobaHangupOnPtt == 2 &&
                device->calledAddress(false, -1, true).contains(QLatin1String("Handset")))
                continue;
            auto* holder = new QWidget(this);
            // on_vexaPttSelected finds the holders by this object name and marks the open one
            // through its "activebtn" property.
            holder->setObjectName(QStringLiteral("underlay"));
            QToolButton* button = createDeviceButton(holder, device);
            if (chosen.contains(QString::number(device->channelId))) {
                button->setChecked(true);
                button->setProperty("vexa_selected", true);
            }
            const int status = device->lastStatus.sigStatus;
            const bool down = allPttInputsDown(device);
            button->setProperty("vexa_signalling_status",
                                down ? QStringLiteral("Down") : p1ChannelStatusName(quint8(status), false));
            // A device that is up but has all its inputs down is shown as "Down" and cannot be
            // chosen.
            button->setEnabled(status == P1Protocol::CS_UP && !down);
            connect(button, &QToolButton::toggled, this, &cdeviceselector::on_vexaPttSelected);
            holder->setFixedSize(58 + 16, 58 + 8);
            auto* layout = new QHBoxLayout(holder);
            layout->setSpacing(0);
            layout->setContentsMargins(2, 0, 2, 0);
            layout->addWidget(button);
            // The small picture marks devices whose inputs are chosen singly: a click on them
            // opens a row of numbers.
            if (device->hasPttInputs(1)) {
                auto* mark = new QLabel(button);
                mark->setGeometry(2, 58 - 12, 58 - 4, 10);
                mark->setAlignment(Qt::AlignCenter);
                mark->setTextInteractionFlags(Qt::NoTextInteraction);
                mark->setPixmap(QPixmap(QStringLiteral(":/images/volume_switch.png")));
                // A disabled button cannot open its number row, so such a device needs the width
                // of one cell and not one per input.
                inputCount = std::max(inputCount, button->isEnabled() ? int(device->buttonStatusById.size()) : 1);
            }
            ui->wdPtt->layout()->addWidget(holder);
        }
        // Width in button cells, enough for the devices and for the longest number row: three
        // devices, one of them enabled with five inputs, give 5.
        pttWidth = std::max(int(toolButtonsUnder(ui->wdPtt).size()), inputCount);
    }

    ui->btMuteIncoming->setIcon(QIcon(QStringLiteral(":/images/incoming_call_mute_%1.png")
                                          .arg(m_channel && m_channel->muteIncomingCall() ? QStringLiteral("on")
                                                                                          : QStringLiteral("off"))));
    updateIncomingVoiceNum();
    // Channels with the "dynamicChannel" property qualify only if they are also deleted at the end
    // of their session.
    ui->btMuteIncoming->setEnabled(generalSettings.IMA && m_channel && m_channel->kind == 3 &&
                                   !(m_channel->property("dynamicChannel").toBool() && !m_channel->deleteOnSessionEnd));
    int miscCount = 0;
    for (QToolButton* b : toolButtonsUnder(ui->wdMisc))
        if (b->isEnabled())
            ++miscCount;
    ui->gbMisc->setVisible(miscCount > 0);
    ui->gbPtt->setVisible(channelUsesPtt());
    // Cells the lower row needs: the PTT part, one for spacing and the enabled buttons of the misc
    // box.
    const int secondRow = pttWidth + 1 + miscCount;

    auto* rxGrid = static_cast<QGridLayout*>(ui->wdReceiveDevices->layout());
    auto* txGrid = static_cast<QGridLayout*>(ui->wdSendDevices->layout());
    const int rxRows = filledCells(rxGrid, true), rxCols = filledCells(rxGrid, false);
    const int txRows = filledCells(txGrid, true), txCols = filledCells(txGrid, false);
    // Room for at least four rows even when the list is shorter: 4 * 66 + 4 = 268.
    const int rxHeight = std::max(rxRows, 4) * 66 + 4;
    const int txHeight = std::max(txRows, 4) * 66 + 4;
    // The wider row sets the width. One column on each side makes 3, against 4 PTT cells, the gap
    // and 1 misc button making 6, so the lower row gets 6 * 76 - 12 = 444. With 2 and 1 columns
    // and a short lower row, the boxes get 180 and 120 and the lower row 304.
    if (rxCols + txCols + 1 < secondRow) {
        ui->gbReceive->setFixedHeight(rxHeight);
        ui->gbSend->setFixedHeight(txHeight);
        ui->wRow2->setFixedWidth(secondRow * 76 - 12);
    } else {
        ui->gbReceive->setFixedSize(std::max(rxCols + 1, 2) * 60, rxHeight);
        ui->gbSend->setFixedSize(std::max(txCols + 1, 2) * 60, txHeight);
        ui->wRow2->setFixedWidth(ui->gbReceive->minimumWidth() + ui->gbSend->minimumWidth() + 4);
    }
    fixSize();
    // The page updates measure their titles against the width of the boxes, so they follow the
    // sizing.
    updateReceivePage();
    updateTransmitPage();
    setUpdatesEnabled(true);
}

// Fits the dialog to its content and then locks that size against dragging.
void cdeviceselector::fixSize()
{
    adjustSize();
    setFixedSize(size());
}

void cdeviceselector::updateIncomingVoiceNum()
{
    QString text;
    if (m_channel && !m_channel->muteIncomingCall()) {
        // baseChannel() cannot be null here, because m_channel has just been checked.
        const int n = incomingVoiceNumber(baseChannel()->incomingVoiceEvent);
        if (n > 0)
            text = QString::number(n);
    }
    m_incomingVoiceNumLabel->setText(text);
}

// Makes the buttons of one side behave like radio buttons. The checked argument is ignored:
// clicking the selected button again leaves it selected, and the change signal then carries an old
// id equal to the new one.
void cdeviceselector::on_vexabuttonSelected(bool checked)
{
    Q_UNUSED(checked)
    auto* sender = qobject_cast<QToolButton*>(this->sender());
    if (!sender)
        return;
    // Both sides share this slot, so the area holding the sender decides whether the listener or
    // the talker changes.
    QList<QToolButton*> group = toolButtonsUnder(ui->wdReceiveDevices);
    bool receive = group.contains(sender);
    if (!receive) {
        group = toolButtonsUnder(ui->wdSendDevices);
        if (!group.contains(sender))
            return;
    }
    for (QToolButton* b : group) {
        // Without the block, setChecked would emit toggled and enter this slot again for the other
        // buttons.
        const bool blocked = b->blockSignals(true);
        b->setChecked(b == sender);
        b->blockSignals(blocked);
        setPropertyAndPolish(b, "vexa_selected", b == sender);
        b->update();
    }
    if (m_channel) {
        const int id = sender->property("channelid").toInt();
        if (receive) {
            // The old id is read before it is overwritten, because the signal goes out after the
            // change and passes it on.
            const int old = m_channel->vexaListener();
            m_channel->setVexaListener(id);
            emit PlayDeviceChanged(m_channel, old);
            updateReceivePage();
        } else {
            const int old = m_channel->vexaTalker();
            m_channel->setVexaTalker(id);
            emit TalkDeviceChanged(m_channel, old);
            updateTransmitPage();
        }
    }
    stamp();
}

// Works in two ways. A device with separate inputs opens or closes its number row and keeps its
// check mark; a plain device is switched on or off and the channel's PTT list is rebuilt.
void cdeviceselector::on_vexaPttSelected(bool checked)
{
    auto* button = qobject_cast<QToolButton*>(sender());
    if (!button)
        return;
    auto* device = button->property("channelobj").value<TerminalChannel*>();
    QList<QWidget*> holders = ui->wdPtt->findChildren<QWidget*>(QStringLiteral("underlay"));
    if (device && device->hasPttInputs(1)) {
        const bool blocked = button->blockSignals(true);
        // Undoes the toggle the click has just made: for these devices the mark means that at
        // least one input is chosen, which on_vexaPttNumberButtonSelected looks after.
        button->setChecked(!checked);
        button->blockSignals(blocked);
        QWidget* holder = button->parentWidget();
        // "activebtn" marks the holder whose number row is open, so a second click on the same
        // device closes it.
        if (holder->property("activebtn").toBool()) {
            for (QWidget* h : holders)
                setPropertyAndPolish(h, "activebtn", false);
            ui->pPttButtons->hide();
        } else {
            for (QWidget* h : holders)
                setPropertyAndPolish(h, "activebtn", h == holder);
            // The row is shared by all devices, so the previous device's numbers go first. The
            // sender sits in another area and survives.
            clearDeviceAreas(ui->pPttButtons);
            auto* row = static_cast<QBoxLayout*>(ui->pPttButtons->layout());
            row->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
            QList<uchar> chosen;
            if (m_channel)
                chosen = m_channel->vexaPttButtons().values(device->channelId);
            const int inputs = device->buttonStatusById.size();
            for (int i = 1; i <= inputs; ++i) {
                QToolButton* number = createPttNumberButton(ui->pPttButtons, device->channelId, i);
                if (chosen.contains(uchar(i))) {
                    number->setChecked(true);
                    number->setProperty("vexa_selected", true);
                }
                // Input ids run from 1 to the number of known button states; the device decides
                // which of them can be chosen now.
                number->setEnabled(device->isPttButtonSelectable(uchar(i)));
                connect(number, &QToolButton::toggled, this, &cdeviceselector::on_vexaPttNumberButtonSelected);
                row->addWidget(number);
            }
            row->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
            // Lifts the fixed size so that fixSize can make the dialog larger for the row that is
            // about to appear.
            setFixedSize(releasedSize, releasedSize);
            ui->pPttButtons->show();
        }
        fixSize();
    } else {
        // An open number row belongs to another device, so choosing a plain one closes it.
        if (ui->pPttButtons->isVisible()) {
            for (QWidget* h : holders)
                setPropertyAndPolish(h, "activebtn", false);
            ui->pPttButtons->hide();
            fixSize();
        }
        setPropertyAndPolish(button, "vexa_selected", button->isChecked());
        button->update();
        applyPttList();
    }
    stamp();
}

// Rebuilds the whole list from the checked buttons, so their check marks have to be right before
// the call. Listeners get the previous list as comma-separated ids.
void cdeviceselector::applyPttList()
{
    if (!m_channel)
        return;
    QStringList list;
    for (QToolButton* b : toolButtonsUnder(ui->wdPtt))
        if (b->isChecked())
            list << QString::number(b->property("channelid").toUInt());
    const QString old = m_channel->vexaPttList().join(QLatin1Char(','));
    m_channel->setVexaPttList(list);
    emit PttListChanged(m_channel, old);
}

void cdeviceselector::on_vexaPttNumberButtonSelected(bool checked)
{
    auto* sender = qobject_cast<QToolButton*>(this->sender());
    if (!sender)
        return;
    setPropertyAndPolish(sender, "vexa_selected", checked);
    sender->update();
    if (m_channel) {
        const QList<QToolButton*> numbers = toolButtonsUnder(ui->pPttButtons);
        // The row shows the inputs of a single device, so the first button speaks for all of them.
        const uint deviceId = numbers.isEmpty() ? 0 : numbers.first()->property("buttoncid").toUInt();
        QVector<uchar> selected;
        for (QToolButton* b : numbers)
            if (b->isChecked())
                selected << uchar(b->property("buttonnid").toInt());
        // Has to be read before setVexaPttButtonList replaces the values; sorted, so listeners get
        // the old ids in rising order.
        QList<uchar> oldValues = m_channel->vexaPttButtons().values(deviceId);
        std::sort(oldValues.begin(), oldValues.end());
        ButtonIdList old;
        for (uchar v : oldValues)
            old << quint8(v);
        m_channel->setVexaPttButtonList(deviceId, selected);
        emit PttButtonListChanged(m_channel, deviceId, old);
        // The device's own mark changes only between none and some: going from no input to input 2
        // checks it, adding input 3 leaves it and the PTT list alone.
        if (old.isEmpty() != selected.isEmpty()) {
            for (QToolButton* b : toolButtonsUnder(ui->wdPtt)) {
                if (b->property("channelid").toUInt() != deviceId)
                    continue;
                // An unblocked setChecked would run on_vexaPttSelected, which would undo the mark
                // and close the number row.
                const bool blocked = b->blockSignals(true);
                b->setChecked(!selected.isEmpty());
                b->blockSignals(blocked);
                setPropertyAndPolish(b, "vexa_selected", !selected.isEmpty());
                b->update();
            }
            applyPttList();
        }
    }
    stamp();
}

// Each movement restarts the 100 ms wait, so a steady drag leads to one change at its end and not
// one per step.
void cdeviceselector::volumeSlider_valueChanged(int value)
{
    Q_UNUSED(value)
    m_volumeTimer->start(100);
}

void cdeviceselector::volumeDelayTimer()
{
    if (!m_channel)
        return;
    const float shown = m_channel->playVolume + (m_channel->selfListening() ? m_channel->selflistenVolume : 0.0f);
    // Back from tenths: position 12 is 1.2. Each side is compared on its own, so moving one slider
    // does not announce the other volume.
    const float c = float(ui->sliderReceiveVolume->value()) / 10.0f;
    if (volumesDiffer(shown, c)) {
        m_channel->playVolume = c;
        emit PlayVolumeChanged(m_channel);
        updateReceivePage();
    }
    const float t = float(ui->sliderSendVolume->value()) / 10.0f;
    if (volumesDiffer(m_channel->talkVolume, t)) {
        m_channel->talkVolume = t;
        emit TalkVolumeChanged(m_channel);
        updateTransmitPage();
    }
}

// Shows the device name in the title only if the text plus 5 pixels fits the box; otherwise the
// short title stays. Without a channel the volume reads "-".
void cdeviceselector::updateReceivePage()
{
    QString title = tr("Прием");
    QString text = QStringLiteral("-");
    if (m_channel) {
        TerminalChannel* device = findPlayDevice(m_channel->vexaListener());
        const QString name = device ? device->deviceDisplayName() : tr("РП по умолчанию");
        const QString longTitle = tr("Прием: %1").arg(name);
        if (ui->gbReceive->fontMetrics().horizontalAdvance(longTitle) + 5 <= ui->gbReceive->width())
            title = longTitle;
        text = volumeLabelText(m_channel->playVolume +
                               (m_channel->selfListening() ? m_channel->selflistenVolume : 0.0f));
    }
    ui->gbReceive->setTitle(title);
    ui->lPlayVolume->setText(text);
    stamp();
}

void cdeviceselector::updateTransmitPage()
{
    QString title = tr("Передача");
    QString text = QStringLiteral("-");
    if (m_channel) {
        TerminalChannel* device = findTalkDevice(m_channel->vexaTalker());
        const QString name = device ? device->deviceDisplayName() : tr("РП по умолчанию");
        const QString longTitle = tr("Передача: %1").arg(name);
        if (ui->gbSend->fontMetrics().horizontalAdvance(longTitle) + 5 <= ui->gbSend->width())
            title = longTitle;
        // Unlike the receive side, nothing is added for self-listening here.
        text = volumeLabelText(m_channel->talkVolume);
    }
    ui->gbSend->setTitle(title);
    ui->lTalkVolume->setText(text);
    stamp();
}

// Handles two separate changes, the event and the mute state. Choosing -1 mutes and keeps the
// stored event; any other id ends muting, even when it is the event already set.
void cdeviceselector::eventSelected(int id)
{
    if (m_channel) {
        TerminalChannel* base = baseChannel();
        const int old = base->incomingVoiceEvent;
        const bool mute = id == -1;
        if (!mute && id != old) {
            m_channel->incomingVoiceEvent = id;
            emit IncomingVoiceEventChanged(m_channel, old);
        }
        if (mute != m_channel->muteIncomingCall()) {
            reportAction(mute ? 176 : 177, ui->btMuteIncoming->accessibleName());
            m_channel->setMuteIncomingCall(mute);
            emit MuteIncomingChanged(m_channel);
        }
    }
    // The icon and number are set again even if nothing changed, and they fall back to "off" and
    // empty without a channel.
    const bool muted = m_channel && m_channel->muteIncomingCall();
    ui->btMuteIncoming->setIcon(QIcon(QStringLiteral(":/images/incoming_call_mute_%1.png")
                                          .arg(muted ? QStringLiteral("on") : QStringLiteral("off"))));
    updateIncomingVoiceNum();
}

// Can run twice, since closing a visible dialog hides it as well. The second run finds no channel,
// so channelConfigFinished is emitted once per channel.
void cdeviceselector::finishChannelConfig()
{
    m_voiceEventSelector->hide();
    // A pending volume change must not fire after the channel has been given up.
    m_volumeTimer->stop();
    if (m_channel) {
        TerminalChannel* old = m_channel;
        old->setSelectedInDesigner(false);
        m_channel = nullptr;
        emit channelConfigFinished(old);
    }
}

void cdeviceselector::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Whether the long titles fit depends on the box widths, so they are worked out again on
    // showing.
    updateReceivePage();
    updateTransmitPage();
    stamp();
}

void cdeviceselector::hideEvent(QHideEvent* event)
{
    finishChannelConfig();
    QDialog::hideEvent(event);
}

void cdeviceselector::closeEvent(QCloseEvent* event)
{
    finishChannelConfig();
    QDialog::closeEvent(event);
}

void cdeviceselector::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
