#include "zurvradioggsbuttonbase.h"

#include "zurvsubbuttonpainting.h"
#include "zurvvoiceindication.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using ZURV::cornerRect;
using ZURV::devicePositionColour;
using ZURV::smallerFont;

ZURVRadioGgsButtonBase::ZURVRadioGgsButtonBase(QWidget *parent)
    : QPushButton(parent),
      m_voice(new ZURVVoiceIndication(this, nullptr)) // only "alertOn" flashes
{
    setProperty("alerting", false);
    setProperty("alertOn", false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);

    connect(m_voice->stopTimer(), &QTimer::timeout, this, &ZURVRadioGgsButtonBase::flashStopperTimer_Timeout);
    connect(m_voice, &ZURVVoiceIndication::flashingChanged, this, &ZURVRadioGgsButtonBase::flashingChanged);

    // A release emitted while the button is still down is an auto-repeat step, not the end of
    // the press; any other one settles the press.
    connect(this, &QAbstractButton::released, this, [this] {
        if (!isDown())
            m_releaseOwed = false;
    });
}

ZURVRadioGgsButtonBase::~ZURVRadioGgsButtonBase() = default;

void ZURVRadioGgsButtonBase::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    m_logicState = state;
    ZURV::setLogicStyleProperties(this, state);
    if (state == ZURV::LogicNone)
        setMediaOn(false, false);
    refreshStyle();
}

void ZURVRadioGgsButtonBase::setMediaOn(bool on, bool delayedOff)
{
    QTimer *stopTimer = m_voice->stopTimer();
    if (on == m_voice->alerting() && !stopTimer->isActive())
        return;
    if (on) {
        // Voice is shown only on a multiplexed channel.
        if (m_logicState != ZURV::LogicM)
            return;
        stopTimer->stop();
    } else {
        if (delayedOff) {
            stopTimer->start();
            return;
        }
        stopTimer->stop();
    }
    if (m_voice->setAlerting(on))
        emit alertingChanged(on, isRx);
}

bool ZURVRadioGgsButtonBase::alerting() const
{
    return m_voice->alerting();
}

bool ZURVRadioGgsButtonBase::flashPhase() const
{
    return m_voice->flashPhase();
}

void ZURVRadioGgsButtonBase::flashButton()
{
    m_voice->flash();
}

void ZURVRadioGgsButtonBase::flashStopperTimer_Timeout()
{
    setMediaOn(false, false);
}

void ZURVRadioGgsButtonBase::setVoiceDetectFlashTimeout(int ms)
{
    m_voice->stopTimer()->setInterval(ms);
}

int ZURVRadioGgsButtonBase::voiceDetectFlashTimeout() const
{
    return m_voice->stopTimer()->interval();
}

void ZURVRadioGgsButtonBase::setDesignerMode(bool on)
{
    if (on == m_designerMode)
        return;
    m_designerMode = on;
    if (!on)
        return; // the next device update computes the icons again
    // The editor shows no "missing device" marks.
    if (ZURV::clearNoDeviceIcons({&m_deviceIcon, &m_extra[0].icon, &m_extra[1].icon}))
        update();
}

void ZURVRadioGgsButtonBase::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVRadioGgsButtonBase::setPriority(int priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    update();
}

void ZURVRadioGgsButtonBase::setRadioGroupID(int id)
{
    if (id == m_radioGroupID)
        return;
    m_radioGroupID = id;
    update();
}

void ZURVRadioGgsButtonBase::setBssOn(bool on)
{
    if (on == m_bssOn)
        return;
    m_bssOn = on;
    update();
}

void ZURVRadioGgsButtonBase::setBssActiveChannel(bool on)
{
    if (on == m_bssActiveChannel)
        return;
    m_bssActiveChannel = on;
    update();
}

void ZURVRadioGgsButtonBase::setRadioPttStuckTime(int ms)
{
    m_radioPttStuckTime = ms;
}

void ZURVRadioGgsButtonBase::setRadioPttStuckReleaseTime(int ms)
{
    m_radioPttStuckReleaseTime = ms;
}

void ZURVRadioGgsButtonBase::setVexa(int id)
{
    if (id == m_vexa)
        return;
    m_vexa = id;
    updateVexasInfo();
}

void ZURVRadioGgsButtonBase::setVexaExtraListener(int id)
{
    if (id == m_extra[0].id)
        return;
    m_extra[0].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioGgsButtonBase::setVexaExtraTalker(int id)
{
    if (id == m_extra[1].id)
        return;
    m_extra[1].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioGgsButtonBase::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    if (info == m_vexaChannelsInfo)
        return;
    m_vexaChannelsInfo = info;
    updateVexasInfo();
}

void ZURVRadioGgsButtonBase::updateVexasInfo()
{
    ZURV::selectOwnDevice(m_vexaChannelsInfo, m_vexa, isRx, m_designerMode, m_deviceIcon, m_devicePosition);
    update();
    updateVexasExtraInfo();
}

void ZURVRadioGgsButtonBase::updateVexasExtraInfo()
{
}

void ZURVRadioGgsButtonBase::setMuxedVexaChannels(const QMap<uint, QString> &devices)
{
    ZURV::selectMuxedDevice(devices, m_muxedVexa, m_muxedVexaName, m_muxedIcon, m_muxedPosition);
    update();
}

void ZURVRadioGgsButtonBase::updatePttDeviceInfo()
{
    ZURV::selectPttDevice(m_vexaChannelsInfo, m_vexa, m_designerMode, m_deviceIcon, m_devicePosition, m_muxedIcon,
                          m_muxedPosition);
    update();
}

void ZURVRadioGgsButtonBase::updateExtraDevicesInfo()
{
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[0], true);
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[1], false);
    update();
}

void ZURVRadioGgsButtonBase::mousePressEvent(QMouseEvent *event)
{
    if (!pressable) {
        event->accept();
        emit pressed();
        return;
    }
    QPushButton::mousePressEvent(event);
    // Only a press that took the button down is owed a release.
    if (event->button() == Qt::LeftButton)
        m_releaseOwed = isDown();
}

void ZURVRadioGgsButtonBase::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving a held sub-button neither releases it nor emits released().
    event->accept();
}

void ZURVRadioGgsButtonBase::releaseReportingDragOut(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (!rect().contains(event->localPos().toPoint()) && m_releaseOwed) {
        m_releaseOwed = false;
        emit released();
    }
}

void ZURVRadioGgsButtonBase::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        setFont(font());
}

bool ZURVRadioGgsButtonBase::pressedShift() const
{
    return ZURV::subButtonPressedShift(this, pressable);
}

bool ZURVRadioGgsButtonBase::pressedLook() const
{
    return ZURV::subButtonPressedLook(this, pressable, addressStatus);
}

QRect ZURVRadioGgsButtonBase::iconBox(int top, bool pressed) const
{
    const QRect box = cornerRect(width() - 19, top, width() - 4, top + 15);
    return pressed ? box.translated(1, 1) : box;
}

void ZURVRadioGgsButtonBase::drawIcon(QPainter &painter, const QRect &box, const QString &path) const
{
    ZURV::drawDeviceIcon(painter, box, path);
}

void ZURVRadioGgsButtonBase::drawNumber(QPainter &painter, const QRect &iconRect, int position, const QString &iconPath,
                    const QColor &colour) const
{
    // The number keeps the style of the sub-button's font.
    ZURV::drawDevicePosition(painter, font(), iconRect, position, iconPath, colour, false);
}

void ZURVRadioGgsButtonBase::drawFrame(QPainter &painter, int percent, const QColor &colour) const
{
    ZURV::drawSubButtonFrame(painter, size(), pressedShift(), percent, colour);
}

void ZURVRadioGgsButtonBase::drawDesignerLabel(QPainter &painter, const QString &text) const
{
    ZURV::drawDesignerLabel(painter, font(), size(), text, false);
}

void ZURVRadioGgsButtonBase::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const bool look = pressedLook();
    const bool inMux = m_logicState == ZURV::LogicM;
    const int mainTop = isBss ? h / 2 - 8 : 3;

    // Device icons. A receive channel that is not the one best signal selected shows no
    // multiplexed device.
    if (inMux && !(isRx && m_bssOn && !m_bssActiveChannel)) {
        const QRect box = iconBox(mainTop, look);
        if (!m_muxedIcon.isEmpty()) {
            drawIcon(painter, box, m_muxedIcon);
            drawNumber(painter, box, m_muxedPosition, m_muxedIcon, Qt::white);
        } else if (!m_deviceIcon.isEmpty()) {
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon, Qt::white);
        }
    } else if (isEnabled() && !m_deviceIcon.isEmpty()) {
        const bool stateShowsDevice = m_logicState == ZURV::LogicNone || m_logicState == ZURV::LogicWSA
                                      || m_logicState == ZURV::LogicWM || m_logicState == ZURV::LogicWD;
        if (stateShowsDevice || m_designerMode || isBss) {
            const QRect box = iconBox(mainTop, look);
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon, devicePositionColour(m_deviceIcon, false));
        }
    }
    if (isBss && isEnabled()) {
        for (int i = 0; i < 2; ++i) {
            const ExtraDevice &record = m_extra[i];
            const bool useMuxed = inMux && !record.muxedIcon.isEmpty();
            const QString icon = useMuxed ? record.muxedIcon : record.icon;
            if (icon.isEmpty())
                continue;
            const QRect box = iconBox(i == 0 ? 3 : h - 19, look);
            drawIcon(painter, box, icon);
            drawNumber(painter, box, useMuxed ? record.muxedPosition : record.position, icon,
                       devicePositionColour(icon, true));
        }
    }

    // Best-signal group of a receive channel in a best-signal selection.
    if (isRx && m_bssOn && inMux) {
        const bool phase = m_voice->flashPhase();
        QFont font = smallerFont(this->font(), 4, 3);
        if (!m_bssActiveChannel)
            font.setWeight(QFont::Normal);
        QColor colour;
        if (m_bssActiveChannel)
            colour = phase ? QColor(Qt::red) : QColor(0, 0, 160);
        else
            colour = phase ? QColor(Qt::black) : QColor(Qt::white);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        QRect area = cornerRect(0, 0, w - 1, h - 2);
        if (look)
            area.translate(1, 1);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, tr("BSS: %1").arg(m_radioGroupID));
        painter.restore();
    }

    // Retransmission: on Rx only in mode 3.
    if ((isTx && retranslateMode != 0) || (isRx && retranslateMode == 3))
        ZURV::drawRetransmissionIcon(painter, size(), look, inMux);

    ZURV::paintInvalidMarks(painter, size(), invalid, invalidHw);
}
