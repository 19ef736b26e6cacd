#include "zurvradioed137buttonbase.h"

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

ZURVRadioEd137ButtonBase::ZURVRadioEd137ButtonBase(QWidget *parent)
    : QPushButton(parent),
      m_voice(new ZURVVoiceIndication(this, [this] { return m_logicState != ZURV::LogicM; }))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setProperty("alerting", false);
    setProperty("alertOn", false);
    setProperty("alertExOn", false);

    connect(m_voice->stopTimer(), &QTimer::timeout, this, &ZURVRadioEd137ButtonBase::flashStopperTimer_Timeout);
    connect(m_voice, &ZURVVoiceIndication::flashingChanged, this, &ZURVRadioEd137ButtonBase::flashingChanged);

    // A release emitted while the button is still down is an auto-repeat step, not the end of the press.
    connect(this, &QAbstractButton::released, this, [this] {
        if (!isDown())
            m_releaseOwed = false;
    });
}

ZURVRadioEd137ButtonBase::~ZURVRadioEd137ButtonBase() = default;

QFont ZURVRadioEd137ButtonBase::smallerFont(const QFont &base, int pixelStep, int pointStep)
{
    return ZURV::smallerFont(base, pixelStep, pointStep);
}

void ZURVRadioEd137ButtonBase::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    if (m_logicState == ZURV::LogicNone)
        setMediaOn(false, false, false);
    ZURV::setLogicStyleProperties(this, state);
    if (state == ZURV::LogicNone)
        setMediaOn(false, false, false);
    m_logicState = state;
    refreshStyle();
    // Voice seen without a session shows again once the sub-button is idle.
    if (m_sessionlessVoice && state == ZURV::LogicNone)
        setMediaOn(true, true, true);
}

void ZURVRadioEd137ButtonBase::setMediaOn(bool v, bool lz, bool sl)
{
    if (sl) {
        // Not even remembered while hidden, so it cannot reappear on the return to idle.
        if (!showSessionlessVad)
            return;
        m_sessionlessVoice = v;
        if (m_logicState == ZURV::LogicM) {
            emit logmsg(QStringLiteral("setMediaOn(v=%1,lz=%2,sl=%3,rx=%4)->HIDE")
                            .arg(flag(v), flag(lz), flag(true), flag(isRx)));
            return;
        }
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

bool ZURVRadioEd137ButtonBase::alerting() const
{
    return m_voice->alerting();
}

bool ZURVRadioEd137ButtonBase::flashPhase() const
{
    return m_voice->flashPhase();
}

void ZURVRadioEd137ButtonBase::flashButton()
{
    m_voice->flash();
}

void ZURVRadioEd137ButtonBase::flashStopperTimer_Timeout()
{
    setMediaOn(false, false, false);
}

void ZURVRadioEd137ButtonBase::setVoiceDetectFlashTimeout(int ms)
{
    m_voice->stopTimer()->setInterval(ms);
}

int ZURVRadioEd137ButtonBase::voiceDetectFlashTimeout() const
{
    return m_voice->stopTimer()->interval();
}

void ZURVRadioEd137ButtonBase::setDesignerMode(bool on)
{
    if (on == m_designerMode)
        return;
    m_designerMode = on;
    update(); // the main sub-button shows or hides its designer label
    if (!on)
        return; // the next device update recomputes the icons
    ZURV::clearNoDeviceIcons({&m_deviceIcon, &m_extra[0].icon, &m_extra[1].icon});
}

void ZURVRadioEd137ButtonBase::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVRadioEd137ButtonBase::setPriority(int priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    update();
}

void ZURVRadioEd137ButtonBase::setBssOn(bool on)
{
    if (on == m_bssOn)
        return;
    m_bssOn = on;
    update();
}

void ZURVRadioEd137ButtonBase::setBssActiveChannel(bool on)
{
    if (on == m_bssActiveChannel)
        return;
    m_bssActiveChannel = on;
    update();
}

void ZURVRadioEd137ButtonBase::setRadioGroupID(int id)
{
    m_radioGroupID = id;
    update();
}

void ZURVRadioEd137ButtonBase::setBssPreferredTx(bool on)
{
    if (on == m_bssPreferredTx)
        return;
    m_bssPreferredTx = on;
    setProperty("radioBssPrefTx", on);
    refreshStyle();
}

void ZURVRadioEd137ButtonBase::setRadioPttStuckTime(int ms)
{
    m_radioPttStuckTime = ms;
}

void ZURVRadioEd137ButtonBase::setRadioPttStuckReleaseTime(int ms)
{
    m_radioPttStuckReleaseTime = ms;
}

void ZURVRadioEd137ButtonBase::setVexa(int id)
{
    if (id == m_vexa)
        return;
    m_vexa = id;
    updateVexasInfo();
}

void ZURVRadioEd137ButtonBase::setVexaExtraListener(int id)
{
    if (id == m_extra[0].id)
        return;
    m_extra[0].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioEd137ButtonBase::setVexaExtraTalker(int id)
{
    if (id == m_extra[1].id)
        return;
    m_extra[1].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioEd137ButtonBase::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    if (info == m_vexaChannelsInfo)
        return;
    m_vexaChannelsInfo = info;
    updateVexasInfo();
}

void ZURVRadioEd137ButtonBase::updateVexasInfo()
{
    ZURV::selectOwnDevice(m_vexaChannelsInfo, m_vexa, isRx, m_designerMode, m_deviceIcon, m_devicePosition);
    update();
    updateVexasExtraInfo();
}

void ZURVRadioEd137ButtonBase::updateVexasExtraInfo()
{
}

void ZURVRadioEd137ButtonBase::setMuxedVexaChannels(const QMap<unsigned int, QString> &devices)
{
    ZURV::selectMuxedDevice(devices, m_muxedVexa, m_muxedVexaName, m_muxedIcon, m_muxedPosition);
    update();
}

void ZURVRadioEd137ButtonBase::updatePttDeviceInfo()
{
    ZURV::selectPttDevice(m_vexaChannelsInfo, m_vexa, m_designerMode, m_deviceIcon, m_devicePosition, m_muxedIcon,
                          m_muxedPosition);
    update();
    updateVexasExtraInfo();
}

void ZURVRadioEd137ButtonBase::updateExtraDevicesInfo()
{
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[0], true);
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[1], false);
    update();
}

void ZURVRadioEd137ButtonBase::mousePressEvent(QMouseEvent *event)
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

void ZURVRadioEd137ButtonBase::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving a held sub-button neither releases it nor emits released().
    event->accept();
}

void ZURVRadioEd137ButtonBase::releaseReportingDragOut(QMouseEvent *event)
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

void ZURVRadioEd137ButtonBase::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        setFont(font());
}

bool ZURVRadioEd137ButtonBase::pressedShift() const
{
    return ZURV::subButtonPressedShift(this, pressable);
}

bool ZURVRadioEd137ButtonBase::pressedLook() const
{
    return ZURV::subButtonPressedLook(this, pressable, addressStatus);
}

QRect ZURVRadioEd137ButtonBase::iconBox(IconBox which, bool pressed) const
{
    return ZURV::subButtonIconBox(size(), which, pressed);
}

void ZURVRadioEd137ButtonBase::drawIcon(QPainter &painter, const QRect &box, const QString &path) const
{
    ZURV::drawDeviceIcon(painter, box, path);
}

void ZURVRadioEd137ButtonBase::drawFrame(QPainter &painter, int percent, const QColor &colour) const
{
    ZURV::drawSubButtonFrame(painter, size(), pressedShift(), percent, colour);
}

void ZURVRadioEd137ButtonBase::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool look = pressedLook();
    const bool inMux = m_logicState == ZURV::LogicM;

    // Voice frame.
    if (showSessionlessVad && property("alertExOn").toBool())
        drawFrame(painter, 20, QColor(255, 255, 32, 220));

    // No PTT switch here: the device and, with a centred icon, the extra devices.
    ZURV::SubButtonDeviceView devices;
    devices.size = size();
    devices.look = look;
    devices.enabled = isEnabled();
    devices.designerMode = m_designerMode;
    devices.logicState = m_logicState;
    devices.isRx = isRx;
    devices.isTx = isTx;
    devices.centeredIcon = centeredIcon;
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

    if (isRx && m_bssOn && inMux) {
        ZURV::paintBssGroupText(painter, font(), size(), look, m_bssActiveChannel, m_voice->flashPhase(),
                                tr("BSS: %1").arg(m_radioGroupID));
    }

    if (retranslateMode != 0 && (isTx || (isRx && (retranslateMode & 2))))
        ZURV::drawRetransmissionIcon(painter, size(), look, inMux);

    ZURV::paintInvalidMarks(painter, size(), invalid, invalidHw);
}
