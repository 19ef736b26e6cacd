#include "zurvradiobuttonbase.h"

#include "zurvvoiceindication.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

ZURVRadioButtonBase::ZURVRadioButtonBase(QWidget *parent)
    : QPushButton(parent),
      m_voice(new ZURVVoiceIndication(this, [this] { return m_logicState != ZURV::LogicM; }))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setProperty("alerting", false);
    setProperty("alertOn", false);
    setProperty("alertExOn", false);

    connect(m_voice->stopTimer(), &QTimer::timeout, this, &ZURVRadioButtonBase::flashStopperTimer_Timeout);
    connect(m_voice, &ZURVVoiceIndication::flashingChanged, this, &ZURVRadioButtonBase::flashingChanged);

    // A release emitted while the button is still down is an auto-repeat step, not the end of the press.
    connect(this, &QAbstractButton::released, this, [this] {
        if (!isDown())
            m_releaseOwed = false;
    });
}

ZURVRadioButtonBase::~ZURVRadioButtonBase() = default;

void ZURVRadioButtonBase::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    if (m_logicState == ZURV::LogicNone)
        setMediaOn(false, false, false);
    ZURV::setLogicStyleProperties(this, state);
    if (state == ZURV::LogicNone) {
        setMediaOn(false, false, false);
        reserveMark = false;
    }
    m_logicState = state;
    refreshStyle();
    // Voice seen without a session shows again once the sub-button is idle.
    if (m_sessionlessVoice && state == ZURV::LogicNone)
        setMediaOn(true, true, true);
}

void ZURVRadioButtonBase::setMediaOn(bool v, bool lz, bool sl)
{
    if (sl) {
        m_sessionlessVoice = v;
        if (m_logicState == ZURV::LogicM) {
            emit logmsg(QStringLiteral("setMediaOn(v=%1,lz=%2,sl=%3,rx=%4)->HIDE")
                            .arg(flag(v), flag(lz), flag(true), flag(isRx)));
            return;
        }
        if (!showSessionlessVad)
            return;
    }
    emit logmsg(QStringLiteral("setMediaOn(v=%1,lz=%2,sl=%3,rx=%4)").arg(flag(v), flag(lz), flag(sl), flag(isRx)));

    QTimer *stopTimer = m_voice->stopTimer();
    if (v == m_voice->alerting() && !stopTimer->isActive())
        return;
    if (!v && lz) {
        stopTimer->start(stopTimer->interval());
        return;
    }
    stopTimer->stop();
    if (!m_voice->setAlerting(v))
        return;
    if (m_logicState != ZURV::LogicNone)
        emit alertingChanged(v, isRx);
}

bool ZURVRadioButtonBase::alerting() const
{
    return m_voice->alerting();
}

bool ZURVRadioButtonBase::flashPhase() const
{
    return m_voice->flashPhase();
}

void ZURVRadioButtonBase::flashButton()
{
    m_voice->flash();
}

void ZURVRadioButtonBase::flashStopperTimer_Timeout()
{
    setMediaOn(false, false, false);
}

void ZURVRadioButtonBase::setVoiceDetectFlashTimeout(int ms)
{
    m_voice->stopTimer()->setInterval(ms);
}

int ZURVRadioButtonBase::voiceDetectFlashTimeout() const
{
    return m_voice->stopTimer()->interval();
}

void ZURVRadioButtonBase::setDesignerMode(bool on)
{
    if (on == m_designerMode)
        return;
    m_designerMode = on;
    if (!on)
        return; // the next device update recomputes the icons
    if (ZURV::clearNoDeviceIcons({&m_deviceIcon, &m_extra[0].icon, &m_extra[1].icon}))
        update();
}

void ZURVRadioButtonBase::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVRadioButtonBase::setPriority(int priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    update();
}

void ZURVRadioButtonBase::setBssMode(int mode)
{
    if (mode == m_bssMode)
        return;
    m_bssMode = mode;
    update();
}

void ZURVRadioButtonBase::setBssActiveSubchannelIndex(int index)
{
    if (index == m_bssActiveSubchannelIndex)
        return;
    m_bssActiveSubchannelIndex = index;
    update();
}

void ZURVRadioButtonBase::setBssOn(bool on)
{
    if (on == m_bssOn)
        return;
    m_bssOn = on;
    update();
}

void ZURVRadioButtonBase::setBssActiveChannel(bool on)
{
    if (on == m_bssActiveChannel)
        return;
    m_bssActiveChannel = on;
    update();
}

void ZURVRadioButtonBase::setRadioGroupID(int id)
{
    m_radioGroupID = id;
    update();
}

void ZURVRadioButtonBase::setBssPreferredTx(bool on)
{
    if (on == m_bssPreferredTx)
        return;
    m_bssPreferredTx = on;
    setProperty("radioBssPrefTx", on);
    refreshStyle();
}

void ZURVRadioButtonBase::setRadioPttStuckTime(int ms)
{
    m_radioPttStuckTime = ms;
}

void ZURVRadioButtonBase::setRadioPttStuckReleaseTime(int ms)
{
    m_radioPttStuckReleaseTime = ms;
}

void ZURVRadioButtonBase::setVexa(int id)
{
    if (id == m_vexa)
        return;
    m_vexa = id;
    updateVexasInfo();
}

void ZURVRadioButtonBase::setVexaExtraListener(int id)
{
    if (id == m_extra[0].id)
        return;
    m_extra[0].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioButtonBase::setVexaExtraTalker(int id)
{
    if (id == m_extra[1].id)
        return;
    m_extra[1].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioButtonBase::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    if (info == m_vexaChannelsInfo)
        return;
    m_vexaChannelsInfo = info;
    updateVexasInfo();
}

void ZURVRadioButtonBase::updateVexasInfo()
{
    ZURV::selectOwnDevice(m_vexaChannelsInfo, m_vexa, isRx, m_designerMode, m_deviceIcon, m_devicePosition);
    update();
    updateVexasExtraInfo();
}

void ZURVRadioButtonBase::updateVexasExtraInfo()
{
}

void ZURVRadioButtonBase::setMuxedVexaChannels(const QMap<unsigned int, QString> &devices)
{
    ZURV::selectMuxedDevice(devices, m_muxedVexa, m_muxedVexaName, m_muxedIcon, m_muxedPosition);
    update();
}

void ZURVRadioButtonBase::updatePttDeviceInfo()
{
    ZURV::selectPttDevice(m_vexaChannelsInfo, m_vexa, m_designerMode, m_deviceIcon, m_devicePosition, m_muxedIcon,
                          m_muxedPosition);
    update();
    updateVexasExtraInfo();
}

void ZURVRadioButtonBase::updateExtraDevicesInfo()
{
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[0], true);
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[1], false);
    update();
}

void ZURVRadioButtonBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_releaseOwed = true;
    if (pressable) {
        QPushButton::mousePressEvent(event);
        return;
    }
    event->accept();
    emit pressed();
}

void ZURVRadioButtonBase::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving a held sub-button neither releases it nor emits released().
    event->accept();
}

void ZURVRadioButtonBase::releaseReportingDragOut(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->localPos().toPoint();
    if (!rect().contains(at) && m_releaseOwed) {
        m_releaseOwed = false;
        emit released();
    }
}

void ZURVRadioButtonBase::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        setFont(font());
}

bool ZURVRadioButtonBase::pressedShift() const
{
    return ZURV::subButtonPressedShift(this, pressable);
}

bool ZURVRadioButtonBase::pressedLook() const
{
    return ZURV::subButtonPressedLook(this, pressable, addressStatus);
}

QRect ZURVRadioButtonBase::iconBox(IconBox which, bool pressed) const
{
    return ZURV::subButtonIconBox(size(), which, pressed);
}

void ZURVRadioButtonBase::drawIcon(QPainter &painter, const QRect &box, const QString &path) const
{
    ZURV::drawDeviceIcon(painter, box, path);
}

void ZURVRadioButtonBase::drawFrame(QPainter &painter, int percent, const QColor &colour) const
{
    ZURV::drawSubButtonFrame(painter, size(), pressedShift(), percent, colour);
}

void ZURVRadioButtonBase::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const bool look = pressedLook();
    const bool inMux = m_logicState == ZURV::LogicM;
    const bool phase = m_voice->flashPhase();

    // Voice frame.
    if (showSessionlessVad && property("alertExOn").toBool())
        drawFrame(painter, 20, QColor(255, 255, 32, 220));

    ZURV::SubButtonDeviceView devices;
    devices.size = size();
    devices.look = look;
    devices.enabled = isEnabled();
    devices.designerMode = m_designerMode;
    devices.logicState = m_logicState;
    devices.isRx = isRx;
    devices.isTx = isTx;
    devices.centeredIcon = centeredIcon;
    devices.pttSwitch = pttSwitch;
    devices.displayAtIdle = displayVexasAtIdle;
    devices.bssOn = m_bssOn;
    devices.bssActiveChannel = m_bssActiveChannel;
    devices.font = font();
    devices.deviceIcon = m_deviceIcon;
    devices.devicePosition = m_devicePosition;
    devices.muxedIcon = m_muxedIcon;
    devices.muxedPosition = m_muxedPosition;
    devices.extra = m_extra;
    ZURV::paintDeviceIcons(painter, devices);

    if (isRx && m_bssOn && inMux)
        ZURV::paintBssGroupText(painter, font(), size(), look, m_bssActiveChannel, phase, tr("BSS: %1").arg(m_radioGroupID));

    // Best-signal mode text.
    if (m_bssMode > 0 && (isRx || centeredIcon)) {
        QFont font = ZURV::smallerFont(this->font(), 5, 4);
        font.setBold(true);
        QColor colour = Qt::black;
        if (!phase && inMux)
            colour = Qt::white;
        QString text = m_bssMode == 1 ? QStringLiteral("Rx") : QStringLiteral("RTx");
        if (isRx && m_bssActiveSubchannelIndex != -1)
            text = QStringLiteral("%1 %2").arg(text).arg(m_bssActiveSubchannelIndex + 1);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(look ? ZURV::cornerRect(1, 2, w, h) : ZURV::cornerRect(0, 1, w - 1, h - 1),
                         Qt::AlignHCenter | Qt::AlignTop, text);
        painter.restore();
    }

    if (retranslateMode != 0 && (isTx || (isRx && (retranslateMode & 2))))
        ZURV::drawRetransmissionIcon(painter, size(), look, inMux);

    // A receive channel in use that nobody uses any more.
    if (isRx && inMux && channelUsage == 0) {
        painter.save();
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        const QRect r = look ? ZURV::cornerRect(2, 2, w - 3, h - 3) : ZURV::cornerRect(1, 1, w - 4, h - 4);
        painter.drawRect(r.x(), r.y(), r.width() - 1, r.height() - 1);
        painter.restore();
    }

    QFont markFont = ZURV::smallerFont(font(), 2, 2);
    markFont.setBold(true);

    // Reserve mark.
    if (reserveMark) {
        painter.save();
        painter.setFont(markFont);
        painter.setPen(Qt::red);
        painter.drawText(look ? ZURV::cornerRect(3, 2, w, h) : ZURV::cornerRect(2, 1, w - 1, h - 1),
                         Qt::AlignLeft | Qt::AlignTop, noActiveChannel ? tr("-") : tr("Р"));
        painter.restore();
    }

    if (shpdStatus == 1 && property("radioMain").toBool() && isEnabled()) {
        painter.save();
        painter.setFont(markFont);
        painter.setPen(Qt::red);
        painter.drawText(look ? ZURV::cornerRect(4, 1, w, h - 2) : ZURV::cornerRect(3, 0, w - 1, h - 3),
                         Qt::AlignLeft | Qt::AlignBottom, tr("ШПД"));
        painter.restore();
    }

    ZURV::paintInvalidMarks(painter, size(), invalid, invalidHw);
}
