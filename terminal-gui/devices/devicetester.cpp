#include "devices/devicetester.h"
#include "gui/plaintooltip.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>
#include <cmath>

#include "channel/terminalchannel.h"
#include "core/dialoghelpers.h"
#include "core/generalsettings.h"
#include "core/stylehelpers.h"
#include "devices/cdeviceselector.h"
#include "devices/devicebuttons.h"
#include "gui/clickablelabel.h"
#include "manager/logtexts.h"
#include "manager/terminalchannelmanager.h"
#include "vexadevicehelpers.h"
#include "widgets/textslider.h"

namespace {

constexpr int releasedSize = 16777215;

QGroupBox* page(QWidget* parent, const char* name, const char* layout, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setFlat(true);
    auto* grid = new QGridLayout(box);
    grid->setObjectName(QLatin1String(layout));
    grid->setSpacing(2);
    return box;
}

QFrame* vline(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

TextSlider* columnSlider(QWidget* parent)
{
    auto* slider = new TextSlider(Qt::Vertical, parent);
    slider->setMinimumSize(58, 194);
    slider->setMaximumWidth(58);
    slider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setPageStep(1);
    auto* timer = new QTimer(slider);
    timer->setSingleShot(true);
    slider->setProperty("tmr", QVariant::fromValue(static_cast<QObject*>(timer)));
    QObject::connect(slider, &QSlider::valueChanged, timer, [timer] { timer->start(100); });
    return slider;
}

QTimer* sliderTimer(QObject* slider)
{
    return qobject_cast<QTimer*>(slider->property("tmr").value<QObject*>());
}

ClickableLabel* valueLabel(QWidget* parent)
{
    auto* label = new ClickableLabel(QStringLiteral("0.0"), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

quint32 controlWord(const std::array<quint8, 4>& bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

float currentVolume(TerminalChannel* channel, bool player)
{
    if (!player)
        return channel->talkVolume;
    return channel->playVolume + (channel->selfListening() ? channel->selflistenVolume : 0.0f);
}

} // namespace

DeviceTester::DeviceTester(TerminalChannelManager* manager, QWidget* parent)
    : QDialog(parent), m_manager(manager)
{
    qRegisterMetaType<TerminalChannel*>("TerminalChannelPtr");
    setObjectName(QStringLiteral("DeviceTester"));
    resize(436, 267);
    setWindowTitle(tr("Настройка РП"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_3"));
    grid->setSpacing(0);
    m_rx = page(this, "gbRx", "gridLayout_2", tr("Приём"));
    m_tx = page(this, "gbTx", "gridLayout", tr("Передача"));
    m_brightness = page(this, "gbDisplayBrightness", "gridLayout_6", tr("Яркость"));
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("pToolbar"));
    auto* toolGrid = new QGridLayout(toolbar);
    toolGrid->setObjectName(QStringLiteral("gridLayout_5"));
    toolGrid->setHorizontalSpacing(0);
    toolGrid->setVerticalSpacing(2);
    toolGrid->setContentsMargins(0, 0, 0, 0);
    m_close = new QToolButton(toolbar);
    m_close->setObjectName(QStringLiteral("btClose"));
    m_close->setMinimumHeight(60);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAccessibleName(QStringLiteral("Закрыть окно"));
    m_pageButtons = new QWidget(toolbar);
    m_pageButtons->setObjectName(QStringLiteral("pPageButtons"));
    m_pageButtons->setMaximumWidth(70);
    // The page panel of the form; the dialog keeps it hidden (both pages show side by side).
    auto* pageGrid = new QGridLayout(m_pageButtons);
    pageGrid->setObjectName(QStringLiteral("gridLayout_4"));
    pageGrid->setSpacing(2);
    int pageRow = 0;
    for (const auto& page : {std::make_pair("btOpenParams", tr("ПРМ")), std::make_pair("btOpenFreq", tr("ПРД"))}) {
        auto* b = new QPushButton(page.second, m_pageButtons);
        b->setObjectName(QLatin1String(page.first));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        if (pageRow == 0) {
            b->setIconSize(QSize(48, 48));
            b->setChecked(true);
        }
        pageGrid->addWidget(b, pageRow++, 0);
    }
    toolGrid->addWidget(m_close, 0, 0);
    toolGrid->addWidget(m_pageButtons, 1, 0);
    grid->addWidget(m_rx, 0, 0);
    grid->addWidget(vline(this, "line"), 0, 2);
    grid->addWidget(m_tx, 0, 3);
    grid->addWidget(vline(this, "line_2"), 0, 4);
    grid->addWidget(m_brightness, 0, 5);
    grid->addWidget(toolbar, 0, 6);
    connect(m_close, &QToolButton::clicked, this, [this] {
        reportDialogAction(m_manager, 162, windowTitle(), m_close->accessibleName());
        hide();
    });
    m_pageButtons->hide();
    m_brightness->hide();
    if (m_manager)
        connect(m_manager, &TerminalChannelManager::displayBrightnessControlAvailable, this,
                &DeviceTester::brightnessControlAvailable);
    setProperty("lastactiontime", 0);
}

bool DeviceTester::speakerVolumeMode(TerminalChannel* channel, bool player)
{
    // With "LSHV" a speaker's receive slider sets the device's own volume in percent.
    return player && generalSettings.LSHV && channel->isSpeaker();
}

int DeviceTester::brightnessMidpoint(int minimum, int maximum)
{
    // The middle of the range; half the width alone lies below a minimum above it.
    return minimum + (maximum - minimum) / 2;
}

void DeviceTester::clearPage(QGroupBox* box)
{
    QLayout* layout = box->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QList<QToolButton*> DeviceTester::testButtons() const
{
    QList<QToolButton*> buttons;
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->property("vexa_indicator").toBool())
            buttons << b;
    return buttons;
}

void DeviceTester::setDeviceChannels(const QList<TerminalChannel*>& channels)
{
    setFixedSize(releasedSize, releasedSize);
    clearPage(m_rx);
    clearPage(m_tx);
    m_devices.clear();
    for (TerminalChannel* c : channels)
        if (c && (c->isListenerDevice() || c->isTalkerDevice()))
            m_devices << c;
    std::sort(m_devices.begin(), m_devices.end(), cdeviceselector::deviceChannelLessThan);
    setUpdatesEnabled(false);
    auto* rxGrid = static_cast<QGridLayout*>(m_rx->layout());
    auto* txGrid = static_cast<QGridLayout*>(m_tx->layout());
    int rxColumns = 0, txColumns = 0;
    for (TerminalChannel* c : m_devices) {
        if (c->isListenerDevice())
            rxGrid->addWidget(deviceColumn(m_rx, c, true), 0, rxColumns++);
        if (c->isTalkerDevice())
            txGrid->addWidget(deviceColumn(m_tx, c, false), 0, txColumns++);
    }
    for (QGroupBox* box : {m_rx, m_tx}) {
        if ((box == m_rx ? rxColumns : txColumns) > 0)
            continue;
        auto* placeholder = new QWidget(box);
        placeholder->setFixedSize(58, 300);
        placeholder->setProperty("nodevice", true);
        static_cast<QGridLayout*>(box->layout())->addWidget(placeholder, 0, 0);
    }
    adjustSize();
    setUpdatesEnabled(true);
    // Each label shows the current value at once.
    for (QSlider* slider : findChildren<QSlider*>())
        if (QTimer* timer = sliderTimer(slider))
            emit timer->timeout({});
}

QWidget* DeviceTester::deviceColumn(QWidget* parent, TerminalChannel* channel, bool player)
{
    auto* column = new QWidget(parent);
    column->setFixedSize(58, 300);
    auto* grid = new QGridLayout(column);
    grid->setSpacing(4);
    grid->setContentsMargins(0, 0, 0, 0);
    ClickableLabel* label = valueLabel(column);
    TextSlider* slider = columnSlider(column);
    const bool percent = speakerVolumeMode(channel, player);
    {
        // The dialog shows the first value at once; a delayed apply of it would later overwrite
        // what the device reports meanwhile.
        const QSignalBlocker quiet(slider);
        slider->setRange(percent ? 0 : -40, percent ? 100 : 20);
        slider->setValue(int(std::trunc(currentVolume(channel, player) * (percent ? 1 : 10))));
    }
    auto* button = new QToolButton(column);
    button->setFixedSize(58, 58);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    button->setAutoRaise(true);
    const QString name = channel->deviceName();
    button->setText(deviceButtonText(name));
    const QString tip = plainToolTip(OnePass(tr("%1 (канал %2)"), channel->deviceDisplayName(), channel->channelId));
    button->setToolTip(tip);
    slider->setToolTip(tip);
    const int status = channel->lastStatus.sigStatus;
    for (QObject* o : {static_cast<QObject*>(button), static_cast<QObject*>(slider)}) {
        o->setProperty("channelid", int(channel->channelId));
        o->setProperty("channelobj", QVariant::fromValue(channel));
        o->setProperty("player", player);
    }
    button->setProperty("vexa_indicator", true);
    button->setProperty("vexa_devicetype",
                        getVexaIconName(name, true, QString(), QStringLiteral("images")) + deviceStatusSuffix(status));
    button->setProperty("vexa_signalling_status", p1ChannelStatusName(quint8(status), false));
    button->setProperty("vexa_selected", false);
    grid->addWidget(label, 0, 0);
    grid->addWidget(slider, 1, 0);
    grid->addWidget(button, 2, 0);
    column->setEnabled(status == P1Protocol::CS_UP);
    connect(sliderTimer(slider), &QTimer::timeout, this,
            [this, slider, label, channel, player] { applyVolume(slider, label, channel, player); });
    connect(label, &ClickableLabel::clicked, slider, [slider, percent] { slider->setValue(percent ? 10 : 0); });
    if (percent)
        connect(channel, &TerminalChannel::speakerVolumeChanged, slider, [this, slider, label, channel](int value) {
            if (!isVisible() || value == slider->value())
                return;
            channel->playVolume = float(value);
            const bool blocked = slider->blockSignals(true);
            slider->setValue(value);
            slider->blockSignals(blocked);
            label->setText(QString::number(value));
        });
    connect(button, &QToolButton::toggled, this,
            [this, button, channel, player](bool checked) { testToggled(button, channel, player, checked); });
    return column;
}

void DeviceTester::applyVolume(QSlider* slider, QLabel* label, TerminalChannel* channel, bool player)
{
    const bool percent = speakerVolumeMode(channel, player);
    const float value = percent ? float(slider->value()) : float(slider->value()) / 10.0f;
    if (m_manager && volumesDiffer(currentVolume(channel, player), value)) {
        if (player) {
            channel->playVolume = value;
            if (percent)
                m_manager->sendDeviceControl(channel, quint32(channel->speakerControlCode) |
                                                          quint32(channel->speakerControlByte) << 16 |
                                                          quint32(quint8(slider->value())) << 24);
            else
                m_manager->savePlayVolume(channel);
        } else {
            channel->talkVolume = value;
            m_manager->saveTalkVolume(channel);
        }
        // A running test picks up the new volume.
        QToolButton* own = slider->parentWidget()->findChild<QToolButton*>();
        if (own && own->isChecked()) {
            emit own->toggled(true);
        } else if (player) {
            for (QToolButton* b : testButtons())
                if (b->isChecked() && !b->property("player").toBool() &&
                    b->property("channelid").toInt() == int(channel->channelId))
                    emit b->toggled(true);
        }
    }
    label->setText(signedOneDecimal(value));
}

void DeviceTester::uncheckTests(QToolButton* except)
{
    if (m_busy)
        return;
    m_busy = true;
    for (QToolButton* b : testButtons())
        if (b != except && b->isChecked())
            b->setChecked(false);
    m_busy = false;
}

void DeviceTester::testToggled(QToolButton* button, TerminalChannel* channel, bool player, bool checked)
{
    uncheckTests(button);
    if (m_manager) {
        if (player) {
            if (checked)
                m_manager->muxGeneratorToChannel(channel, true);
            else
                m_manager->remuxTalker(channel);
        } else if (channel->isListenerDevice()) {
            m_manager->muxSetListener(channel, channel, !checked, false, 0, -127.0f);
        } else if (channel->isMicrophone()) {
            m_manager->muxSetListener(channel, m_manager->findDeviceChannel(-1, 1), !checked, false, 0, -127.0f);
        }
    }
    setPropertyAndPolish(button, "vexa_selected", checked);
    button->update();
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

bool DeviceTester::brightnessShown() const
{
    return m_brightnessChannel && m_manager && m_manager->channelList().contains(m_brightnessChannel) &&
           m_brightnessChannel->lastStatus.sigStatus == P1Protocol::CS_UP;
}

void DeviceTester::brightnessControlAvailable(TerminalChannel* channel)
{
    if (m_brightnessChannel)
        disconnect(m_brightnessChannel, nullptr, this, nullptr);
    m_brightnessChannel = channel;
    clearPage(m_brightness);
    if (!channel) {
        m_brightness->hide();
        return;
    }
    static_cast<QGridLayout*>(m_brightness->layout())->addWidget(brightnessColumn(m_brightness, channel), 0, 0);
    m_brightness->setVisible(brightnessShown());
    adjustSize();
}

QWidget* DeviceTester::brightnessColumn(QWidget* parent, TerminalChannel* channel)
{
    auto* column = new QWidget(parent);
    column->setFixedSize(58, 300);
    auto* grid = new QGridLayout(column);
    grid->setSpacing(4);
    grid->setContentsMargins(0, 0, 0, 0);
    const int minimum = channel->auxEncoderStatus[1];
    const int maximum = channel->auxEncoderStatus[2];
    ClickableLabel* label = valueLabel(column);
    label->setText(QString::number(channel->auxEncoderStatus[3]));
    TextSlider* slider = columnSlider(column);
    slider->setRange(minimum, maximum);
    slider->setValue(channel->auxEncoderStatus[3]);
    slider->setToolTip(plainToolTip(OnePass(tr("%1 (канал %2)"), channel->deviceDisplayName(), channel->channelId)));
    slider->setProperty("channelid", int(channel->channelId));
    slider->setProperty("channelobj", QVariant::fromValue(channel));
    grid->addWidget(label, 0, 0);
    grid->addWidget(slider, 1, 0);
    column->setEnabled(channel->lastStatus.sigStatus == P1Protocol::CS_UP);
    connect(sliderTimer(slider), &QTimer::timeout, this, [this, slider, label, channel] {
        if (slider->value() != channel->auxEncoderStatus[3] && m_manager) {
            const int value = std::max(std::min(slider->value(), int(channel->auxEncoderStatus[2])),
                                       int(channel->auxEncoderStatus[1]));
            channel->auxEncoderStatus[3] = quint8(value);
            emit channel->displayBrightnessChanged(value);
            m_manager->sendDeviceControl(channel, controlWord(channel->auxEncoderStatus));
        }
        label->setText(QString::number(slider->value()));
    });
    connect(label, &ClickableLabel::clicked, slider, [slider, channel] {
        slider->setValue(brightnessMidpoint(channel->auxEncoderStatus[1], channel->auxEncoderStatus[2]));
    });
    connect(channel, &TerminalChannel::displayBrightnessChanged, slider, [slider, label](int value) {
        if (value == slider->value())
            return;
        const bool blocked = slider->blockSignals(true);
        slider->setValue(value);
        slider->blockSignals(blocked);
        label->setText(QString::number(slider->value()));
    });
    return column;
}

void DeviceTester::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    for (QGroupBox* box : {m_rx, m_tx, m_brightness})
        box->setMinimumWidth(QFontMetrics(box->font()).boundingRect(box->title()).width() + 10);
    m_brightness->setVisible(brightnessShown());
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void DeviceTester::hideEvent(QHideEvent* event)
{
    uncheckTests(nullptr);
    QDialog::hideEvent(event);
}

void DeviceTester::closeEvent(QCloseEvent* event)
{
    uncheckTests(nullptr);
    QDialog::closeEvent(event);
}

void DeviceTester::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
